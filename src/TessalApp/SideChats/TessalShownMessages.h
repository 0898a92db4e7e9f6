#pragma once

// The views that show a chat's messages: the selected chat's rows and any window open
// on the chat, each told of a message's change the way it redraws.

#include "TessalApp/Basics/TessalMessageViews.h"

namespace tessal {

class TessalChatList;
class TessalConversationMessagesModel;
class TessalConversationWindowsModel;

class TessalShownMessages final : public TessalMessageViews {
public:
    struct Collaborators {
        TessalChatList* chats = nullptr;
        TessalConversationMessagesModel* selectedMessages = nullptr;
        TessalConversationWindowsModel* windows = nullptr;
    };

    explicit TessalShownMessages(Collaborators collaborators) : with_(collaborators) {}

    void messageChanged(const Uuid& conversationID, const Uuid& messageID, Change change) override;

private:
    Collaborators with_;
};

}  // namespace tessal
