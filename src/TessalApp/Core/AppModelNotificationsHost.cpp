// The application's side of the notification feed: forwards to the runs, the agent's
// requests and the activity panel.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::isLiveResponse(const TessalNotificationResponseID& id) const {
    return isResponseActivityLive(id.conversationID, id.responseID);
}

bool AppModel::ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const {
    return agentRequests_->ownsInteractiveWorkResponse(response);
}

std::optional<TessalNotificationResponseID> AppModel::notificationCommandOwner() const {
    return agentRequests_->notificationCommandOwner();
}

void AppModel::openActivityPanel(const Uuid& conversationID, const Uuid& messageID) {
    activity_->openActivity(conversationID, messageID, std::nullopt, std::nullopt);
}

bool AppModel::canOpenSideChatInMain(const Uuid& id) const { return conversationsModel_->canOpenSideChatInMain(id); }

}  // namespace tessal
