#pragma once

// What scheduling a chat and the scheduled tasks' views need of the rest of the
// application besides the shared chats: choosing a chat, and the gates of other features.
// The application model implements it.

#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"

namespace tessal {

class TessalSchedulesHost {
public:
    virtual ~TessalSchedulesHost() = default;

    virtual void selectChatWithProject(const Uuid& id) = 0;

    // The gates of the other features.
    virtual bool canLeaveForegroundChat() const = 0;
    virtual bool isSideChatAnswering(const Uuid& id) const = 0;
    virtual bool isChatActiveInSidebar(const Uuid& id) const = 0;
    virtual bool isChatModeCompatible(ComposerMode mode) const = 0;
    // Whether the open project is the one the selected chat is bound to.
    virtual bool selectedProjectBindingMatches() const = 0;
};

}  // namespace tessal
