#pragma once

namespace tessal {

// Tool rounds of one development task and output tokens of one model reply.
struct TessalDevelopmentEffortBudget {
    int maximumToolRounds = 0;
    int outputTokens = 0;

    constexpr TessalDevelopmentEffortBudget() = default;
    constexpr TessalDevelopmentEffortBudget(int maximumToolRounds, int outputTokens)
        : maximumToolRounds(maximumToolRounds), outputTokens(outputTokens) {}

    bool operator==(const TessalDevelopmentEffortBudget&) const = default;
};

}  // namespace tessal
