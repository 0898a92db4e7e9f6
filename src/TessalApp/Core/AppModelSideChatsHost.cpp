// What the side chats ask of the application model, and its seams over them.

#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::canCreateSideChat(const Uuid& id) const { return sideChats_->canCreateSideChat(id); }

bool AppModel::isSideChatGenerating(const Uuid& id) const { return sideChats_->isSideChatGenerating(id); }

std::vector<TessalRunHandle> AppModel::stopSideChatsForShutdown() { return sideChats_->stopSideChatsForShutdown(); }

const std::optional<Uuid>& AppModel::sideChatsSelectedConversationID() const { return selectedConversationID_; }

void AppModel::sideChatsInsertConversation(const Conversation& conversation) {
    conversations_.insert(conversations_.begin(), conversation);
    dirtyConversations_.insert(conversation.id);
}

void AppModel::sideChatsWithdrawConversation(const Uuid& id) {
    std::erase_if(conversations_, [&id](const Conversation& conversation) { return conversation.id == id; });
    dirtyConversations_.erase(id);
    emit conversationsChanged();
}

std::optional<std::string> AppModel::sideChatsErrorMessage() const {
    return workspaceError() ? std::optional(workspaceError()->message) : std::nullopt;
}

void AppModel::sideChatsSetErrorMessage(const std::string& message) {
    setWorkspaceError(TessalWorkspaceError{message, false});
}

void AppModel::sideChatsConversationsChanged() { emit conversationsChanged(); }

void AppModel::sideChatsMessageChanged(const Uuid& conversationID, const Uuid& messageID) {
    tellMessageChanged(conversationID, messageID);
}

void AppModel::sideChatsSelectedContentChanged(const Uuid& messageID) { selectedMessages_->contentChanged(messageID); }

void AppModel::sideChatsSelectedLivenessChanged() { selectedMessages_->livenessChanged(); }

void AppModel::sideChatsInputChanged() { chatActions_->inputChanged(); }

std::optional<std::string> AppModel::sideChatsLinkedChatContext(std::string_view text,
                                                                const Uuid& excludingConversationID) const {
    return linkedChats_->referenceContext(text, excludingConversationID);
}

}  // namespace tessal
