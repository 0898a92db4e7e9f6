// What the agent's approvals and questions ask of the application model.

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::agentRequestsSelectedConversationID() const { return selectedConversationID_; }

std::optional<TessalAgentRequestsHost::ScheduledRun> AppModel::agentRequestsScheduledRun() const {
    const auto run = scheduledRuns_->reviewableRun();
    if (!run) return std::nullopt;
    return TessalAgentRequestsHost::ScheduledRun{run->id, run->conversationID};
}

void AppModel::agentRequestsHideScheduledTasks() { appNavigation_->setShowScheduledTasks(false); }

std::optional<std::string> AppModel::agentRequestsFallbackWorkspacePath() const {
    // A scheduled run's approval shows the task's folder.
    if (isRunningScheduledTask())
        if (const auto active = scheduledTasks_->activeTaskID()) {
            for (const auto& task : scheduledTasks_->tasks())
                if (task.id == *active) return task.definition.context.workspacePath;
            return std::nullopt;
        }
    const QString open = workspaceState_->workspacePath();
    if (!open.isEmpty()) return open.toStdString();
    return std::nullopt;
}

void AppModel::agentRequestsSaveHistory() { saveHistory(); }

}  // namespace tessal
