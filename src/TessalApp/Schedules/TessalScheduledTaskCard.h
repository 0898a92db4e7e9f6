#pragma once

// What one scheduled task's card shows, derived from the task and the running task on
// every change: its status or spinner, schedule line, next and last run, and which
// buttons it offers. Dates are in the task's own time zone.

#include <QVariantMap>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal::TessalScheduledTaskCard {

// The keys of one card, all texts plain: id, title, prompt, isActive, consumedOneTime,
// status, recurrence, mode, timeZone, workspacePath, nextRun, hasLastRun, lastRunState,
// lastRunStarted, detail, detailIsWarning, resultID, isEnabled, showsPauseResume,
// pauseResume.
QVariantMap fields(const TessalScheduledTask& task, const std::optional<Uuid>& activeTaskID,
                   const std::string& language);

std::string recurrenceLabel(TessalTaskRecurrence recurrence);
std::string modeLabel(TessalScheduledTaskMode mode);

}  // namespace tessal::TessalScheduledTaskCard
