// What the send pipeline asks of the application model.

#include "TessalApp/Conversations/TessalConversationMessagesModel.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"

namespace tessal {

void AppModel::keepChosenComposerMode() { newChatHeldInChat_ = false; }

void AppModel::suggestedQuestionsChanged() { bumpRevision(); }

void AppModel::tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) {
    if (selectedConversationID_ == conversationID) selectedMessages_->messageChanged(messageID);
    conversationWindows_->messageChanged(conversationID, messageID, false);
}

}  // namespace tessal
