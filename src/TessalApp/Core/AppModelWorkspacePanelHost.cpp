#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

const std::optional<Uuid>& AppModel::Hosts::panelSelectedConversationID() const { return app_.selectedConversationID_; }

bool AppModel::Hosts::canOpenPanelSideChat(const Uuid& conversationID) const {
    return app_.canCreateSideChat(conversationID);
}

}  // namespace tessal
