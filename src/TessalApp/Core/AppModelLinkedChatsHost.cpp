// What the linked chats ask of the application model.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::linkedChatsSelectedConversationID() const { return selectedConversationID_; }

}  // namespace tessal
