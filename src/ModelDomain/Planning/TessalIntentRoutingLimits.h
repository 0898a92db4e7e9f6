#pragma once

#include <cstdint>

namespace tessal {

// Bounds of the clarifying question a routing reply may carry.
struct TessalIntentRoutingLimits {
    static constexpr std::int64_t maximumClarificationCharacters = 500;  // grapheme clusters
    static constexpr std::int64_t maximumClarificationUTF8Bytes = 2000;
};

}  // namespace tessal
