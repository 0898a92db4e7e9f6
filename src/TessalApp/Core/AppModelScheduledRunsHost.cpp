// What the scheduled runs ask of the application model besides what the hand-off asks
// too (a new chat first in the list and its withdrawal).

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                      const Uuid& messageID) {
    workspace_->handleTrackedRunEvents(events, conversationID, messageID);
}

void AppModel::Hosts::registerSidebarConversation(const Uuid& id) { app_.sidebar_->registerSidebarConversation(id); }

}  // namespace tessal
