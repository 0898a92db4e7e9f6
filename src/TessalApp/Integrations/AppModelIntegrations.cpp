// The application model's side of the integrations: when the review may be shown.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::canPresentMCPReview() const {
    if (isShuttingDown_ || !mcpConnections_) return false;
    const auto& review = mcpConnections_->pendingReview();
    if (!review) return false;
    // A review of the plug-ins screen has no response behind it.
    if (!review->owner) return true;
    const auto& owner = *review->owner;
    return selectedConversationID_ == owner.conversationID &&
           isResponseActivityLive(owner.conversationID, owner.messageID);
}

}  // namespace tessal
