// What the integrations ask of the application model.

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

bool AppModel::Hosts::responseIsOnScreen(const TessalResponseIdentity& response) const {
    return app_.parts_->chats->selectedID() == response.conversationID &&
           app_.isResponseActivityLive(response.conversationID, response.messageID);
}

}  // namespace tessal
