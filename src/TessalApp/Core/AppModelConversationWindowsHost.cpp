// The application's side of the conversation windows: forwards to the side chats.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

std::optional<Uuid> AppModel::Hosts::startSideChat(const Uuid& id) { return app_.parts_->sideChats->newSideChat(id); }

void AppModel::Hosts::closeSideChatWindow(const Uuid& id) { app_.parts_->sideChats->closeSideChatWindow(id); }

}  // namespace tessal
