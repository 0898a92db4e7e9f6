/*
 * Lets client tests run against a local HTTPS server that answers for api.openai.com. A test makes
 * a `Peer`, scripts its server with documents from the JSON builders, either plain or wrapped as
 * stream events, and then inspects the recorded requests and the usage events. `UsageLog` and
 * `BoundedGate` lock their state, as the test and the client or server may use them from different
 * threads. The free functions are inline so that several test files can include them.
 */
#pragma once

// A stand-in for the official OpenAI API on loopback, and the scripted answers of the
// Responses interface that the client tests share.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageEvent.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal::test::responses {

// Each call makes a new random id, so two profiles from here are never the same connection even
// with equal settings.
inline ModelConnectionProfile officialProfile(const std::string& model = "gpt-6-luna", ModelSettings settings = {},
                                              const std::string& endpoint = "https://api.openai.com/v1") {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "OpenAI";
    profile.kind = ModelProviderKind::openAICompatible;
    profile.endpoint = endpoint;
    profile.selectedModel = model;
    profile.settings = settings;
    return profile;
}

// Every usage event a client reported, in order.
class UsageLog {
public:
    // The handler keeps a pointer to this log, so the log must outlive every client that holds the
    // handler.
    TessalOpenAIUsageHandler handler() {
        return [this](const TessalOpenAIUsageEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        };
    }
    // Returns a copy, so the caller can go through the events without the lock while more arrive.
    std::vector<TessalOpenAIUsageEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<TessalOpenAIUsageEvent> events_;
};

// A gate the server waits on until the test opens it (or a generous bound passes, so
// that a broken client fails the test instead of hanging it).
class BoundedGate {
public:
    // The gate never closes again: waits that start after this return at once, so it doesn't
    // matter which side comes first.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // True when opened, false when the bound passed first.
    bool wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers an early `open` and spurious wakeups. After 30 seconds its current
        // value is returned, which is false if nobody opened the gate.
        return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Clients made here report into `usage`, so the peer has to outlive them.
struct Peer {
    LoopbackHttpsServer server{{"api.openai.com"}};
    UsageLog usage;

    std::shared_ptr<TessalOpenAIResponsesClient> client(const ModelConnectionProfile& profile = officialProfile(),
                                                        std::optional<std::string> apiKey = std::string("sk-test")) {
        // The profile keeps the official endpoint; the server's configuration is what leads the
        // connection to the loopback. Pass `std::nullopt` as the key for a client without one.
        return std::make_shared<TessalOpenAIResponsesClient>(profile, apiKey, server.configuration(), usage.handler());
    }
    // The recorded requests to one path.
    std::vector<LoopbackHttpsServer::RecordedRequest> requestsTo(const std::string& path) const {
        std::vector<LoopbackHttpsServer::RecordedRequest> matching;
        for (auto& request : server.requests()) {
            // The path must match in full; a prefix isn't enough.
            if (request.path == path) matching.push_back(request);
        }
        return matching;
    }
};

// The total is derived, so 100 and 20 give 120 and the figures always agree.
inline Json usageObject(std::int64_t input, std::int64_t output) {
    return Json{{"input_tokens", input},
                {"output_tokens", output},
                {"input_tokens_details", {{"cached_tokens", 0}}},
                {"output_tokens_details", {{"reasoning_tokens", 0}}},
                {"total_tokens", input + output}};
}

inline Json textMessage(const std::string& text, const char* phase = "final_answer") {
    return Json{
        {"type", "message"},
        {"id", "msg_1"},
        {"role", "assistant"},
        {"status", "completed"},
        {"phase", phase},
        {"content", Json::array({Json{{"type", "output_text"}, {"text", text}, {"annotations", Json::array()}}})}};
}

// `arguments` travels as a string holding JSON, not as an object. The item id differs from the
// call id: "a" gives "fc_a".
inline Json functionCall(const std::string& callID, const std::string& name, const Json& arguments) {
    return Json{{"type", "function_call"},
                {"id", "fc_" + callID},
                {"call_id", callID},
                {"name", name},
                {"arguments", json::writeCompact(arguments)},
                {"status", "completed"}};
}

inline Json reasoning(const std::string& id, const std::string& secret) {
    return Json{{"type", "reasoning"},
                {"id", id},
                {"encrypted_content", secret},
                {"summary", Json::array({Json{{"type", "summary_text"}, {"text", "Considering."}}})}};
}

// The id comes from the model, so two documents for one model share it. Another `status` changes
// nothing else: `error` and `incomplete_details` stay null unless the test sets them.
inline Json responseDocument(const Json& output, const std::string& model = "gpt-6-luna",
                             Json usage = usageObject(100, 20), const std::string& status = "completed") {
    return Json{{"id", "resp_" + model},
                {"object", "response"},
                {"model", model},
                {"status", status},
                {"service_tier", "default"},
                {"error", nullptr},
                {"incomplete_details", nullptr},
                {"output", output},
                {"usage", std::move(usage)}};
}

// The event name is a dummy, so a client must take the type from the payload.
inline std::string sseEvent(const Json& payload) { return "event: x\ndata: " + json::writeCompact(payload) + "\n\n"; }

inline std::string sseDelta(const std::string& text) {
    return sseEvent({{"type", "response.output_text.delta"}, {"delta", text}});
}

inline std::string sseCompleted(const Json& document) {
    return sseEvent({{"type", "response.completed"}, {"response", document}});
}

inline Json requestBody(const LoopbackHttpsServer::RecordedRequest& request) { return json::parse(request.body); }

// The nonce the probe request asks the model to echo.
inline std::string probeNonce(const Json& body) {
    // Expects the first input item to have plain string content. From "nonce abc. This" it returns
    // "abc"; both marks must be present, and ". This" must not occur before the nonce.
    std::string prompt = body["input"][0]["content"].get<std::string>();
    const std::string marker = "nonce ";
    auto start = prompt.find(marker) + marker.size();
    return prompt.substr(start, prompt.find(". This") - start);
}

// Goes by the key alone, so any other request that forces a tool counts as a probe too.
inline bool isProbe(const Json& body) { return body.contains("tool_choice"); }

}  // namespace tessal::test::responses
