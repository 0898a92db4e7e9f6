#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Json.h"

namespace tessal {

// What is kept of one DeepSeek assistant reply so that its reasoning can be sent back:
// {"content", "calls"?, "reasoning"}.
struct TessalDeepSeekReplayState {
    static constexpr std::size_t maximumEncodedBytes = 2097152;

    std::string content;
    std::optional<std::vector<DevelopmentToolCall>> calls;
    std::string reasoning;
};

void to_json(Json& json, const TessalDeepSeekReplayState& state);
void from_json(const Json& json, TessalDeepSeekReplayState& state);

}  // namespace tessal
