// What the conversation's side of voice asks of the application model.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::Hosts::voiceModeCompatible(ComposerMode mode) const {
    return app_.conversationsModel_->isConversationModeCompatible(mode);
}

bool AppModel::Hosts::voiceScheduledTaskActive() const { return app_.scheduledTasks_->activeTaskID().has_value(); }

bool AppModel::Hosts::voiceCanAcceptConversationMessage(ComposerMode mode) const {
    return app_.conversationsModel_->canAcceptConversationMessage(mode);
}

void AppModel::Hosts::voiceSend() { app_.sending_->send(); }

void AppModel::Hosts::voiceStopGeneration() { app_.sending_->stopGeneration(); }

std::string AppModel::Hosts::voiceErrorLine() const { return app_.workspaceErrorMessage().toStdString(); }

}  // namespace tessal
