// The application's side of the hand-off: the chats list's insertions and removals, the
// chat actions' and the agent requests' gates, and the send pipeline's diversion of a
// hand-off request.

#include <algorithm>

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::insertChat(const Conversation& chat) {
    conversations_.insert(conversations_.begin(), chat);
    emit conversationsChanged();
}

void AppModel::removeChat(const Uuid& id) {
    std::erase_if(conversations_, [&id](const Conversation& conversation) { return conversation.id == id; });
    emit conversationsChanged();
    bumpRevision();
}

std::optional<TessalChatActionAvailability> AppModel::chatActionAvailability(const Uuid& id) const {
    return chatActions_->availability(id);
}

std::vector<const Conversation*> AppModel::sidebarProjectConversations(const std::string& path) const {
    return sidebar_->sidebarProjectConversations(path);
}

bool AppModel::canSend() const { return conversationsModel_->canSend(); }

bool AppModel::routeChatHandoffIfRequested() { return chatHandoff_->routeChatHandoffIfRequested(); }

bool AppModel::canMoveConversationToProject() const { return conversationsModel_->canMoveConversationToProject(); }

}  // namespace tessal
