#pragma once

// What the conversation's side of voice needs of the rest of the application: whether a
// mode fits the selected chat, what else runs or ends, the selected chat's queue, the
// send pipeline's gate, its send and stop, and the error line.

#include <string>

#include "TessalApp/Basics/ComposerMode.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalVoiceTurnsHost {
public:
    virtual ~TessalVoiceTurnsHost() = default;
    virtual bool isConversationModeCompatible(ComposerMode mode) const = 0;
    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    // A scheduled task has the main window (its run starts or goes on).
    virtual bool voiceScheduledTaskActive() const = 0;
    virtual const Conversation* selectedConversation() const = 0;
    virtual bool canAcceptConversationMessage(ComposerMode mode) const = 0;
    // Sends the composer's draft as typed.
    virtual void send() = 0;
    virtual void stopGeneration() = 0;
    // The error line under the composer, empty when none.
    virtual std::string voiceErrorLine() const = 0;
};

}  // namespace tessal
