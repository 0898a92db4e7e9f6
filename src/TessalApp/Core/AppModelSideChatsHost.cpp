// What the side chats ask of the application model, and its seams over them.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::canCreateSideChat(const Uuid& id) const { return parts_->sideChats->canCreateSideChat(id); }

bool AppModel::isSideChatGenerating(const Uuid& id) const { return parts_->sideChats->isSideChatGenerating(id); }

std::vector<TessalRunHandle> AppModel::stopSideChatsForShutdown() {
    return parts_->sideChats->stopSideChatsForShutdown();
}

void AppModel::Hosts::insertChatBeforeSave(const Conversation& chat) {
    app_.insertChat(chat, ChatAnnouncement::afterSave);
}

}  // namespace tessal
