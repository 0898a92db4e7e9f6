// What the follow-up queue asks of the application model.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

bool AppModel::Hosts::canAcceptCompactionCommand() const {
    return app_.conversationsModel_->canAcceptCompactionCommand();
}

void AppModel::Hosts::sendQueued(const std::string& prompt) { app_.sending_->sendQueued(prompt); }

std::string AppModel::Hosts::draftPrompt() const { return app_.sending_->conversationDraftPrompt(); }

std::optional<std::string> AppModel::Hosts::promptLengthError(const std::string& prompt,
                                                              const std::string& fallback) const {
    return app_.sending_->conversationPromptLengthError(prompt, fallback);
}

TessalSkillContextRequest AppModel::Hosts::skillContextRequest(const std::string& prompt, ComposerMode mode) const {
    return TessalSkillContextLoader::request(prompt, mode, app_.workspaceState_->workspaceURL(),
                                             app_.workspaceState_->developmentWorkspace != nullptr, *app_.preferences_);
}

}  // namespace tessal
