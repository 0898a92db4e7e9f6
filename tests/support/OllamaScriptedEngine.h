#pragma once

// A scripted Ollama engine on loopback: the shared scripted HTTP peer with the routes
// the test fills in, recording every request the routes received, so that a test can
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
#include "support/ScriptedHttpPeer.h"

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
    OllamaScriptedEngine() { peer_.setTcpNoDelay(true); }

    ~OllamaScriptedEngine() { stop(); }

    // A route of the test's own (the pattern is a regular expression over the path).
    void route(const std::string& method, const std::string& pattern, ScriptedHttpPeer::RawHandler handler) {
        peer_.route(method, pattern, std::move(handler));
    }
    // Keeps a connection for up to `count` requests, as the engine's own server does for
    // any number. Before start().
    void setKeepAliveMaxCount(std::size_t count) { peer_.setKeepAliveMaxCount(count); }
    // Whether received() keeps each request's body (it does by default); a benchmark that
    // sends for long keeps none. Before start().
    void setKeepsRequestBodies(bool keeps) {
        keepsBodies_ = keeps;
        peer_.setKeepsBodies(keeps);
    }
    // Sees every request as it arrives, before it is answered. Before start().
    void setArrivalLogger(std::function<void(const RecordedHttpRequest&)> logger) {
        peer_.setArrivalLogger(std::move(logger));
    }

    // Listens on a free loopback port, or on `port` when one is given; false when that
    // port cannot be bound.
    bool start(int port = 0) { return peer_.start(port); }

    void stop() {
        release();
        peer_.stop();
    }

    int port() const { return peer_.port(); }
    std::string baseURL() const { return peer_.baseURL(); }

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
        peer_.route(method == "GET" ? "GET" : "POST", path, handler);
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
        peer_.route(method == "GET" ? "GET" : "POST", path, handler);
    }

    // Streams `lines` (each written as given, joined with nothing) as a chunked body.
    // `endBody` false closes the connection without ending the body; `stallAfter`
    // keeps the connection silent until release() after that many chunks.
    void stream(const std::string& path, std::vector<std::string> chunks, bool endBody = true,
                std::optional<std::size_t> stallAfter = std::nullopt, int status = 200) {
        // A stream stalls until the next release after it was set up, so a test can stall
        // the same path again after releasing it once.
        std::size_t armed = 0;
        {
            std::lock_guard lock(mutex_);
            armed = releases_;
        }
        peer_.route("POST", path,
                    [this, chunks, endBody, stallAfter, status, armed](const httplib::Request& request,
                                                                       httplib::Response& response) {
                        record(request);
                        response.status = status;
                        auto index = std::make_shared<std::size_t>(0);
                        response.set_chunked_content_provider(
                            "application/x-ndjson",
                            [this, chunks, endBody, stallAfter, index, armed](std::size_t, httplib::DataSink& sink) {
                                if (stallAfter && *index == *stallAfter) {
                                    std::unique_lock lock(mutex_);
                                    released_.wait(lock, [this, armed] { return releases_ > armed; });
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
        peer_.route("POST", path, [this, path](const httplib::Request& request, httplib::Response& response) {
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
            ++releases_;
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
        peer_.route("POST", R"(/api/blobs/(.+))",
                    [this, status, answer](const httplib::Request& request, httplib::Response& response) {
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
        received_.push_back({request.method, request.path, keepsBodies_ ? request.body : std::string(),
                             request.get_header_value("Authorization"), request.has_header("Authorization"),
                             request.remote_port});
    }

    std::mutex mutex_;
    std::condition_variable released_;
    std::size_t releases_ = 0;
    std::vector<Received> received_;
    bool keepsBodies_ = true;
    std::map<std::string, std::shared_ptr<std::deque<std::pair<int, std::string>>>> queues_;
    std::vector<Blob> blobs_;
    ScriptedHttpPeer peer_{ScriptedHttpPeer::Deferred{}};  // last: it stops serving before the rest goes
};

}  // namespace tessal::test
