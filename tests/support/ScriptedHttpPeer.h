#pragma once

// The one scripted HTTP peer of the tests: a plain-http cpp-httplib server on 127.0.0.1
// that records every request, answers through routes the test adds or one handler for
// everything else, and writes streamed answers chunk by chunk (cut, held silent until
// release(), or waiting for later requests). A peer that must break a stream in ways
// cpp-httplib cannot (a reset) is written on raw sockets (CutStreamPeer); an HTTPS peer
// is LoopbackHttpsServer.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    ~ScriptedHttpPeer();
    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    bool running() const { return running_; }
    int port() const { return port_; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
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

    httplib::Server server_;
    int port_ = 0;
    bool running_ = false;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    bool stopping_ = false;
    Handler handler_;
    std::vector<std::shared_ptr<const Route>> routes_;
    std::vector<RecordedHttpRequest> received_;
};

}  // namespace tessal::test
