#pragma once

// What the conversation's side of voice needs of the rest of the application: whether a
// mode fits the selected chat, whether a scheduled run holds the window, the send
// pipeline's gate, its send and its stop. The chats, the quit and the error line are
// shared objects it takes as collaborators instead.

#include "TessalApp/Basics/ComposerMode.h"

namespace tessal {

class TessalVoiceTurnsHost {
public:
    virtual ~TessalVoiceTurnsHost() = default;
    virtual bool isChatModeCompatible(ComposerMode mode) const = 0;
    virtual bool canAcceptChatMessage(ComposerMode mode) const = 0;
    // Sends the composer's draft as typed.
    virtual void send() = 0;
    virtual void stopGeneration() = 0;
};

}  // namespace tessal
