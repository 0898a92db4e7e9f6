#pragma once

#include <cstddef>

namespace tessal {

// Byte budget of a development transcript: sent as it is within `workingBytes`, and
// within `maximumBytes` once its exchanges are compacted.
struct TessalDevelopmentMessageBudget {
    std::size_t workingBytes = 0;
    std::size_t maximumBytes = 0;

    constexpr TessalDevelopmentMessageBudget(std::size_t workingBytes, std::size_t maximumBytes)
        : workingBytes(workingBytes), maximumBytes(maximumBytes) {}

    static const TessalDevelopmentMessageBudget standard;
    // Bytes of one tool output in the transcript.
    static constexpr std::size_t maximumToolOutputBytes = 4000;
};

inline constexpr TessalDevelopmentMessageBudget TessalDevelopmentMessageBudget::standard{20000, 24000};

}  // namespace tessal
