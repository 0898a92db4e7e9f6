#pragma once

// What the notification feed needs of the rest of the application besides the chats, the
// quit and the agent's requests: whether a reply still runs, and going to a chat and its
// activity. The application model implements it.

#include <optional>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalNotificationResponseID.h"

namespace tessal {

class TessalNotificationsHost {
public:
    virtual ~TessalNotificationsHost() = default;

    virtual bool isImportingAttachments() const = 0;
    // Whether the reply's working activity belongs to a run that is still going.
    virtual bool isLiveResponse(const TessalNotificationResponseID& id) const = 0;

    // Going to a chat: whether the main window may show it now, selecting it with its
    // project, and the activity panel of one of its replies.
    virtual bool canOpenSideChatInMain(const Uuid& id) const = 0;
    virtual void selectChatWithProject(const Uuid& id) = 0;
    virtual void openActivityPanel(const Uuid& conversationID, const Uuid& messageID) = 0;
};

}  // namespace tessal
