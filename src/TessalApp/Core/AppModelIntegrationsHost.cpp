// What the integrations ask of the application model.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

bool AppModel::integrationsResponseIsOnScreen(const TessalResponseIdentity& response) const {
    return selectedConversationID_ == response.conversationID &&
           isResponseActivityLive(response.conversationID, response.messageID);
}

}  // namespace tessal
