// What the follow-up queue asks of the application model.

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::queueSelectedConversationID() const { return selectedConversationID_; }

const Conversation* AppModel::queueSelectedConversation() const { return selectedConversation(); }

Conversation* AppModel::queueConversation(const Uuid& id) { return conversation(id); }

void AppModel::queueConversationChanged(const Uuid& id) { conversationChanged(id); }

void AppModel::queueStateChanged() { bumpRevision(); }

void AppModel::queueRequestHistorySave() { requestHistorySave(); }

bool AppModel::queueSaveHistory() { return saveHistory(); }

bool AppModel::queueScheduledTaskExecuting() const { return scheduledTasks_->execution().has_value(); }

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

void AppModel::queueForceConversationNextSend(bool force) { forceConversationNextSend_ = force; }

void AppModel::queueSetErrorMessage(std::optional<std::string> message) { setErrorMessage(std::move(message)); }

void AppModel::queueSetStatusMessage(std::optional<std::string> message) { setStatusMessage(std::move(message)); }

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
