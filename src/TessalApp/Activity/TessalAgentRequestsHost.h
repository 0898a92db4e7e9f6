#pragma once

// What the agent's approvals and questions need of the rest of the application: the
// chats and the selection, whether Tessal quits or a scheduled run may ask, the history
// save and the status line.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalAgentRequestsHost {
public:
    // The scheduled run that may put approvals up (its id is the generation its agent's
    // hooks carry), with its output chat.
    struct ScheduledRun {
        Uuid id;
        std::optional<Uuid> conversationID;
    };

    virtual ~TessalAgentRequestsHost() = default;

    virtual bool isQuitting() const = 0;
    virtual std::optional<Uuid> selectedChatID() const = 0;
    virtual bool isRunningScheduledTask() const = 0;
    virtual std::optional<ScheduledRun> agentRequestsScheduledRun() const = 0;
    // A scheduled run's approval came up: the schedules' screen makes way for it.
    virtual void hideScheduledTasks() = 0;
    // The project an approval shows when its chat has no folder: a scheduled run's task
    // folder, else the open one.
    virtual std::optional<std::string> fallbackWorkspacePath() const = 0;

    virtual const std::vector<Conversation>& chats() const = 0;
    // The chat for writing (its next save copies it again), or null.
    virtual Conversation* conversation(const Uuid& id) = 0;
    // A message was added to the chat's transcript.
    virtual void conversationChanged(const Uuid& id) = 0;
    // True when saved; a failure is in the error line.
    virtual bool saveHistory() = 0;
    virtual void setStatusMessage(std::optional<TessalShownText> message) = 0;
};

}  // namespace tessal
