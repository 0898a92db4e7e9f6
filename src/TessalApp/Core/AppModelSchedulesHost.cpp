// The application's side of the schedules' operations: the selected chat's mode and
// project, and the context a new task takes.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

TessalScheduledTaskContext AppModel::Hosts::newTaskContext() const { return app_.scheduledRuns_->newTaskContext(); }

}  // namespace tessal
