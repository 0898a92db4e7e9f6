/*
 * Connects the application model and its hosts to the workspace model, and answers whether a
 * scheduled task runs and whether the model selection may be managed. Some operations exist both
 * on the model and on its host, and both routes end in the same workspace call. A folder load can
 * carry the conversation and selection it was started for, along with a callback for its end.
 */
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"

namespace tessal {

// A task counts as executing while its run handle is present. Shut-down awaits that same handle.
bool AppModel::Hosts::isScheduledTaskExecuting() const { return app_.parts_->scheduledTasks->execution().has_value(); }

// Asked by the workspace's gates before the manager is built, too.
bool AppModel::Hosts::canManageModelSelection() const {
    // The null test must stay first: without a manager the answer is false and the second call is
    // never made.
    return app_.parts_->modelManager && app_.parts_->modelManager->canManageModelSelection();
}

void AppModel::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    parts_->workspace->initializeAddedProjectFolders(folders);
}

void AppModel::Hosts::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    app_.initializeAddedProjectFolders(folders);
}

void AppModel::Hosts::refreshProject() { app_.parts_->workspace->refreshProject(); }

void AppModel::Hosts::clearWorkspace() { app_.parts_->workspace->clearWorkspace(); }

// The returned ID stands for this selection. Pass it to loadWorkspaceFolder as
// expectedSelectionID, as loadProjectSourceFolder does.
Uuid AppModel::Hosts::prepareWorkspaceSelection(const std::filesystem::path& folder,
                                                const std::optional<std::string>& projectPath) {
    return app_.parts_->workspace->prepareWorkspaceSelection(folder, projectPath);
}

// Loads without an expected conversation or selection. Start-up continues with the engine or the
// model refresh only from done, so the callback has to reach the workspace model.
void AppModel::loadWorkspace(const std::filesystem::path& folder, std::optional<std::string> projectPath,
                             std::function<void()> done) {
    parts_->workspace->loadWorkspaceFolder(folder, std::nullopt, std::nullopt, std::move(projectPath), std::move(done));
}

void AppModel::Hosts::loadWorkspaceFolder(const std::filesystem::path& folder,
                                          std::optional<Uuid> expectedConversationID,
                                          std::optional<Uuid> expectedSelectionID,
                                          std::optional<std::string> projectPath, std::function<void()> done) {
    app_.parts_->workspace->loadWorkspaceFolder(folder, expectedConversationID, expectedSelectionID,
                                                std::move(projectPath), std::move(done));
}

bool AppModel::Hosts::selectedProjectSourceFolderIsAttached() const {
    return app_.parts_->workspace->selectedProjectSourceFolderIsAttached();
}

bool AppModel::Hosts::selectedProjectBindingMatches() const {
    return app_.parts_->workspace->selectedProjectBindingMatches();
}

void AppModel::selectConversationProject(const Uuid& id, bool loadProject) {
    parts_->workspace->selectConversationProject(id, loadProject);
}

}  // namespace tessal
