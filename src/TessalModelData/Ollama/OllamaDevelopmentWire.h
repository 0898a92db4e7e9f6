#pragma once

// The records of one local development step on the engine's chat endpoint: the body
// sent (key order as the engine documentation lists them) and the reply read back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "Platform/Json.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

// The wire form of one transcript message: role, content, tool calls, tool name, tool
// call ID and Base64 images. Continuations and image observations never leave.
struct TessalOllamaDevelopmentMessage {
    DevelopmentMessage message;

    Json toJson() const;
};

struct DevelopmentStepRequest {
    struct Options {
        long long numCtx = 0;      // "num_ctx"
        long long numPredict = 0;  // "num_predict"
        double temperature = 0.1;
        std::optional<double> topP;  // "top_p", only when set

        Json toJson() const;
        bool operator==(const Options&) const = default;
    };

    std::string model;
    std::vector<DevelopmentMessage> messages;
    std::optional<TessalOllamaThinkingValue> think;
    std::vector<DevelopmentToolDefinition> tools;  // written even when empty
    bool stream = false;
    Options options;
    std::string keepAlive = "5m";  // "keep_alive"

    Json toJson() const;
};

// The tools as the "tools" array of a request.
Json developmentToolsJson(const std::vector<DevelopmentToolDefinition>& tools);

// The reply body; every key optional, others ignored.
struct DevelopmentStepResponse {
    std::optional<DevelopmentMessage> message;
    std::optional<bool> done;
    std::optional<std::string> error;
    std::optional<std::string> doneReason;  // "done_reason"

    // Throws DecodingError for text that is not such an object.
    static DevelopmentStepResponse decode(std::string_view body);
};

}  // namespace tessal
