#pragma once

// The changes the scheduler makes to a task's progress as it is created, disabled,
// enabled, started, given its conversation, ended, and found running at launch. Each is
// a function of the task and the injected clock; the caller saves the list afterwards.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal::TessalScheduledTaskRuns {

inline constexpr std::string_view completedDetail = "Scheduled task completed.";
inline constexpr std::string_view stoppedDetail = "Stopped. Review any completed edits before running again.";
inline constexpr std::string_view interruptedDetail =
    "Interrupted when Tessal closed. Review the result before running it again.";

// What the runner reports at the end of a run.
struct RunOutcome {
    TessalScheduledTaskRunState state = TessalScheduledTaskRunState::completed;  // completed, failed or stopped
    std::optional<Uuid> conversationID;
    std::optional<std::string> detail;  // the runner's sentence
    bool stopRequested = false;         // the user stopped it or its work was cancelled
};

// The first due time from now: the start while it lies ahead, else the next run after now.
std::optional<Date> nextRunFromNow(const TessalTaskSchedule& schedule, const Clock& clock);

// A new task's progress: enabled, due at nextRunFromNow, no run; none when there is no
// such time (the task is refused).
std::optional<TessalScheduledTaskProgress> newProgress(const TessalTaskSchedule& schedule, const Clock& clock);

bool isDue(const TessalScheduledTask& task, const Clock& clock);
bool isRunning(const TessalScheduledTask& task);

TessalScheduledTask disabled(TessalScheduledTask task);
// Enabled again with a next run worked out from now; none when there is no such run (the
// task stays disabled). An enabled task comes back unchanged.
std::optional<TessalScheduledTask> enabled(TessalScheduledTask task, const Clock& clock);

// A new running run: for the due time when the task is due, for now when started by hand.
TessalScheduledTask started(TessalScheduledTask task, const Clock& clock, bool byHand);
// The run's conversation, recorded as soon as it exists; only for the run `runID`.
TessalScheduledTask withConversation(TessalScheduledTask task, const Uuid& runID, const Uuid& conversationID);
// The end of run `runID`; a newer run that replaced it is left alone. The conversation
// recorded by `withConversation` stays unless the runner reports another.
TessalScheduledTask ended(TessalScheduledTask task, const Uuid& runID, const RunOutcome& outcome, const Clock& clock);
// At launch, every run still marked running was cut short by the application closing.
// Returns the changed list, or none when nothing changed (nothing needs saving).
std::optional<std::vector<TessalScheduledTask>> interruptedAtLaunch(std::vector<TessalScheduledTask> tasks,
                                                                    const Clock& clock);

}  // namespace tessal::TessalScheduledTaskRuns
