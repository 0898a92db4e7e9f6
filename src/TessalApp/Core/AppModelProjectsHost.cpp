#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::isProjectsQuitting() const { return isShuttingDown_; }

void AppModel::openChosenProjectFolder(const std::filesystem::path& folder) { openChosenWorkspace(folder); }

void AppModel::loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) {
    newConversation();
    const Uuid selection = prepareWorkspaceSelection(folder, projectPath);
    loadWorkspaceFolder(folder, std::nullopt, selection, projectPath, nullptr);
}

std::optional<std::string> AppModel::projectsActiveProjectPath() const { return sidebarActiveProjectPath(); }

bool AppModel::canEditProjectSourceFolders(const std::string& projectPath) const {
    return canEditSidebarProjectFolders(projectPath);
}

bool AppModel::canChangeProjectsApprovalMode() const { return canChangeProjectApprovalMode(); }

void AppModel::applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) {
    interactions_->selectProjectApprovalMode(mode);
}

std::optional<CommandApproval> AppModel::projectsCommandApproval() const { return selectedCommandApproval(); }

std::optional<std::string> AppModel::projectsCommandApprovalChatTitle() const {
    return selectedCommandApprovalConversationTitle();
}

const Conversation* AppModel::projectsCommandApprovalOwner() const {
    const auto owner = notificationCommandOwner();
    if (!owner) return nullptr;
    for (const auto& conversation : conversations_)
        if (conversation.id == owner->conversationID) return &conversation;
    return nullptr;
}

std::optional<Uuid> AppModel::projectsRunningScheduledTaskID() const {
    return isRunningScheduledTask_ ? scheduledTasks_->activeTaskID() : std::nullopt;
}

std::optional<std::string> AppModel::projectsScheduledTaskFolder(const Uuid& taskID) const {
    for (const auto& task : scheduledTasks_->tasks())
        if (task.id == taskID) return task.definition.context.workspacePath;
    return std::nullopt;
}

}  // namespace tessal
