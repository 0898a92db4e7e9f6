#pragma once

// What the conversation's side of voice needs of the rest of the application: whether a
// mode fits the selected chat, what else runs or ends, the selected chat's queue, the
// send pipeline's gate, its send and stop, and the error line.

#include <string>

#include "TessalApp/Core/ComposerMode.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalVoiceTurnsHost {
public:
    virtual ~TessalVoiceTurnsHost() = default;
    virtual bool voiceModeCompatible(ComposerMode mode) const = 0;
    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    // A scheduled task has the main window (its run starts or goes on).
    virtual bool voiceScheduledTaskActive() const = 0;
    virtual const Conversation* selectedConversation() const = 0;
    virtual bool voiceCanAcceptConversationMessage(ComposerMode mode) const = 0;
    // Sends the composer's draft as typed.
    virtual void voiceSend() = 0;
    virtual void voiceStopGeneration() = 0;
    // The error line under the composer, empty when none.
    virtual std::string voiceErrorLine() const = 0;
};

}  // namespace tessal
