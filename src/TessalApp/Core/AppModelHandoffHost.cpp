// The application's side of the hand-off: the chats list's insertions and removals, the
// chat actions' and the agent requests' gates, and the send pipeline's diversion of a
// hand-off request.

#include <algorithm>

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::Hosts::insertChat(const Conversation& chat) { app_.insertChat(chat, ChatAnnouncement::now); }

void AppModel::Hosts::withdrawChat(const Uuid& id) { app_.withdrawChat(id); }

std::optional<TessalChatActionAvailability> AppModel::Hosts::chatActionAvailability(const Uuid& id) const {
    return app_.parts_->chatActions->availability(id);
}

std::vector<const Conversation*> AppModel::Hosts::allSidebarProjectChats(const std::string& path) const {
    return app_.parts_->sidebar->allSidebarProjectChats(path);
}

bool AppModel::routeChatHandoffIfRequested() { return parts_->chatHandoff->routeChatHandoffIfRequested(); }

bool AppModel::Hosts::canMoveChatToProject() const { return app_.parts_->conversationsModel->canMoveChatToProject(); }

}  // namespace tessal
