#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"

namespace tessal {

bool AppModel::isScheduledTaskExecuting() const { return scheduledTasks_->execution().has_value(); }

bool AppModel::canManageModelSelection() const { return modelManager_->canManageModelSelection(); }

void AppModel::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    workspace_->initializeAddedProjectFolders(folders);
}

void AppModel::refreshProject() { workspace_->refreshProject(); }

void AppModel::clearWorkspace() { workspace_->clearWorkspace(); }

Uuid AppModel::prepareWorkspaceSelection(const std::filesystem::path& folder,
                                         const std::optional<std::string>& projectPath) {
    return workspace_->prepareWorkspaceSelection(folder, projectPath);
}

void AppModel::loadWorkspace(const std::filesystem::path& folder, std::optional<std::string> projectPath,
                             std::function<void()> done) {
    workspace_->loadWorkspaceFolder(folder, std::nullopt, std::nullopt, std::move(projectPath), std::move(done));
}

void AppModel::loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                                   std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                                   std::function<void()> done) {
    workspace_->loadWorkspaceFolder(folder, expectedConversationID, expectedSelectionID, std::move(projectPath),
                                    std::move(done));
}

std::optional<std::string> AppModel::sidebarActiveProjectPath() const { return workspace_->sidebarActiveProjectPath(); }

bool AppModel::selectedProjectSourceFolderIsAttached() const {
    return workspace_->selectedProjectSourceFolderIsAttached();
}

bool AppModel::selectedProjectBindingMatches() const { return workspace_->selectedProjectBindingMatches(); }

void AppModel::selectConversationProject(const Uuid& id, bool loadProject) {
    workspace_->selectConversationProject(id, loadProject);
}

}  // namespace tessal
