#pragma once

// What the agent's approvals and questions need of the rest of the application besides
// the chats, the quit and the status line: whether a scheduled run may ask, and the
// project an approval shows.

#include <optional>
#include <string>

#include "Platform/Uuid.h"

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

    virtual std::optional<ScheduledRun> reviewableScheduledRun() const = 0;
    // A scheduled run's approval came up: the schedules' screen makes way for it.
    virtual void hideScheduledTasks() = 0;
    // The project an approval shows when its chat has no folder: a scheduled run's task
    // folder, else the open one.
    virtual std::optional<std::string> fallbackWorkspacePath() const = 0;
};

}  // namespace tessal
