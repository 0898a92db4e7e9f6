#pragma once

// What the agent's desktop tools and computer work need of the rest of the application
// besides the chats, the quit and the status line: whether a scheduled task runs, the
// reply the work is mirrored into and the end of its generation, and the follow-up queue.
// The application model implements it; every call is made on the main thread.

#include <optional>
#include <string>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalComputerWorkHost {
public:
    virtual ~TessalComputerWorkHost() = default;

    virtual bool isRunningScheduledTask() const = 0;

    // One message's look changed: the selected chat's rows and any window showing it.
    virtual void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) = 0;
    // The reply: its text, an activity line, and the end of its generation.
    virtual void updateMessage(const Uuid& conversationID, const Uuid& messageID, const std::string& content) = 0;
    virtual void recordActivity(const std::string& title, const std::optional<std::string>& detail,
                                const Uuid& conversationID, const Uuid& messageID) = 0;
    virtual void finishGeneration(const Uuid& generationID, ResponseActivity::State state,
                                  const std::optional<std::string>& detail) = 0;
    // The follow-up queue's run ended; `automaticallyContinue` lets the next message go.
    virtual void finishQueuedMessageRun(bool automaticallyContinue) = 0;
};

}  // namespace tessal
