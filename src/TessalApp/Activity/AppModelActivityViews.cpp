/*
 * Builds the map an approval alert shows, with its texts, the confirm label and a flag for the one
 * destructive action. agentRequests_ supplies both the selected approval and the owner that leads
 * to a folder, and nothing here changes state. An empty map means that there is no approval to
 * show.
 */
#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"

namespace tessal {

// An owner whose conversation has no folder does not end the search: it goes on to the running
// scheduled task, then to the open workspace.
std::optional<std::string> AppModel::commandApprovalWorkspacePath() const {
    if (const auto owner = agentRequests_->notificationCommandOwner()) {
        for (const auto& conversation : conversations_)
            if (conversation.id == owner->conversationID && conversation.workspacePath)
                return conversation.workspacePath;
    }
    // A scheduled run's approval shows the task's folder.
    if (isRunningScheduledTask_)
        if (const auto active = scheduledTasks_->activeTaskID()) {
            for (const auto& task : scheduledTasks_->tasks())
                if (task.id == *active) return task.definition.context.workspacePath;
            // An active task missing from the list yields no folder, since the open workspace need
            // not be the one that task works in.
            return std::nullopt;
        }
    const QString open = workspaceState_->workspacePath();
    if (!open.isEmpty()) return open.toStdString();
    return std::nullopt;
}

QVariantMap AppModel::commandApprovalAlert() const {
    const auto approval = agentRequests_->selectedCommandApproval();
    if (!approval) return {};
    // The text approved is the text run: hidden characters of the subject show as escapes.
    CommandApproval shown = *approval;
    shown.command = TessalProjectApprovalPresentation::visibleCommand(approval->command);
    const std::string path =
        commandApprovalWorkspacePath().value_or(TessalAppText::string("generalNoProject", "No project"));
    // Takes the escaped copy; the id, title and confirm label are read from the approval itself.
    const std::string details = TessalProjectApprovalPresentation::reviewDetails(
        shown, path, agentRequests_->selectedCommandApprovalConversationTitle());
    return {{"id", QString::fromStdString(approval->id.text())},
            {"title", QString::fromStdString(TessalProjectApprovalPresentation::reviewTitle(approval->action))},
            {"details", QString::fromStdString(details)},
            {"confirm", QString::fromStdString(TessalProjectApprovalPresentation::confirmationTitle(approval->action))},
            {"destructive", approval->action == TessalDevelopmentApprovalAction::trashProjectItem}};
}

}  // namespace tessal
