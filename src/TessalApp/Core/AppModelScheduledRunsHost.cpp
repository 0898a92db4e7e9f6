// What the scheduled runs ask of the application model besides what the hand-off asks
// too (a new chat first in the list and its withdrawal).

#include "TessalApp/Core/AppModelHosts.h"

namespace tessal {

void AppModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                      const Uuid& messageID) {
    parts_->workspace->handleTrackedRunEvents(events, conversationID, messageID);
}

void AppModel::Hosts::registerSidebarChat(const Uuid& id) { app_.parts_->sidebar->registerSidebarChat(id); }

}  // namespace tessal
