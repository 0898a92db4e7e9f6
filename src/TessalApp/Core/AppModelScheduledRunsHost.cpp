// What the scheduled runs ask of the application model besides what the hand-off asks
// too (a new chat first in the list): a chat's withdrawal.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

void AppModel::withdrawChat(const Uuid& id) {
    std::erase_if(conversations_, [&id](const Conversation& entry) { return entry.id == id; });
    emit conversationsChanged();
}

void AppModel::handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                      const Uuid& messageID) {
    workspace_->handleTrackedRunEvents(events, conversationID, messageID);
}

void AppModel::registerSidebarConversation(const Uuid& id) { sidebar_->registerSidebarConversation(id); }

}  // namespace tessal
