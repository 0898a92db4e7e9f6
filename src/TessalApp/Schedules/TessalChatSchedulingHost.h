#pragma once

// What scheduling a chat and the scheduled tasks' views need of the rest of the
// application: the chats and the selection, the gates of other features, the context a
// new task takes from the composer and the open project. The application model
// implements it.

#include <optional>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal {

class TessalChatSchedulingHost {
public:
    virtual ~TessalChatSchedulingHost() = default;

    virtual const std::vector<Conversation>& chats() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual void selectChatWithProject(const Uuid& id) = 0;

    // The gates of the other features.
    virtual bool canLeaveForegroundChat() const = 0;
    virtual bool isSideChatAnswering(const Uuid& id) const = 0;
    virtual bool isChatActiveInSidebar(const Uuid& id) const = 0;
    virtual bool isImportingAttachments() const = 0;
    virtual bool isConversationModeCompatible(ComposerMode mode) const = 0;
    // Whether the open project is the one the selected chat is bound to.
    virtual bool selectedProjectBindingMatches() const = 0;
    // What a new task takes from the composer and the open project.
    virtual TessalScheduledTaskContext newTaskContext() const = 0;
};

}  // namespace tessal
