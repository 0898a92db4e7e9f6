#pragma once

// Carries out one parallel_tasks call: every task runs as its own helper run on a
// worker thread of its own, all at once; each helper's progress goes to the
// application as sub-agent events, and the helpers' final texts are merged into one
// tool reply that fits the parent's reply budget.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "TessalCore/Agent/TessalParallelTask.h"
#include "TessalCore/Agent/TessalParallelTaskContext.h"
#include "TessalCore/Agent/TessalParallelTaskResult.h"
#include "TessalCore/Agent/TessalToolReplyBuilder.h"

namespace tessal {

// Runs one helper task to its final text on the calling thread: a read-only run of the
// task's prompt on the parent's model and project, which reports its events through
// `onActivity` (from any thread, never after it returns), stops when the calling task
// is cancelled (task::currentStopToken()) and throws what the run throws.
using TessalParallelHelperRun =
    std::function<std::string(const TessalSubagentIdentity& identity, const TessalParallelTaskContext& context,
                              const std::function<void(const DevelopmentEvent&)>& onActivity)>;

class TessalParallelTaskRunner {
public:
    static constexpr std::string_view stoppedSummary = "Stopped with the parent task.";
    // A helper's final text is cut to this before any merging.
    static constexpr long long maximumSummaryBytes = 6000;
    static constexpr std::size_t maximumFailureCharacters = 1000;

    // `onEvent` is called from the helpers' threads, in order within one helper
    // (started, activities, one finished), interleaved between helpers.
    TessalParallelTaskRunner(TessalParallelHelperRun runHelper, std::function<void(const TessalSubagentEvent&)> onEvent,
                             TessalToolReplyBuilder toolResponse);

    // Runs every task and returns the complete reply of the call. Stopping the calling
    // task stops every helper; every helper has ended before this returns or throws.
    // Throws CancellationError when the calling task was cancelled, and
    // DevelopmentAgentError::contextBudget when even empty summaries do not fit.
    std::string run(const std::vector<TessalParallelTask>& tasks, const TessalParallelTaskContext& context,
                    long long maximumResponseBytes) const;

    // The merged reply: the results in order as [{"task","state","summary","truncated"}],
    // each summary cut to a per-task allowance that starts at 6000 bytes and shrinks by a
    // quarter (to 0 from 4 or less) until the wrapped reply is no longer truncated.
    static std::string response(const std::vector<TessalParallelTaskResult>& results, long long maximumBytes,
                                const TessalToolReplyBuilder& toolResponse);

private:
    TessalParallelTaskResult runOne(const TessalSubagentIdentity& identity,
                                    const TessalParallelTaskContext& context) const;

    TessalParallelHelperRun runHelper_;
    std::function<void(const TessalSubagentEvent&)> onEvent_;
    TessalToolReplyBuilder toolResponse_;
};

}  // namespace tessal
