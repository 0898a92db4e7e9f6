#pragma once

// What the conversation windows need of the rest of the application: whether a reply
// still runs, the side-chat gate, and the side chats' and the selection's operations.
// The application model implements it.

#include <optional>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalNotificationResponseID.h"

namespace tessal {

class TessalConversationWindowsHost {
public:
    virtual ~TessalConversationWindowsHost() = default;

    // Whether the reply's working activity belongs to a run that is still going.
    virtual bool isLiveResponse(const TessalNotificationResponseID& id) const = 0;
    virtual bool canOpenSideChatFrom(const Uuid& id) const = 0;
    virtual void selectChatWithProject(const Uuid& id) = 0;
    // The side chats' operations: a new one from chat `id` (none when refused, the reason
    // in the error line), and the end of a window's side chat.
    virtual std::optional<Uuid> startSideChat(const Uuid& id) = 0;
    virtual void closeSideChatWindow(const Uuid& id) = 0;
};

}  // namespace tessal
