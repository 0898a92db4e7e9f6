#pragma once

// Drives one batch of tool calls through a set-up run's dispatch, for tests of the tools.

#include <vector>

#include "TessalCore/Agent/DevelopmentRun.h"

namespace tessal::test {

// The tool messages the batch produced, in order.
inline std::vector<DevelopmentMessage> dispatchOneBatch(DevelopmentRun& run, const std::vector<DevelopmentToolCall>& calls)
{
    run.batchCalls = calls;
    run.batchFacts = DevelopmentBatchFacts::of(calls);
    run.roundMessages = {DevelopmentMessage("assistant", "", calls)};
    run.answerMessages.clear();
    run.pendingSteering.clear();
    run.imageObservations.clear();
    run.dispatchBatch();
    return {run.roundMessages.begin() + 1, run.roundMessages.end()};
}

}  // namespace tessal::test
