// What the follow-up queue asks of the application model.

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::queueSelectedConversationID() const { return selectedConversationID_; }

void AppModel::queueStateChanged() { bumpRevision(); }

bool AppModel::queueCanAcceptCompactionCommand() const { return conversationsModel_->canAcceptCompactionCommand(); }

bool AppModel::queueCanAcceptConversationMessage(ComposerMode mode) const {
    return conversationsModel_->canAcceptConversationMessage(mode);
}

void AppModel::queueSend(const std::string& prompt) { sending_->sendQueued(prompt); }

void AppModel::queueStopGeneration() { sending_->stopGeneration(); }

std::string AppModel::queueDraftPrompt() const { return sending_->conversationDraftPrompt(); }

std::optional<std::string> AppModel::queuePromptLengthError(const std::string& prompt,
                                                            const std::string& fallback) const {
    return sending_->conversationPromptLengthError(prompt, fallback);
}

std::optional<std::string> AppModel::queueLinkedChatContext(std::string_view text,
                                                            const Uuid& excludingConversationID) const {
    return linkedChats_->referenceContext(text, excludingConversationID);
}

TessalSkillContextRequest AppModel::queueSkillContextRequest(const std::string& prompt, ComposerMode mode) const {
    return TessalSkillContextLoader::request(prompt, mode, workspaceState_->workspaceURL(),
                                             workspaceState_->developmentWorkspace != nullptr, *preferences_);
}

TessalQueueHost::SkillContextLoader AppModel::queueSkillContextLoader() const { return skillContextLoader; }

void AppModel::queueSkillsInstalled() { emit skillsInstalled(); }

}  // namespace tessal
