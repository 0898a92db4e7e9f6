#include "TessalApp/Core/AppModel.h"

namespace tessal {

const std::optional<Uuid>& AppModel::panelSelectedConversationID() const { return selectedConversationID_; }

bool AppModel::canOpenPanelSideChat(const Uuid& conversationID) const { return canCreateSideChat(conversationID); }

}  // namespace tessal
