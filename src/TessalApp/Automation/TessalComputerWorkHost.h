#pragma once

// What the agent's desktop tools and computer work need of the rest of the application:
// whether it quits or a scheduled task runs, the chats and the reply the work is mirrored
// into, the end of the reply's generation, the status line, the history saves and the
// follow-up queue. The application model implements it; every call is made on the main
// thread.

#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalComputerWorkHost {
public:
    virtual ~TessalComputerWorkHost() = default;

    virtual bool isQuitting() const = 0;
    virtual bool isRunningScheduledTask() const = 0;

    // The chats, for writing (the next save copies them again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    virtual ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void conversationChanged(const Uuid& conversationID) = 0;
    // One message's look changed: the selected chat's rows and any window showing it.
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void requestHistorySave() = 0;

    // The reply: its text, an activity line, and the end of its generation.
    virtual void updateMessage(const Uuid& conversationID, const Uuid& messageID, const std::string& content) = 0;
    virtual void recordActivity(const std::string& title, const std::optional<std::string>& detail,
                                const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                  const std::optional<std::string>& detail) = 0;
    virtual void setStatusMessage(std::optional<TessalShownText> message) = 0;
    // The follow-up queue's run ended; `automaticallyContinue` lets the next message go.
    virtual void finishQueuedMessageRun(bool automaticallyContinue) = 0;
};

}  // namespace tessal
