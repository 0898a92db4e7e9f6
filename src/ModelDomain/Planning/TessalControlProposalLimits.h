#pragma once

#include <cstdint>

namespace tessal {

// Integers from `lowerBound` up to but not including `upperBound`.
struct TessalHalfOpenIntegerRange {
    std::int64_t lowerBound;
    std::int64_t upperBound;
    constexpr bool contains(std::int64_t value) const { return value >= lowerBound && value < upperBound; }
};

// Integers from `lowerBound` through `upperBound`, both included.
struct TessalClosedIntegerRange {
    std::int64_t lowerBound;
    std::int64_t upperBound;
    constexpr bool contains(std::int64_t value) const { return value >= lowerBound && value <= upperBound; }
};

// Bounds of a proposed desktop action, shared by the proposal checks and the schema
// sent to the local model.
struct TessalControlProposalLimits {
    static constexpr std::int64_t maximumExplanationUTF8Bytes = 2000;
    static constexpr TessalHalfOpenIntegerRange elementIDs{0, 10000};
    static constexpr TessalClosedIntegerRange waitSeconds{5, 60};     // seconds
    static constexpr std::int64_t maximumTypedTextCharacters = 3000;  // grapheme clusters
    static constexpr std::int64_t maximumTypedTextUTF8Bytes = 12000;
    static constexpr std::int64_t maximumApplicationIDUTF8Bytes = 200;
    static constexpr std::int64_t maximumURLUTF8Bytes = 2048;
};

}  // namespace tessal
