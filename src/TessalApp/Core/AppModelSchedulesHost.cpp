// The application's side of the schedules' operations: the selected chat's mode and
// project, and the context a new task takes.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::isModeCompatibleWithSelectedChat(ComposerMode mode) const {
    return conversationsModel_->isConversationModeCompatible(mode);
}

TessalScheduledTaskContext AppModel::newTaskContext() const { return scheduledRuns_->newTaskContext(); }

}  // namespace tessal
