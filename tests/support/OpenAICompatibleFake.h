#pragma once

// A loopback OpenAI-compatible server on the shared scripted HTTP peer, for tests that
// need a connection other than the local engine: "GET /v1/models" lists the models it is
// given, "POST /v1/chat/completions" streams its reply word by word, and answers the
// native tool check (a request that offers tessal_check_tools) with the call it asks
// for. With a key set, a request without "Authorization: Bearer <key>" gets 401.
// Header-only, so that a test program can run it too (tests/app/CompatibleServer.cpp).

#include <httplib.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/ScriptedHttpPeer.h"

namespace tessal::test {

class OpenAICompatibleFake {
public:
    struct Model {
        std::string id;
        std::vector<std::string> capabilities;  // none: the field is left out
    };

    OpenAICompatibleFake() : peer_(ScriptedHttpPeer::Deferred{}) {
        peer_.route("GET", "/v1/models", [this](const httplib::Request& request, httplib::Response& response) {
            if (!authorized(request, response)) return;
            nlohmann::json data = nlohmann::json::array();
            for (const auto& model : models()) {
                nlohmann::json entry{{"id", model.id}, {"object", "model"}, {"owned_by", "loopback"}};
                if (!model.capabilities.empty()) entry["capabilities"] = model.capabilities;
                data.push_back(std::move(entry));
            }
            response.set_content(nlohmann::json{{"object", "list"}, {"data", data}}.dump(), "application/json");
        });
        peer_.route("POST", "/v1/chat/completions",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        if (!authorized(request, response)) return;
                        answerChat(request, response);
                    });
    }

    // Listens on `port` of 127.0.0.1 (any free port when 0); false when it cannot.
    bool start(int port = 0) { return peer_.start(port); }
    void stop() { peer_.stop(); }
    int port() const { return peer_.port(); }
    // The base address a connection uses: http://127.0.0.1:PORT/v1.
    std::string endpoint() const { return peer_.baseURL() + "/v1"; }
    std::vector<RecordedHttpRequest> received() const { return peer_.received(); }

    void setModels(std::vector<Model> models) {
        std::lock_guard lock(mutex_);
        models_ = std::move(models);
    }
    void setReply(std::string reply) {
        std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    // An empty key accepts every request.
    void setAPIKey(std::string key) {
        std::lock_guard lock(mutex_);
        apiKey_ = std::move(key);
    }

private:
    std::vector<Model> models() const {
        std::lock_guard lock(mutex_);
        return models_;
    }

    bool authorized(const httplib::Request& request, httplib::Response& response) const {
        std::string key;
        {
            std::lock_guard lock(mutex_);
            key = apiKey_;
        }
        if (key.empty() || request.get_header_value("Authorization") == "Bearer " + key) return true;
        response.status = 401;
        response.set_content(R"({"error":{"message":"Invalid API key."}})", "application/json");
        return false;
    }

    // The nonce of the tool check's instruction: "Call … with nonce N. This is …".
    static std::string nonceOf(const nlohmann::json& body) {
        const auto& messages = body.value("messages", nlohmann::json::array());
        for (const auto& message : messages) {
            if (!message.contains("content") || !message["content"].is_string()) continue;
            const std::string text = message["content"].get<std::string>();
            const auto start = text.find("nonce ");
            if (start == std::string::npos) continue;
            const auto end = text.find(". ", start + 6);
            return text.substr(start + 6, end == std::string::npos ? std::string::npos : end - start - 6);
        }
        return {};
    }

    void answerChat(const httplib::Request& request, httplib::Response& response) {
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded()) {
            response.status = 400;
            return;
        }
        if (body.contains("tool_choice") || body.contains("tools")) {
            const nlohmann::json call{
                {"id", "call_1"},
                {"type", "function"},
                {"function",
                 {{"name", "tessal_check_tools"}, {"arguments", nlohmann::json{{"nonce", nonceOf(body)}}.dump()}}}};
            const nlohmann::json message{{"role", "assistant"}, {"content", ""}, {"tool_calls", {call}}};
            response.set_content(
                nlohmann::json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "tool_calls"}}}}}
                    .dump(),
                "application/json");
            return;
        }
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            reply = reply_;
        }
        if (!body.value("stream", false)) {
            const nlohmann::json message{{"role", "assistant"}, {"content", reply}};
            response.set_content(
                nlohmann::json{{"choices", {{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}}}.dump(),
                "application/json");
            return;
        }
        StreamedReply streamed;
        std::size_t from = 0;
        while (from < reply.size()) {
            std::size_t to = reply.find(' ', from);
            to = to == std::string::npos ? reply.size() : to + 1;
            const nlohmann::json delta{{"index", 0}, {"delta", {{"content", reply.substr(from, to - from)}}}};
            streamed.chunks.push_back("data: " + nlohmann::json{{"choices", {delta}}}.dump() + "\n\n");
            from = to;
        }
        const nlohmann::json last{{"index", 0}, {"delta", nlohmann::json::object()}, {"finish_reason", "stop"}};
        streamed.chunks.push_back("data: " + nlohmann::json{{"choices", {last}}}.dump() + "\n\n");
        streamed.chunks.push_back("data: [DONE]\n\n");
        peer_.stream(response, std::move(streamed));
    }

    ScriptedHttpPeer peer_;
    mutable std::mutex mutex_;
    std::vector<Model> models_{{"loopback-small", {}}, {"loopback-large", {"tools"}}};
    std::string reply_ = "OK from the loopback server.";
    std::string apiKey_;
};

}  // namespace tessal::test
