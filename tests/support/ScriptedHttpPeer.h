#pragma once

// The one scripted HTTP peer of the tests: a cpp-httplib server on a loopback address
// (plain http on 127.0.0.1 unless given an HTTPS server, as LoopbackHttpsServer does)
// that records every request, answers through routes the test adds or one handler for
// everything else, and writes streamed answers chunk by chunk (cut, held silent until
// release(), or waiting for later requests). A peer that must break a connection in
// ways cpp-httplib cannot (a reset, a peer that reads and says nothing) is written on
// raw sockets (CutStreamPeer). Header-only, so that the benchmarks and the scripted engine
// program can use it without the test library.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace tessal::test {

struct RecordedHttpRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    std::string query;   // the raw target after "?", empty when none
    httplib::Headers headers;
    std::string body;
    int remotePort = 0;  // the client's end of the connection, which tells connections apart

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Writes `chunks` as a chunked body. `endBody` false cuts the connection instead of
// ending the body; `stallAfter` holds the connection silent after that many chunks
// until the peer is released or stops.
struct StreamedReply {
    std::vector<std::string> chunks;
    bool endBody = true;
    std::optional<std::size_t> stallAfter;
};

// One piece of a streamed answer; with `waitForRequests`, written only once the peer
// has recorded that many requests in all.
struct StreamChunk {
    std::string bytes;
    std::size_t waitForRequests = 0;
};

class ScriptedHttpPeer {
public:
    using Handler = std::function<void(const RecordedHttpRequest&, httplib::Response&)>;
    using RawHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Listens on `port`, or on any free port when it is 0; running() is false when the
    // port could not be taken.
    explicit ScriptedHttpPeer(int port = 0);
    // Not listening yet: routes and settings first, then start(). `server` is the server
    // to script (an httplib::SSLServer, say), a plain one by default.
    struct Deferred {};
    explicit ScriptedHttpPeer(Deferred, std::unique_ptr<httplib::Server> server = nullptr);
    ~ScriptedHttpPeer();

    // Like a model engine's own server, answers at once on connections kept open between
    // requests (no Nagle delay). Before start().
    void setTcpNoDelay(bool on) { server_->set_tcp_nodelay(on); }
    // Keeps a connection open for up to `count` requests (Debian 12's cpp-httplib closes it
    // after five). Before start().
    void setKeepAliveMaxCount(std::size_t count) { server_->set_keep_alive_max_count(count); }
    // Called with every request as it is recorded, on the serving thread and before any
    // answer, so what it writes is there by the time the client sees the answer. Before start().
    void setArrivalLogger(std::function<void(const RecordedHttpRequest&)> logger) {
        arrivalLogger_ = std::move(logger);
    }
    // Whether received() keeps each request's body (it does by default). A benchmark that
    // sends for long keeps none, so that the memory it measures is the application's alone.
    // Before start().
    void setKeepsBodies(bool keeps) { keepsBodies_ = keeps; }
    // Listens on `port` of `address` (any free port when 0); false when it cannot be taken.
    bool start(int port = 0, const std::string& address = "127.0.0.1");
    // Stops serving and lets held answers end; the peer can start() again.
    void stop();
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    bool running() const { return running_; }
    int port() const { return port_; }
    std::string baseURL() const { return "http://" + address_ + ":" + std::to_string(port_); }
    std::string url(const std::string& path) const { return baseURL() + path; }

    // Answers `method` ("GET", "POST", "PUT", "DELETE") on the paths that match the
    // regular expression `pattern` (cpp-httplib's rule); routes are tried in the order
    // added, before the handler given to respond(). The request is recorded first.
    void route(const std::string& method, const std::string& pattern, RawHandler handler);
    // Answers every request that no route takes; 404 without one.
    void respond(Handler handler);

    std::vector<RecordedHttpRequest> received() const;
    std::vector<RecordedHttpRequest> received(const std::string& path) const;
    // Waits (at most half a minute) until `count` requests have been recorded.
    bool waitForRequests(std::size_t count);

    // Lets every held answer end.
    void release();

    // Makes `response` a chunked answer of `reply`.
    void stream(httplib::Response& response, StreamedReply reply, int status = 200,
                const std::string& contentType = "text/event-stream");
    // A chunked answer of pieces that may wait for later requests; `endBody` false cuts
    // the connection after them instead.
    void stream(httplib::Response& response, std::vector<StreamChunk> chunks, const std::string& contentType,
                bool endBody);
    // Holds the answer silent until the peer is released or stops (a server that never replies).
    void stall(httplib::Response& response, const std::string& contentType = "text/event-stream");

private:
    struct Route;

    RecordedHttpRequest record(const httplib::Request& request);
    void serve(const httplib::Request& request, httplib::Response& response);
    // Waits until released or stopping; false when stopping.
    bool waitForRelease();

    std::unique_ptr<httplib::Server> server_;
    std::string address_ = "127.0.0.1";
    int port_ = 0;
    bool running_ = false;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool stopping_ = false;
    Handler handler_;
    std::function<void(const RecordedHttpRequest&)> arrivalLogger_;
    std::vector<std::shared_ptr<const Route>> routes_;
    std::vector<RecordedHttpRequest> received_;
    bool keepsBodies_ = true;
};

struct ScriptedHttpPeer::Route {
    std::string method;
    std::string patternText;
    std::regex pattern;
    RawHandler handler;
};

