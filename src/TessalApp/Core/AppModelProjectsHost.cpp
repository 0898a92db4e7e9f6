#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::openChosenProjectFolder(const std::filesystem::path& folder) { workspace_->openChosenWorkspace(folder); }

void AppModel::loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) {
    conversationsModel_->newConversation();
    const Uuid selection = prepareWorkspaceSelection(folder, projectPath);
    loadWorkspaceFolder(folder, std::nullopt, selection, projectPath, nullptr);
}

bool AppModel::canEditProjectSourceFolders(const std::string& projectPath) const {
    return sidebar_->canEditSidebarProjectFolders(projectPath);
}

bool AppModel::canChangeProjectsApprovalMode() const { return workspace_->canChangeProjectApprovalMode(); }

void AppModel::applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) {
    interactions_->selectProjectApprovalMode(mode);
}

}  // namespace tessal
