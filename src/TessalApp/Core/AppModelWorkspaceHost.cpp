#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::isScheduledTaskExecuting() const { return scheduledTasks_->execution().has_value(); }

}  // namespace tessal
