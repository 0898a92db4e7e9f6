#pragma once

// A scripted MCP server over Streamable HTTP on 127.0.0.1: every request is recorded
// with its JSON-RPC message, one handler answers it, and event streams are written
// chunk by chunk, optionally waiting until the client has posted more requests.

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

#include <nlohmann/json.hpp>

namespace tessal::test {

struct MCPRecordedRequest {
    std::string method;  // HTTP method
    std::string target;  // path and query
    httplib::Headers headers;
    std::string body;
    nlohmann::ordered_json message;  // the body as JSON (null when it is not JSON)

    std::optional<std::string> header(const std::string& name) const {
        auto found = headers.find(name);
        if (found == headers.end()) return std::nullopt;
        return found->second;
    }
    std::string rpcMethod() const {
        return message.is_object() && message.contains("method") && message["method"].is_string()
                   ? message["method"].get<std::string>()
                   : std::string();
    }
    nlohmann::ordered_json id() const {
        return message.is_object() && message.contains("id") ? message["id"] : nlohmann::ordered_json();
    }
};

// One piece of a streamed answer; with `waitForRequests`, written only once the peer
// has recorded that many requests in all.
struct MCPStreamChunk {
    std::string bytes;
    std::size_t waitForRequests = 0;
};

class MCPScriptedHttpPeer {
public:
    using Handler = std::function<void(const MCPRecordedRequest&, httplib::Response&)>;

    MCPScriptedHttpPeer() {
        auto route = [this](const httplib::Request& request, httplib::Response& response) {
            MCPRecordedRequest recorded{request.method, request.target, request.headers, request.body, nullptr};
            recorded.message = nlohmann::ordered_json::parse(request.body, nullptr, false);
            if (recorded.message.is_discarded()) recorded.message = nullptr;
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                received_.push_back(recorded);
                handler = handler_;
            }
            changed_.notify_all();
            if (handler) {
                handler(recorded, response);
            } else {
                response.status = 404;
            }
        };
        server_.Post(".*", route);
        server_.Delete(".*", route);
        server_.Get(".*", route);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ~MCPScriptedHttpPeer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/mcp"; }

    void respond(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    std::vector<MCPRecordedRequest> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<MCPRecordedRequest> received(const std::string& rpcMethod) const {
        std::vector<MCPRecordedRequest> matching;
        for (auto& entry : received()) {
            if (entry.rpcMethod() == rpcMethod) matching.push_back(entry);
        }
        return matching;
    }
    std::vector<MCPRecordedRequest> deletes() const {
        std::vector<MCPRecordedRequest> matching;
        for (auto& entry : received()) {
            if (entry.method == "DELETE") matching.push_back(entry);
        }
        return matching;
    }

    // Waits (at most half a minute) until `count` requests have been recorded.
    bool waitForRequests(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return stopping_ || received_.size() >= count; });
    }

    static void json(httplib::Response& response, const nlohmann::ordered_json& body, int status = 200) {
        response.status = status;
        response.set_content(body.dump(), "application/json");
    }

    // A chunked answer; `endBody` false cuts the connection after the chunks instead.
    void stream(httplib::Response& response, std::vector<MCPStreamChunk> chunks,
                const std::string& contentType = "text/event-stream", bool endBody = true) {
        auto index = std::make_shared<std::size_t>(0);
        response.set_chunked_content_provider(
            contentType, [this, chunks, index, endBody](std::size_t, httplib::DataSink& sink) {
                if (*index < chunks.size()) {
                    const MCPStreamChunk& chunk = chunks[(*index)++];
                    if (chunk.waitForRequests > 0 && !waitForRequests(chunk.waitForRequests)) return false;
                    return sink.write(chunk.bytes.data(), chunk.bytes.size());
                }
                if (!endBody) return false;
                sink.done();
                return true;
            });
    }

    // Holds the answer until the peer stops (a server that never replies).
    void stall(httplib::Response& response) {
        response.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink&) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_; });
            return false;
        });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Handler handler_;
    std::vector<MCPRecordedRequest> received_;
};

// The usual answers of a server: initialize (with `sessionID` when given), 202 for
// notifications, and the replies `toolsList` and `toolsCall` build for those methods.
struct MCPScriptedBehaviour {
    std::string protocolVersion = "2025-06-18";
    nlohmann::ordered_json capabilities = {{"tools", nlohmann::ordered_json::object()}};
    std::optional<std::string> sessionID = std::string("session-1");
    std::function<nlohmann::ordered_json(const MCPRecordedRequest&)> toolsList;
    std::function<void(const MCPRecordedRequest&, httplib::Response&)> toolsCall;
};

inline nlohmann::ordered_json rpcResult(const nlohmann::ordered_json& id, const nlohmann::ordered_json& result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

inline MCPScriptedHttpPeer::Handler scriptedServer(MCPScriptedBehaviour behaviour) {
    return [behaviour](const MCPRecordedRequest& request, httplib::Response& response) {
        std::string method = request.rpcMethod();
        if (request.method == "DELETE") {
            response.status = 204;
        } else if (method == "initialize") {
            if (behaviour.sessionID) response.set_header("Mcp-Session-Id", *behaviour.sessionID);
            MCPScriptedHttpPeer::json(
                response, rpcResult(request.id(), {{"protocolVersion", behaviour.protocolVersion},
                                                   {"capabilities", behaviour.capabilities},
                                                   {"serverInfo", {{"name", "scripted"}, {"version", "1"}}}}));
        } else if (!request.message.contains("id")) {
            response.status = 202;
        } else if (method == "tools/list") {
            nlohmann::ordered_json page = behaviour.toolsList
                                              ? behaviour.toolsList(request)
                                              : nlohmann::ordered_json{{"tools", nlohmann::ordered_json::array()}};
            MCPScriptedHttpPeer::json(response, rpcResult(request.id(), page));
        } else if (method == "tools/call" && behaviour.toolsCall) {
            behaviour.toolsCall(request, response);
        } else {
            MCPScriptedHttpPeer::json(response, {{"jsonrpc", "2.0"},
                                                 {"id", request.id()},
                                                 {"error", {{"code", -32601}, {"message", "unknown"}}}});
        }
    };
}

}  // namespace tessal::test
