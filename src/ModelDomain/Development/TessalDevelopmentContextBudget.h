#pragma once

#include <optional>

namespace tessal {

// The context window of one development request, in tokens; a byte of tool schema is
// charged as one token.
struct TessalDevelopmentContextBudget {
    long long contextTokens = 0;
    long long outputTokens = 512;
    // Byte length of the request's tool schemas when the caller already measured them.
    std::optional<long long> encodedToolBytes;
    long long maximumMessageBytes = 24000;

    explicit TessalDevelopmentContextBudget(long long contextTokens, long long outputTokens = 512,
                                            std::optional<long long> encodedToolBytes = std::nullopt,
                                            long long maximumMessageBytes = 24000)
        : contextTokens(contextTokens),
          outputTokens(outputTokens),
          encodedToolBytes(encodedToolBytes),
          maximumMessageBytes(maximumMessageBytes) {}
};

}  // namespace tessal
