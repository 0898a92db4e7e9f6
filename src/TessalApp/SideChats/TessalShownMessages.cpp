#include "TessalApp/SideChats/TessalShownMessages.h"

#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace tessal {

void TessalShownMessages::messageChanged(const Uuid& conversationID, const Uuid& messageID, Change change) {
    if (with_.chats->isSelected(conversationID)) {
        switch (change) {
            case Change::text:
                with_.selectedMessages->contentChanged(messageID);
                break;
            case Change::firstText:
                with_.selectedMessages->firstContentArrived(messageID);
                break;
            // The log's roles with the next flush: the steps of one turn, and a first piece
            // that follows them, redraw the reply once.
            case Change::activity:
                with_.selectedMessages->activityChanged(messageID);
                break;
            case Change::whole:
                with_.selectedMessages->messageChanged(messageID);
                break;
        }
    }
    with_.windows->messageChanged(conversationID, messageID, change == Change::text);
}

}  // namespace tessal
