#pragma once

#include <string>

namespace tessal {

// The thinking settings one DeepSeek request carries: "thinking": {"type": "enabled"
// or "disabled"} and, only when enabled, "reasoning_effort".
struct TessalDeepSeekRequestConfiguration {
    bool enabled = false;
    std::string effort;

    bool operator==(const TessalDeepSeekRequestConfiguration&) const = default;
};

}  // namespace tessal
