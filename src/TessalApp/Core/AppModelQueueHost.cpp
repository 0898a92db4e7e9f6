// What the follow-up queue asks of the application model.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::Hosts::queueSelectedConversationID() const { return app_.selectedConversationID_; }

void AppModel::Hosts::queueStateChanged() { app_.bumpRevision(); }

bool AppModel::Hosts::queueCanAcceptCompactionCommand() const {
    return app_.conversationsModel_->canAcceptCompactionCommand();
}

bool AppModel::Hosts::queueCanAcceptConversationMessage(ComposerMode mode) const {
    return app_.conversationsModel_->canAcceptConversationMessage(mode);
}

void AppModel::Hosts::queueSend(const std::string& prompt) { app_.sending_->sendQueued(prompt); }

void AppModel::Hosts::queueStopGeneration() { app_.sending_->stopGeneration(); }

std::string AppModel::Hosts::queueDraftPrompt() const { return app_.sending_->conversationDraftPrompt(); }

std::optional<std::string> AppModel::Hosts::queuePromptLengthError(const std::string& prompt,
                                                                   const std::string& fallback) const {
    return app_.sending_->conversationPromptLengthError(prompt, fallback);
}

std::optional<std::string> AppModel::Hosts::queueLinkedChatContext(std::string_view text,
                                                                   const Uuid& excludingConversationID) const {
    return app_.linkedChats_->referenceContext(text, excludingConversationID);
}

TessalSkillContextRequest AppModel::Hosts::queueSkillContextRequest(const std::string& prompt,
                                                                    ComposerMode mode) const {
    return TessalSkillContextLoader::request(prompt, mode, app_.workspaceState_->workspaceURL(),
                                             app_.workspaceState_->developmentWorkspace != nullptr, *app_.preferences_);
}

TessalQueueHost::SkillContextLoader AppModel::Hosts::queueSkillContextLoader() const { return app_.skillContextLoader; }

void AppModel::Hosts::queueSkillsInstalled() { emit app_.skillsInstalled(); }

}  // namespace tessal
