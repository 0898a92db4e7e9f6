#pragma once

// The generation options of one OpenAI Responses request besides model, input and the
// connection's settings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolDefinition.h"

namespace tessal {

struct TessalOpenAIResponsesGeneration {
    // The most output tokens the caller allows for this request.
    std::int64_t maximumOutputTokens = 0;
    // Whether the server is asked for an event stream ("stream").
    bool stream = false;
    // Sent inside "reasoning" when present.
    std::optional<std::string> reasoningEffort;
};

struct TessalOpenAIResponsesOptions {
    TessalOpenAIResponsesGeneration generation;
    // Function tools offered to the model, in order; empty for plain chat.
    std::vector<DevelopmentToolDefinition> tools;
    // The one tool the model must call.
    std::optional<std::string> forcedTool;
    // The input token count the server measured for exactly this input; absent when
    // the size is estimated.
    std::optional<std::int64_t> measuredInputTokens;
};

}  // namespace tessal
