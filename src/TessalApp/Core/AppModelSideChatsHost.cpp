// What the side chats ask of the application model, and its seams over them.

#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::canCreateSideChat(const Uuid& id) const { return sideChats_->canCreateSideChat(id); }

bool AppModel::isSideChatGenerating(const Uuid& id) const { return sideChats_->isSideChatGenerating(id); }

std::vector<TessalRunHandle> AppModel::stopSideChatsForShutdown() { return sideChats_->stopSideChatsForShutdown(); }

void AppModel::Hosts::sideChatsInsertConversation(const Conversation& conversation) {
    app_.insertChat(conversation, ChatAnnouncement::afterSave);
}

void AppModel::Hosts::sideChatsWithdrawConversation(const Uuid& id) { app_.withdrawChat(id); }

std::optional<std::string> AppModel::Hosts::sideChatsErrorMessage() const {
    return app_.workspaceError() ? std::optional(app_.workspaceError()->message) : std::nullopt;
}

void AppModel::Hosts::sideChatsSetErrorMessage(const std::string& message) {
    app_.setWorkspaceError(TessalWorkspaceError{message, false});
}

void AppModel::Hosts::selectedContentChanged(const Uuid& messageID) {
    app_.selectedMessages_->contentChanged(messageID);
}

void AppModel::Hosts::selectedLivenessChanged() { app_.selectedMessages_->livenessChanged(); }

void AppModel::Hosts::sideChatsInputChanged() { app_.chatActions_->inputChanged(); }

}  // namespace tessal
