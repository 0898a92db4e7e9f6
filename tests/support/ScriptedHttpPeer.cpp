#include "support/ScriptedHttpPeer.h"

#include <chrono>
#include <memory>
#include <regex>

namespace tessal::test {

struct ScriptedHttpPeer::Route {
    std::string method;
    std::regex pattern;
    RawHandler handler;
};

ScriptedHttpPeer::ScriptedHttpPeer(int port) {
    auto serve = [this](const httplib::Request& request, httplib::Response& response) { this->serve(request, response); };
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Put(".*", serve);
    server_.Delete(".*", serve);
    server_.Patch(".*", serve);
    if (port == 0) {
        port_ = server_.bind_to_any_port("127.0.0.1");
    } else if (server_.bind_to_port("127.0.0.1", port)) {
        port_ = port;
    }
    // A failed bind leaves port_ at zero or below, and then no thread is started.
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // The wait is bounded at 500 rounds of 2 ms, about a second, so a listener that never starts
    // leaves running_ false instead of hanging the test.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    running_ = server_.is_running();
}

ScriptedHttpPeer::~ScriptedHttpPeer() {
    {
        // Held answers must be woken before the join, which would otherwise wait for ever on a
        // callback blocked in waitForRelease(). Setting the flag under the lock keeps a waiter
        // from missing it between its check and its sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
}

void ScriptedHttpPeer::route(const std::string& method, const std::string& pattern, RawHandler handler) {
    // The pattern is compiled before the lock is taken; an invalid one throws std::regex_error and
    // leaves the routes unchanged.
    auto added = std::make_shared<const Route>(Route{method, std::regex(pattern), std::move(handler)});
    std::lock_guard lock(mutex_);
    routes_.push_back(std::move(added));
}

void ScriptedHttpPeer::respond(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

RecordedHttpRequest ScriptedHttpPeer::record(const httplib::Request& request) {
    RecordedHttpRequest recorded{request.method, request.path, request.target, {}, request.headers, request.body,
                                 request.remote_port};
    // The target "/a?x=1" gives the query "x=1".
    auto question = request.target.find('?');
    if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
    {
        std::lock_guard lock(mutex_);
        received_.push_back(recorded);
    }
    changed_.notify_all();
    return recorded;
}

void ScriptedHttpPeer::serve(const httplib::Request& request, httplib::Response& response) {
    RecordedHttpRequest recorded = record(request);
    std::vector<std::shared_ptr<const Route>> routes;
    Handler handler;
    {
        // Routes and handler are copied so that they run without the lock: a handler may then call
        // received() or route() on this peer without deadlocking.
        std::lock_guard lock(mutex_);
        routes = routes_;
        handler = handler_;
    }
    // A HEAD request takes the GET routes, as in cpp-httplib.
    const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
    for (const auto& route : routes) {
        if (route->method != method) continue;
        // The match results hold iterators into the path they were made from, so the copy owns
        // both and outlives the handler's call. The pattern must match the whole path.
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

std::vector<RecordedHttpRequest> ScriptedHttpPeer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<RecordedHttpRequest> ScriptedHttpPeer::received(const std::string& path) const {
    std::vector<RecordedHttpRequest> matching;
    for (auto& entry : received()) {
        if (entry.path == path) matching.push_back(entry);
    }
    return matching;
}

bool ScriptedHttpPeer::waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Stopping also ends the wait with true; false means that 30 seconds passed without either.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return stopping_ || received_.size() >= count; });
}

void ScriptedHttpPeer::release() {
    {
        std::lock_guard lock(mutex_);
        // The flag stays set, so an answer that would stall later ends at once.
        released_ = true;
    }
    changed_.notify_all();
}

bool ScriptedHttpPeer::waitForRelease() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return released_ || stopping_; });
    return !stopping_;
}

void ScriptedHttpPeer::stream(httplib::Response& response, StreamedReply reply, int status,
                              const std::string& contentType) {
    response.status = status;
    // The position is shared because the callback runs once per chunk and must find it advanced.
    auto index = std::make_shared<std::size_t>(0);
    response.set_chunked_content_provider(contentType, [this, reply, index](std::size_t, httplib::DataSink& sink) {
        // Checked before the chunks, so a stall after the last one still holds. With two chunks
        // and stallAfter 1, the first is written, the next call waits, and the second is never
        // sent.
        if (reply.stallAfter && *index == *reply.stallAfter) {
            waitForRelease();
            return false;
        }
        if (*index < reply.chunks.size()) {
            const std::string& chunk = reply.chunks[(*index)++];
            return sink.write(chunk.data(), chunk.size());
        }
        // Returning false drops the connection without the terminating chunk that done() writes.
        if (!reply.endBody) return false;
        sink.done();
        return true;
    });
}

void ScriptedHttpPeer::stream(httplib::Response& response, std::vector<StreamChunk> chunks,
                              const std::string& contentType, bool endBody) {
    auto index = std::make_shared<std::size_t>(0);
    response.set_chunked_content_provider(contentType,
                                          [this, chunks, index, endBody](std::size_t, httplib::DataSink& sink) {
                                              if (*index < chunks.size()) {
                                                  const StreamChunk& chunk = chunks[(*index)++];
                                                  // The count covers all requests recorded so far,
                                                  // including the one being answered, so 1 is already
                                                  // met and 2 waits for another. A timeout cuts the
                                                  // answer here.
                                                  if (chunk.waitForRequests > 0 &&
                                                      !waitForRequests(chunk.waitForRequests)) {
                                                      return false;
                                                  }
                                                  return sink.write(chunk.bytes.data(), chunk.bytes.size());
                                              }
                                              if (!endBody) return false;
                                              sink.done();
                                              return true;
                                          });
}

void ScriptedHttpPeer::stall(httplib::Response& response, const std::string& contentType) {
    response.set_chunked_content_provider(contentType, [this](std::size_t, httplib::DataSink&) {
        waitForRelease();
        return false;
    });
}

}  // namespace tessal::test
