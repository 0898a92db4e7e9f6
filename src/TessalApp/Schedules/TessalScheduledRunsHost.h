#pragma once

// What a scheduled run needs of the rest of the application: the chats it writes its
// answer into, the history saves, the sidebar entry of its new chat, the activity lines
// and events of its reply, and the project refresh after it. The application model
// implements it; every call is made on the main thread.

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

    virtual bool isQuitting() const = 0;

    // The chats, for writing (the next save copies them again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    virtual ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) = 0;
    // A new chat first in the list, and its withdrawal when it could not be saved.
    virtual void insertChat(const Conversation& chat) = 0;
    virtual void withdrawChat(const Uuid& id) = 0;
    virtual void conversationChanged(const Uuid& conversationID) = 0;
    // One message's look changed: the selected chat's rows and any window showing it.
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    // True when saved; a failure is in the error line.
    virtual bool saveHistory() = 0;
    virtual void registerSidebarConversation(const Uuid& id) = 0;

    // The reply's activity.
    virtual void recordActivity(const std::string& title, const std::optional<std::string>& detail,
                                const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                        const Uuid& messageID) = 0;

    // The open project, read again after a run.
    virtual void refreshProject() = 0;
};

}  // namespace tessal
