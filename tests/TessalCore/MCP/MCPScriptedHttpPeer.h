#pragma once

// A scripted MCP server over Streamable HTTP on 127.0.0.1 (the shared scripted HTTP
// peer): every request is recorded with its JSON-RPC message, one handler answers it,
// and event streams are written chunk by chunk, optionally waiting until the client has
// posted more requests.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/ScriptedHttpPeer.h"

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
using MCPStreamChunk = StreamChunk;

// The shared scripted HTTP peer, with each request's body read as a JSON-RPC message.
class MCPScriptedHttpPeer {
public:
    using Handler = std::function<void(const MCPRecordedRequest&, httplib::Response&)>;

    MCPScriptedHttpPeer() {
        peer_.respond([this](const RecordedHttpRequest& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                handler = handler_;
            }
            if (handler) {
                handler(message(request), response);
            } else {
                response.status = 404;
            }
        });
    }

    std::string endpoint() const { return peer_.baseURL() + "/mcp"; }

    void respond(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    std::vector<MCPRecordedRequest> received() const {
        std::vector<MCPRecordedRequest> all;
        for (const auto& request : peer_.received()) all.push_back(message(request));
        return all;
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
    bool waitForRequests(std::size_t count) { return peer_.waitForRequests(count); }

    static void json(httplib::Response& response, const nlohmann::ordered_json& body, int status = 200) {
        response.status = status;
        response.set_content(body.dump(), "application/json");
    }

    // A chunked answer; `endBody` false cuts the connection after the chunks instead.
    void stream(httplib::Response& response, std::vector<MCPStreamChunk> chunks,
                const std::string& contentType = "text/event-stream", bool endBody = true) {
        peer_.stream(response, std::move(chunks), contentType, endBody);
    }

    // Holds the answer until the peer stops (a server that never replies).
    void stall(httplib::Response& response) { peer_.stall(response); }

private:
    static MCPRecordedRequest message(const RecordedHttpRequest& request) {
        MCPRecordedRequest recorded{request.method, request.target, request.headers, request.body, nullptr};
        recorded.message = nlohmann::ordered_json::parse(request.body, nullptr, false);
        if (recorded.message.is_discarded()) recorded.message = nullptr;
        return recorded;
    }

    mutable std::mutex mutex_;
    Handler handler_;
    // Last, so that it stops serving before the handler goes.
    ScriptedHttpPeer peer_;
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
            MCPScriptedHttpPeer::json(
                response,
                {{"jsonrpc", "2.0"}, {"id", request.id()}, {"error", {{"code", -32601}, {"message", "unknown"}}}});
        }
    };
}

}  // namespace tessal::test
