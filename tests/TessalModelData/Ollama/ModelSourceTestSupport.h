#pragma once

// What the model source tests share: a plain-http file host on 127.0.0.1 (direct
// links), GGUF files made on the spot, and the failure of a call.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TessalModelData/Ollama/ModelSourceError.h"
#include "support/ScriptedHttpPeer.h"

namespace tessal::test {

// A GGUF file: "GGUF", the version (32-bit little-endian), two zero counts and `payload`.
inline std::string makeGGUF(std::uint32_t version, const std::string& payload = std::string(100, 'w')) {
    std::string bytes = "GGUF";
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((version >> shift) & 0xFF));
    bytes += std::string(16, '\0');
    return bytes + payload;
}

// A plain-http file host on the shared scripted peer whose GET (and HEAD) answers the test
// fills in.
class FileHost {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    FileHost() {
        peer_.route("GET", ".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request.method + " " + request.path);
                handler = handler_;
            }
            if (handler) {
                handler(request, response);
            } else {
                response.status = 404;
            }
        });
    }
    ~FileHost() { release(); }

    void respond(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }
    std::string url(const std::string& path) const { return peer_.url(path); }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Serves `prefix`, then keeps the connection silent until released.
    static Handler stallingAfter(std::string prefix, std::int64_t announced, FileHost& host) {
        return [prefix, announced, &host](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(static_cast<std::size_t>(announced), "application/octet-stream",
                                          [prefix, &host](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset == 0) return sink.write(prefix.data(), prefix.size());
                                              while (!host.released_) {
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                              }
                                              return false;
                                          });
        };
    }
    void release() { released_ = true; }

private:
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<std::string> requests_;
    std::atomic<bool> released_{false};
    ScriptedHttpPeer peer_;  // last: it stops serving before the rest goes
};

template <typename Body>
std::exception_ptr failureIn(Body&& body) {
    try {
        body();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The ModelSourceError of a failure; a test failure when it is something else.
inline std::optional<ModelSourceError> sourceError(const std::exception_ptr& error) {
    try {
        if (!error) return std::nullopt;
        std::rethrow_exception(error);
    } catch (const ModelSourceError& source) {
        return source;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a ModelSourceError: " << other.what();
    }
    return std::nullopt;
}

// The entries of a folder whose names begin with "tessal-model-import-".
inline std::vector<std::string> importFolders(const std::filesystem::path& parent) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(parent)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("tessal-model-import-", 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace tessal::test
