// The application's side of the conversation windows: forwards to the side chats.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

std::optional<Uuid> AppModel::Hosts::startSideChat(const Uuid& id) { return app_.sideChats_->newSideChat(id); }

void AppModel::Hosts::closeSideChatWindow(const Uuid& id) { app_.sideChats_->closeSideChatWindow(id); }

}  // namespace tessal
