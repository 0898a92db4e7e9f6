// The application's side of the conversation windows: forwards to the side chats.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

std::optional<Uuid> AppModel::startSideChat(const Uuid& id) { return sideChats_->newSideChat(id); }

void AppModel::closeSideChatWindow(const Uuid& id) { sideChats_->closeSideChatWindow(id); }

}  // namespace tessal
