/*
 * Passes project requests on to the workspace, sidebar and interaction models. Loading a source
 * folder is the one operation with steps of its own.
 */
#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::openChosenProjectFolder(const std::filesystem::path& folder) {
    app_.parts_->workspace->openChosenWorkspace(folder);
}

void AppModel::Hosts::loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) {
    // The new chat comes before the selection is prepared. The load then carries that selection's
    // ID as the one it expects, with no expected conversation and no completion callback.
    app_.parts_->conversationsModel->newConversation();
    const Uuid selection = prepareWorkspaceSelection(folder, projectPath);
    loadWorkspaceFolder(folder, std::nullopt, selection, projectPath, nullptr);
}

bool AppModel::Hosts::canEditProjectSourceFolders(const std::string& projectPath) const {
    return app_.parts_->sidebar->canEditSidebarProjectFolders(projectPath);
}

bool AppModel::Hosts::canChangeProjectApprovalMode() const {
    return app_.parts_->workspace->canChangeProjectApprovalMode();
}

void AppModel::Hosts::applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) {
    app_.parts_->interactions->selectProjectApprovalMode(mode);
}

}  // namespace tessal
