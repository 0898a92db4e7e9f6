#pragma once

// What a scheduled run needs of the rest of the application besides the shared chats and
// quit state: a new chat first in the list and its withdrawal, the sidebar entry of that
// chat, the tracked-run events of its reply, and the project refresh after it. The application model implements it;
// every call is made on the main thread.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalScheduledRunsHost {
public:
    virtual ~TessalScheduledRunsHost() = default;

    // A new chat first in the list, and its withdrawal when it could not be saved.
    virtual void insertChat(const Conversation& chat) = 0;
    virtual void withdrawChat(const Uuid& id) = 0;
    virtual void registerSidebarChat(const Uuid& id) = 0;

    // The reply's tracked-run events.
    virtual void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                        const Uuid& messageID) = 0;

    // The open project, read again after a run.
    virtual void refreshProject() = 0;
};

}  // namespace tessal
