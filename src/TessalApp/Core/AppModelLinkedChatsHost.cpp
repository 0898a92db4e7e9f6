// What the linked chats ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

const std::optional<Uuid>& AppModel::Hosts::linkedChatsSelectedConversationID() const {
    return app_.selectedConversationID_;
}

}  // namespace tessal
