#pragma once

// A scripted Ollama engine on loopback: an in-process HTTP server whose routes the
// test fills in, and which records every request it received, so that a test can
// count what one call asked of the engine.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Crypto.h"

namespace tessal::test {

class OllamaScriptedEngine {
public:
    struct Received {
        std::string method;
        std::string path;
        std::string body;
        std::string authorization;  // empty when the header was not sent
        bool hasAuthorization = false;
        int remotePort = 0;  // the client's end of the connection, which tells connections apart
    };

    // Like the engine's own server, it answers at once on connections kept open between
    // requests (no Nagle delay waiting for the client's acknowledgement).
    OllamaScriptedEngine() { server_.set_tcp_nodelay(true); }

    ~OllamaScriptedEngine() { stop(); }

    httplib::Server& server() { return server_; }

    // Listens on a free loopback port, or on `port` when one is given; false when that
    // port cannot be bound.
    bool start(int port = 0) {
        if (port == 0) {
            port_ = server_.bind_to_any_port("127.0.0.1");
        } else if (server_.bind_to_port("127.0.0.1", port)) {
            port_ = port;
        } else {
            return false;
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }

    void stop() {
        release();
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<Received> received(const std::string& path) {
        std::vector<Received> matching;
        for (auto& entry : received()) {
            if (entry.path == path) matching.push_back(entry);
        }
        return matching;
    }

    // Answers `path` with `body` and `status`.
    void answer(const std::string& method, const std::string& path, int status, std::string body) {
        auto handler = [this, status, body](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = status;
            response.set_content(body, "application/json");
        };
        if (method == "GET") {
            server_.Get(path, handler);
        } else {
            server_.Post(path, handler);
        }
    }

    // Answers `path` with what `respond` makes of the request's body (for example a
    // show answer per model): the status and the body.
    using Responder = std::function<std::pair<int, std::string>(const std::string& body)>;
    void respond(const std::string& method, const std::string& path, Responder respond) {
        auto handler = [this, respond](const httplib::Request& request, httplib::Response& response) {
            record(request);
            auto [status, body] = respond(request.body);
            response.status = status;
            response.set_content(body, "application/json");
        };
        if (method == "GET") {
            server_.Get(path, handler);
        } else {
            server_.Post(path, handler);
        }
    }

    // Streams `lines` (each written as given, joined with nothing) as a chunked body.
    // `endBody` false closes the connection without ending the body; `stallAfter`
    // keeps the connection silent until release() after that many chunks.
    void stream(const std::string& path, std::vector<std::string> chunks, bool endBody = true,
                std::optional<std::size_t> stallAfter = std::nullopt, int status = 200) {
        server_.Post(path, [this, chunks, endBody, stallAfter, status](const httplib::Request& request,
                                                                       httplib::Response& response) {
            record(request);
            response.status = status;
            auto index = std::make_shared<std::size_t>(0);
            response.set_chunked_content_provider(
                "application/x-ndjson", [this, chunks, endBody, stallAfter, index](std::size_t, httplib::DataSink& sink) {
                    if (stallAfter && *index == *stallAfter) {
                        std::unique_lock lock(mutex_);
                        released_.wait(lock, [this] { return isReleased_; });
                        return false;
                    }
                    if (*index < chunks.size()) {
                        const std::string& chunk = chunks[(*index)++];
                        return sink.write(chunk.data(), chunk.size());
                    }
                    if (!endBody) return false;
                    sink.done();
                    return true;
                });
        });
    }

    // Answers the POSTs to `path` one after the other with the queued replies (status
    // and whole body, not streamed); a request beyond the queue gets 500 with an
    // error body, so that an unexpected extra request shows in the test.
    void enqueue(const std::string& path, int status, std::string body) {
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            auto& queue = queues_[path];
            first = !queue;
            if (first) queue = std::make_shared<std::deque<std::pair<int, std::string>>>();
            queue->emplace_back(status, std::move(body));
        }
        if (!first) return;
        server_.Post(path, [this, path](const httplib::Request& request, httplib::Response& response) {
            record(request);
            std::pair<int, std::string> reply{500, R"({"error":"no scripted reply left"})"};
            {
                std::lock_guard lock(mutex_);
                auto& queue = *queues_[path];
                if (!queue.empty()) {
                    reply = std::move(queue.front());
                    queue.pop_front();
                }
            }
            response.status = reply.first;
            response.set_content(reply.second, "application/json");
        });
    }
    void enqueue(const std::string& path, std::string body) { enqueue(path, 200, std::move(body)); }

    // The engine's answer when a model cannot constrain its output to a schema.
    static std::string structuredOutputUnavailableBody() { return R"({"error":"structured output is unavailable"})"; }

    // The JSON bodies of the POSTs to `path`, in order.
    std::vector<std::string> bodies(const std::string& path) {
        std::vector<std::string> result;
        for (auto& entry : received(path)) result.push_back(entry.body);
        return result;
    }

    // Lets stalled streams end.
    void release() {
        {
            std::lock_guard lock(mutex_);
            isReleased_ = true;
        }
        released_.notify_all();
    }

    // Blob uploads (POST /api/blobs/<digest>) as the engine takes them: the bytes
    // received are hashed, and the upload is answered with `status` (and `answer`)
    // only when they match the digest in the path, else with 400.
    struct Blob {
        std::string digest;
        bool matched = false;
        std::size_t bytes = 0;
    };
    void acceptBlobs(int status = 201, std::string answer = {}) {
        server_.Post(R"(/api/blobs/(.+))", [this, status, answer](const httplib::Request& request,
                                                                   httplib::Response& response) {
            record(request);
            std::string digest = request.matches[1];
            bool matched = digest == "sha256:" + crypto::sha256Hex(request.body);
            {
                std::lock_guard lock(mutex_);
                blobs_.push_back({digest, matched, request.body.size()});
            }
            response.status = matched ? status : 400;
            if (matched && !answer.empty()) response.set_content(answer, "application/json");
        });
    }
    std::vector<Blob> blobs() {
        std::lock_guard lock(mutex_);
        return blobs_;
    }

private:
    void record(const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        received_.push_back({request.method, request.path, request.body, request.get_header_value("Authorization"),
                             request.has_header("Authorization"), request.remote_port});
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<Received> received_;
    std::map<std::string, std::shared_ptr<std::deque<std::pair<int, std::string>>>> queues_;
    std::vector<Blob> blobs_;
};

}  // namespace tessal::test
