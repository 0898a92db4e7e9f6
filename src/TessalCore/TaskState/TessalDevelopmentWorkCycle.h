#pragma once

// Divides a development run into work cycles of a fixed number of rounds and enforces
// the run's overall round allowance (rounds per cycle times the most plan stages). A
// new cycle starts only when progress was made since the last one began.

#include <cstdint>

namespace tessal {

struct TessalDevelopmentWorkCycle {
    std::int64_t roundsPerCycle = 0;
    std::int64_t roundsInCycle = 0;
    std::int64_t totalRounds = 0;
    std::int64_t lastProgressVersion = 0;

    explicit TessalDevelopmentWorkCycle(std::int64_t roundsPerCycle) : roundsPerCycle(roundsPerCycle) {}

    std::int64_t roundAllowance() const;
    bool canStartRound() const { return totalRounds < roundAllowance(); }
    bool needsContinuation() const { return roundsInCycle >= roundsPerCycle; }
    void startRound();
    // Starts a new cycle when rounds remain and `progressVersion` moved since this one began.
    bool continueIfProgress(std::int64_t progressVersion);
    // A completed plan stage grants a fresh cycle.
    void completedStage(std::int64_t progressVersion);
};

}  // namespace tessal
