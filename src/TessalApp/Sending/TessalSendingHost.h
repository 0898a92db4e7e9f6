#pragma once

// What the send pipeline needs of the rest of the application: the chats, whether it
// quits or a scheduled task runs, and the selected chat's mode rules.

#include <optional>
#include <vector>

#include "TessalApp/Core/ComposerMode.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalSendingHost {
public:
    virtual ~TessalSendingHost() = default;

    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    virtual const std::vector<Conversation>& chats() const = 0;

    // The selected chat: whether its mode is fixed, and which modes it may run in now.
    virtual bool isConversationModeLocked() const = 0;
    virtual bool isConversationModeCompatible(ComposerMode mode) const = 0;
    virtual bool canRunInSelectedConversation(ComposerMode mode) const = 0;
    // The user chose a mode: a new chat held in Chat for background work keeps it.
    virtual void keepChosenComposerMode() = 0;
};

}  // namespace tessal
