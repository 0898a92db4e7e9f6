// Whether a message's reply is still being written, whichever feature writes it: the
// foreground or background run, a side chat, the handed-over computer work or a
// scheduled run. Every view of a transcript asks it.

#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Core/AppModelParts.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

bool AppModel::isResponseActivityLive(const Uuid& conversationID, const Uuid& messageID) const {
    const ChatMessage* found = nullptr;
    for (const auto& conversation : parts_->chats->items())
        if (conversation.id == conversationID) {
            for (const auto& message : conversation.messages)
                if (message.id == messageID) {
                    found = &message;
                    break;
                }
            break;
        }
    if (!found || !found->activity || found->activity->state() != ResponseActivity::State::working) return false;
    if (parts_->sideChats->isSideChatResponseLive(conversationID, messageID)) return true;
    if (const auto response = parts_->foregroundRun->response(conversationID);
        response && response->messageID == messageID)
        return true;
    if (parts_->computerWork->isComputerWorkActive() && parts_->computerWork->agentConversation &&
        parts_->computerWork->agentConversation->conversationID == conversationID &&
        parts_->computerWork->agentConversation->messageID == messageID)
        return true;
    // A scheduled run's chat works until the run ends.
    return isRunningScheduledTask() && parts_->scheduledTasks->activeRunConversationID() == conversationID;
}

}  // namespace tessal
