/*
 * Moves a task's progress through its life by changing a copy and returning it, so nothing takes
 * effect until the caller keeps the result. started() gives each run a fresh ID, and
 * withConversation() and ended() act only if that ID still belongs to the last run. Times come
 * from the injected clock.
 */
#include "TessalCore/Schedules/TessalScheduledTaskRuns.h"

#include <algorithm>

namespace tessal::TessalScheduledTaskRuns {

// The clock is read once so that both steps judge the same instant. A start exactly at now is not
// ahead, so the schedule is asked instead.
std::optional<Date> nextRunFromNow(const TessalTaskSchedule& schedule, const Clock& clock) {
    const Date now = clock.now();
    if (schedule.startsAt > now) return schedule.startsAt;
    return schedule.nextRun(now);
}

std::optional<TessalScheduledTaskProgress> newProgress(const TessalTaskSchedule& schedule, const Clock& clock) {
    auto next = nextRunFromNow(schedule, clock);
    if (!next) return std::nullopt;
    return TessalScheduledTaskProgress(true, next, std::nullopt);
}

// A due time equal to now counts. A run in progress makes no difference here; isRunning() answers
// that separately.
bool isDue(const TessalScheduledTask& task, const Clock& clock) {
    return task.progress.isEnabled && task.progress.nextRunAt && *task.progress.nextRunAt <= clock.now();
}

bool isRunning(const TessalScheduledTask& task) {
    return task.progress.lastRun && task.progress.lastRun->state == TessalScheduledTaskRunState::running;
}

// The old next run stays in place but has no effect while disabled, and enabled() replaces it.
TessalScheduledTask disabled(TessalScheduledTask task) {
    task.progress.isEnabled = false;
    return task;
}

std::optional<TessalScheduledTask> enabled(TessalScheduledTask task, const Clock& clock) {
    // Working out the time again would move a due time that has already passed and so lose that
    // run.
    if (task.progress.isEnabled) return task;
    auto next = nextRunFromNow(task.schedule, clock);
    if (!next) return std::nullopt;
    task.progress.nextRunAt = next;
    task.progress.isEnabled = true;
    return task;
}

TessalScheduledTask started(TessalScheduledTask task, const Clock& clock, bool byHand) {
    const Date now = clock.now();
    // Due at 9:00 and started at 9:05, the run is recorded for 9:00 with its start at 9:05. By
    // hand, both are 9:05.
    const Date scheduledAt = (!byHand && task.progress.nextRunAt) ? *task.progress.nextRunAt : now;
    task.progress.lastRun = TessalScheduledTaskRun(Uuid::random(), scheduledAt, TessalScheduledTaskRunState::running,
                                                   TessalScheduledTaskRunOutput(now));
    // Counting from the later time skips missed runs: an hourly task due at 9:00 but started at
    // 12:30 gets its next run after 12:30, not at 10:00. If started early, it does not get the
    // same due time again.
    task.progress.nextRunAt = task.schedule.nextRun(std::max(scheduledAt, now));
    // Starting by hand uses up a one-time task too, even before its time.
    if (task.schedule.recurrence == TessalTaskRecurrence::once) {
        task.progress.isEnabled = false;
        task.progress.nextRunAt.reset();
    }
    return task;
}

TessalScheduledTask withConversation(TessalScheduledTask task, const Uuid& runID, const Uuid& conversationID) {
    auto& run = task.progress.lastRun;
    if (run && run->id == runID) run->output.conversationID = conversationID;
    return task;
}

TessalScheduledTask ended(TessalScheduledTask task, const Uuid& runID, const RunOutcome& outcome, const Clock& clock) {
    auto& run = task.progress.lastRun;
    if (!run || run->id != runID) return task;
    // A stop request outranks the reported state, and the detail below follows the same rule.
    run->state = outcome.stopRequested ? TessalScheduledTaskRunState::stopped : outcome.state;
    // If the clock was set back during the run, the end is raised to the start: start 100, now 90
    // gives 100. validated() would refuse an earlier end.
    run->output.finishedAt = std::max(run->output.startedAt, clock.now());
    // A runner that reports no conversation keeps the one recorded when it was created.
    if (outcome.conversationID) run->output.conversationID = outcome.conversationID;
    run->output.detail =
        outcome.stopRequested ? std::optional<std::string>(std::string(stoppedDetail)) : outcome.detail;
    return task;
}

std::optional<std::vector<TessalScheduledTask>> interruptedAtLaunch(std::vector<TessalScheduledTask> tasks,
                                                                    const Clock& clock) {
    bool changed = false;
    for (auto& task : tasks) {
        if (!isRunning(task)) continue;
        auto& run = *task.progress.lastRun;
        run.state = TessalScheduledTaskRunState::interrupted;
        // The real end is unknown, so the time of this launch stands in for it, again never before
        // the start.
        run.output.finishedAt = std::max(run.output.startedAt, clock.now());
        run.output.detail = std::string(interruptedDetail);
        changed = true;
    }
    if (!changed) return std::nullopt;
    return tasks;
}

}  // namespace tessal::TessalScheduledTaskRuns
