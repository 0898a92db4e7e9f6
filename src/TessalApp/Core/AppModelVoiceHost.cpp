// What the conversation's side of voice asks of the application model.

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::voiceModeCompatible(ComposerMode mode) const {
    return conversationsModel_->isConversationModeCompatible(mode);
}

bool AppModel::voiceScheduledTaskActive() const { return scheduledTasks_->activeTaskID().has_value(); }

bool AppModel::voiceCanAcceptConversationMessage(ComposerMode mode) const {
    return conversationsModel_->canAcceptConversationMessage(mode);
}

void AppModel::voiceSend() { sending_->send(); }

void AppModel::voiceStopGeneration() { sending_->stopGeneration(); }

std::string AppModel::voiceErrorLine() const { return workspaceErrorMessage().toStdString(); }

}  // namespace tessal
