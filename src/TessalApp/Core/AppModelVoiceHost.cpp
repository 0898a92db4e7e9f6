// What the conversation's side of voice asks of the application model.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::Hosts::voiceScheduledTaskActive() const { return app_.scheduledTasks_->activeTaskID().has_value(); }

std::string AppModel::Hosts::voiceErrorLine() const { return app_.workspaceErrorMessage().toStdString(); }

}  // namespace tessal
