/*
 * Turns a scheduled task into the flat map of display values that a card shows. fields() first
 * derives whether the task is active and whether a one-time task is used up, then bases the
 * status, next-run text and pause button on those two. The label functions supply its localized
 * words. Nothing is stored between calls, so a card must be built again when the task, the active
 * task or the language changes.
 */
#include "TessalApp/Schedules/TessalScheduledTaskCard.h"

#include "Platform/BidiIsolation.h"
#include "Platform/DateLabels.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"

namespace tessal::TessalScheduledTaskCard {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::string recurrenceLabel(TessalTaskRecurrence recurrence) {
    switch (recurrence) {
        case TessalTaskRecurrence::once:
            return TessalAppText::string("once", "Once");
        case TessalTaskRecurrence::daily:
            return TessalAppText::string("daily", "Daily");
        case TessalTaskRecurrence::weekly:
            return TessalAppText::string("weekly", "Weekly");
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn when
    // a new recurrence is left out.
    return {};
}

std::string modeLabel(TessalScheduledTaskMode mode) {
    switch (mode) {
        case TessalScheduledTaskMode::agent:
            return TessalAppText::string("agent", "Agent");
        case TessalScheduledTaskMode::plan:
            return TessalAppText::string("plan", "Plan");
        case TessalScheduledTaskMode::chat:
            return TessalAppText::string("chat", "Chat");
    }
    return {};
}

QVariantMap fields(const TessalScheduledTask& task, const std::optional<Uuid>& activeTaskID,
                   const std::string& language) {
    // A zone that names nothing falls back to the system's, as DateLabels does.
    const locale::DateLabels labels(language, task.schedule.timeZoneIdentifier);
    const auto& progress = task.progress;
    // An empty activeTaskID equals no task, so nothing is active then.
    const bool isActive = activeTaskID == task.id;
    // A one-time task is used up once it has run, has no next date and is not running now. One
    // that has never run is not, even without a next date.
    const bool consumed = task.schedule.recurrence == TessalTaskRecurrence::once && !progress.nextRunAt &&
                          progress.lastRun.has_value() && !isActive;
    const std::string paused = TessalAppText::string("paused", "Paused");
    const std::string noNextRun = TessalAppText::string("noNextRun", "No upcoming run");
    std::string status;
    // A used-up task shows how its last run ended, as "Paused" would suggest it could be resumed.
    if (consumed)
        status = TessalScheduledTaskLabels::state(progress.lastRun->state);
    else
        status = progress.isEnabled ? TessalAppText::string("ready", "Ready") : paused;
    std::string nextRun;
    // A one-time task turns itself off as it launches: while it runs it is not paused.
    if (progress.isEnabled || isActive)
        nextRun = progress.nextRunAt ? labels.mediumDateShortTime(*progress.nextRunAt) : noNextRun;
    else
        nextRun = consumed ? noNextRun : paused;

    QVariantMap card;
    card["id"] = qt(task.id.text());
    // Shown on the card's lines and in its name as every row shows outside text.
    card["title"] = qt(text::oneLine(task.definition.title));
    card["prompt"] = qt(text::oneLine(task.definition.prompt));
    card["isActive"] = isActive;
    card["consumedOneTime"] = consumed;
    card["status"] = qt(status);
    card["recurrence"] = qt(recurrenceLabel(task.schedule.recurrence));
    card["mode"] = qt(modeLabel(task.definition.context.mode));
    card["timeZone"] = qt(task.schedule.timeZoneIdentifier);
    card["workspacePath"] = qt(task.definition.context.workspacePath.value_or(""));
    card["nextRun"] = qt(nextRun);
    card["isEnabled"] = progress.isEnabled;
    // Neither a running task nor a used-up one offers the button.
    card["showsPauseResume"] = !isActive && !consumed;
    card["pauseResume"] =
        qt(progress.isEnabled ? TessalAppText::string("pause", "Pause") : TessalAppText::string("resume", "Resume"));
    card["hasLastRun"] = progress.lastRun.has_value();
    // These keys exist only after a first run, so a reader has to look at hasLastRun before using
    // them.
    if (const auto& run = progress.lastRun) {
        card["lastRunState"] = qt(TessalScheduledTaskLabels::state(run->state));
        card["lastRunStarted"] = qt(labels.mediumDateShortTime(run->output.startedAt));
        card["detail"] = qt(TessalScheduledTaskLabels::outcomeText(run->output));
        card["detailIsWarning"] = run->state == TessalScheduledTaskRunState::failed;
        // Empty when the run ended before it had a chat, for example when its source folder was
        // removed.
        card["resultID"] = run->output.conversationID ? qt(run->output.conversationID->text()) : QString();
    }
    return card;
}

}  // namespace tessal::TessalScheduledTaskCard
