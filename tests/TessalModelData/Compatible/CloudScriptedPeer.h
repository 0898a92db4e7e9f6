#pragma once

// A scripted cloud model server on plain http at 127.0.0.1: one handler answers every
// request, every request is recorded, and streamed answers are written chunk by chunk
// (optionally cut, or held silent until release()).

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessal::test {

struct CloudRecordedRequest {
    std::string method;
    std::string path;
    std::string query;  // the raw target after "?", empty when none
    httplib::Headers headers;
    std::string body;

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string header(const std::string& name) const {
        auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Writes `chunks` as a chunked body. `endBody` false cuts the connection instead of
// ending the body; `stallAfter` holds the connection silent after that many chunks
// until `released` says so.
struct StreamedReply {
    std::vector<std::string> chunks;
    bool endBody = true;
    std::optional<std::size_t> stallAfter;
};

class CloudScriptedPeer {
public:
    using Handler = std::function<void(const CloudRecordedRequest&, httplib::Response&)>;

    CloudScriptedPeer() {
        auto route = [this](const httplib::Request& request, httplib::Response& response) {
            CloudRecordedRequest recorded{request.method, request.path, {}, request.headers, request.body};
            auto question = request.target.find('?');
            if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                received_.push_back(recorded);
                handler = handler_;
            }
            if (handler) {
                handler(recorded, response);
            } else {
                response.status = 404;
            }
        };
        server_.Get(".*", route);
        server_.Post(".*", route);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ~CloudScriptedPeer() {
        release();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void respond(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    std::vector<CloudRecordedRequest> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<CloudRecordedRequest> received(const std::string& path) const {
        std::vector<CloudRecordedRequest> matching;
        for (auto& entry : received()) {
            if (entry.path == path) matching.push_back(entry);
        }
        return matching;
    }

    // Lets every stalled answer end.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
    }

    // Makes `response` a chunked answer of `reply`.
    void stream(httplib::Response& response, StreamedReply reply, int status = 200,
                const std::string& contentType = "text/event-stream") {
        response.status = status;
        auto index = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider(contentType, [this, reply, index](std::size_t, httplib::DataSink& sink) {
            if (reply.stallAfter && *index == *reply.stallAfter) {
                std::unique_lock lock(mutex_);
                releasedChanged_.wait(lock, [this] { return released_; });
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

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    Handler handler_;
    std::vector<CloudRecordedRequest> received_;
};

}  // namespace tessal::test
