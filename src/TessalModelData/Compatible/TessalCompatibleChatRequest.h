#pragma once

// The body of one Chat Completions request (encoded only).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "Platform/Json.h"
#include "TessalModelData/Compatible/TessalCompatibleMessage.h"
#include "TessalModelData/Compatible/TessalCompatibleToolChoice.h"
#include "TessalModelData/Compatible/TessalDeepSeekRequestConfiguration.h"

namespace tessal {

struct TessalCompatibleChatRequest {
    std::string model;
    std::vector<TessalCompatibleMessage> messages;
    bool stream = false;
    std::int64_t maxTokens = 0;
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<std::vector<DevelopmentToolDefinition>> tools;  // an empty list is sent as []
    std::optional<TessalCompatibleToolChoice> toolChoice;
    // Adds "thinking" and, when thinking is enabled, "reasoning_effort".
    std::optional<TessalDeepSeekRequestConfiguration> deepSeek;
};

// Keys "model", "messages", "stream", "max_tokens", then the optional "temperature",
// "top_p", "tools", "tool_choice", "thinking", "reasoning_effort" when set (never null).
void to_json(Json& json, const TessalCompatibleChatRequest& request);

}  // namespace tessal
