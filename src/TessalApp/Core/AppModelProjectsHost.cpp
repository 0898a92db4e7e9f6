#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::openChosenProjectFolder(const std::filesystem::path& folder) {
    app_.workspace_->openChosenWorkspace(folder);
}

void AppModel::Hosts::loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) {
    app_.conversationsModel_->newConversation();
    const Uuid selection = prepareWorkspaceSelection(folder, projectPath);
    loadWorkspaceFolder(folder, std::nullopt, selection, projectPath, nullptr);
}

bool AppModel::Hosts::canEditProjectSourceFolders(const std::string& projectPath) const {
    return app_.sidebar_->canEditSidebarProjectFolders(projectPath);
}

bool AppModel::Hosts::canChangeProjectApprovalMode() const { return app_.workspace_->canChangeProjectApprovalMode(); }

void AppModel::Hosts::applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) {
    app_.interactions_->selectProjectApprovalMode(mode);
}

}  // namespace tessal