inline ScriptedHttpPeer::ScriptedHttpPeer(Deferred, std::unique_ptr<httplib::Server> server)
    : server_(server ? std::move(server) : std::make_unique<httplib::Server>()) {
    auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        this->serve(request, response);
    };
    server_->Get(".*", serve);
    server_->Post(".*", serve);
    server_->Put(".*", serve);
    server_->Delete(".*", serve);
    server_->Patch(".*", serve);
    server_->Options(".*", serve);
}

inline ScriptedHttpPeer::ScriptedHttpPeer(int port) : ScriptedHttpPeer(Deferred{}) { start(port); }

inline ScriptedHttpPeer::~ScriptedHttpPeer() { stop(); }

inline bool ScriptedHttpPeer::start(int port, const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    address_ = address;
    if (port == 0) {
        port_ = server_->bind_to_any_port(address);
    } else if (server_->bind_to_port(address, port)) {
        port_ = port;
    } else {
        port_ = 0;
    }
    if (port_ <= 0) return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Bounded wait for the listener thread to start accepting.
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    running_ = server_->is_running();
    return true;
}

inline void ScriptedHttpPeer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
    running_ = false;
}

inline void ScriptedHttpPeer::route(const std::string& method, const std::string& pattern, RawHandler handler) {
    auto added = std::make_shared<const Route>(Route{method, pattern, std::regex(pattern), std::move(handler)});
    std::lock_guard lock(mutex_);
    // The same method and pattern again replace the earlier answer (a test scripts the next
    // reply); other routes keep their order, the first match answering.
    for (auto& route : routes_)
        if (route->method == method && route->patternText == pattern) {
            route = std::move(added);
            return;
        }
    routes_.push_back(std::move(added));
}

inline void ScriptedHttpPeer::respond(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

inline RecordedHttpRequest ScriptedHttpPeer::record(const httplib::Request& request) {
    RecordedHttpRequest recorded{request.method,  request.path, request.target,     {},
                                 request.headers, request.body, request.remote_port};
    auto question = request.target.find('?');
    if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
    if (arrivalLogger_) arrivalLogger_(recorded);
    {
        std::lock_guard lock(mutex_);
        received_.push_back(recorded);
        if (!keepsBodies_) std::string().swap(received_.back().body);
    }
    changed_.notify_all();
    return recorded;
}

inline void ScriptedHttpPeer::serve(const httplib::Request& request, httplib::Response& response) {
    RecordedHttpRequest recorded = record(request);
    std::vector<std::shared_ptr<const Route>> routes;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        routes = routes_;
        handler = handler_;
    }
    // A HEAD request takes the GET routes, as in cpp-httplib.
    const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
    for (const auto& route : routes) {
        if (route->method != method) continue;
        httplib::Request matched = request;
        if (!std::regex_match(matched.path, matched.matches, route->pattern)) continue;
        route->handler(matched, response);
        return;
    }
    if (handler) {
        handler(recorded, response);
    } else {
        response.status = 404;
    }
}

inline std::vector<RecordedHttpRequest> ScriptedHttpPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

inline std::vector<RecordedHttpRequest> ScriptedHttpPeer::received(const std::string& path) const {
    std::vector<RecordedHttpRequest> matching;
    for (auto& entry : received()) {
        if (entry.path == path) matching.push_back(entry);
    }
    return matching;
}

inline bool ScriptedHttpPeer::waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return stopping_ || received_.size() >= count; });
}

inline void ScriptedHttpPeer::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

inline bool ScriptedHttpPeer::waitForRelease() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return released_ || stopping_; });
    return !stopping_;
}

inline void ScriptedHttpPeer::stream(httplib::Response& response, StreamedReply reply, int status,
                                     const std::string& contentType) {
    response.status = status;
    auto index = std::make_shared<std::size_t>(0);
    response.set_chunked_content_provider(contentType, [this, reply, index](std::size_t, httplib::DataSink& sink) {
        if (reply.stallAfter && *index == *reply.stallAfter) {
            waitForRelease();
            return false;
        }
        if (*index < reply.chunks.size()) {
            const std::string& chunk = reply.chunks[(*index)++];
            return sink.write(chunk.data(), chunk.size());
        }
        if (!reply.endBody) return false;
        sink.done();
        return true;
    });
}

inline void ScriptedHttpPeer::stream(httplib::Response& response, std::vector<StreamChunk> chunks,
                                     const std::string& contentType, bool endBody) {
    auto index = std::make_shared<std::size_t>(0);
    response.set_chunked_content_provider(
        contentType, [this, chunks, index, endBody](std::size_t, httplib::DataSink& sink) {
            if (*index < chunks.size()) {
                const StreamChunk& chunk = chunks[(*index)++];
                if (chunk.waitForRequests > 0 && !waitForRequests(chunk.waitForRequests)) {
                    return false;
                }
                return sink.write(chunk.bytes.data(), chunk.bytes.size());
            }
            if (!endBody) return false;
            sink.done();
            return true;
        });
}

inline void ScriptedHttpPeer::stall(httplib::Response& response, const std::string& contentType) {
    response.set_chunked_content_provider(contentType, [this](std::size_t, httplib::DataSink&) {
        waitForRelease();
        return false;
    });
}

}  // namespace tessal::test
