// The application's side of the notification feed: forwards to the runs, the chats'
// gate and the activity panel; and whether a response may use the user's attention, the
// agent's requests' answer, which the hand-off and the linked chats ask.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::isLiveResponse(const TessalNotificationResponseID& id) const {
    return app_.isResponseActivityLive(id.conversationID, id.responseID);
}

bool AppModel::Hosts::ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const {
    return app_.parts_->agentRequests->ownsInteractiveWorkResponse(response);
}

void AppModel::Hosts::openActivityPanel(const Uuid& conversationID, const Uuid& messageID) {
    app_.parts_->activity->openActivity(conversationID, messageID, std::nullopt, std::nullopt);
}

bool AppModel::Hosts::canOpenSideChatInMain(const Uuid& id) const {
    return app_.parts_->conversationsModel->canOpenSideChatInMain(id);
}

}  // namespace tessal
