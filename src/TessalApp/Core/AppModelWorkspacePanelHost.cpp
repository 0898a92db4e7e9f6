#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::isPanelQuitting() const { return isShuttingDown_; }

const std::optional<Uuid>& AppModel::panelSelectedConversationID() const { return selectedConversationID_; }

bool AppModel::canOpenPanelSideChat(const Uuid& conversationID) const { return canCreateSideChat(conversationID); }

}  // namespace tessal
