#pragma once

#include <optional>

namespace tessal {

// The context window of one development request, in tokens; text is charged as one
// token for every `bytesPerToken` bytes of compact JSON (rounded up), each image as 4096.
struct TessalDevelopmentContextBudget {
    long long contextTokens = 0;
    long long outputTokens = 512;
    // Byte length of the request's tool schemas when the caller already measured them.
    std::optional<long long> encodedToolBytes;
    long long maximumMessageBytes = 24000;
    // 1 unless a client knows its models' tokenizers pack more text into a token.
    long long bytesPerToken = 1;

    // The tokens charged for a byte count of text.
    long long tokensForBytes(long long bytes) const { return (bytes + bytesPerToken - 1) / bytesPerToken; }

    explicit TessalDevelopmentContextBudget(long long contextTokens, long long outputTokens = 512,
                                            std::optional<long long> encodedToolBytes = std::nullopt,
                                            long long maximumMessageBytes = 24000)
        : contextTokens(contextTokens),
          outputTokens(outputTokens),
          encodedToolBytes(encodedToolBytes),
          maximumMessageBytes(maximumMessageBytes) {}
};

}  // namespace tessal
