// What the agent's approvals and questions ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

// An absent run and a present one are told apart only by the optional. For a present run the ids
// are copied into the host's own type, so the caller needs nothing from the scheduled-runs model.
std::optional<TessalAgentRequestsHost::ScheduledRun> AppModel::Hosts::reviewableScheduledRun() const {
    const auto run = app_.parts_->scheduledRuns->reviewableRun();
    if (!run) return std::nullopt;
    return TessalAgentRequestsHost::ScheduledRun{run->id, run->conversationID};
}

void AppModel::Hosts::hideScheduledTasks() { app_.parts_->appNavigation->setShowScheduledTasks(false); }

// The cases are tried in order: the active task's folder while a scheduled run is on, then the
// open project's path, then nothing. A run without an active task id falls through to the open
// project.
std::optional<std::string> AppModel::Hosts::fallbackWorkspacePath() const {
    // A scheduled run's approval shows the task's folder.
    if (app_.isRunningScheduledTask())
        if (const auto active = app_.parts_->scheduledTasks->activeTaskID()) {
            for (const auto& task : app_.parts_->scheduledTasks->tasks())
                if (task.id == *active) return task.definition.context.workspacePath;
            // An active id missing from the task list ends here, so the open project's folder is
            // not shown as that task's.
            return std::nullopt;
        }
    const QString open = app_.parts_->workspaceState->workspacePath();
    if (!open.isEmpty()) return open.toStdString();
    return std::nullopt;
}

}  // namespace tessal
