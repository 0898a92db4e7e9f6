#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::isScheduledTaskExecuting() const { return scheduledTasks_->execution().has_value(); }

bool AppModel::canManageModelSelection() const { return modelManager_->canManageModelSelection(); }

void AppModel::initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) {
    workspace_->initializeAddedProjectFolders(folders);
}

void AppModel::refreshProject() { workspace_->refreshProject(); }

}  // namespace tessal
