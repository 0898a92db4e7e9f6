#pragma once

// What the chats, the hand-off and the sidebar ask of the scheduler: which task runs and
// which chat its current run writes into. The scheduler (`TessalScheduledTasksModel`)
// implements it; features below it in the folder order take this instead of the model.

#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

class TessalScheduledTaskActivity {
public:
    virtual std::optional<Uuid> activeTaskID() const = 0;
    // The chat the running task's current run writes into, if a task runs.
    virtual std::optional<Uuid> activeRunConversationID() const = 0;

protected:
    ~TessalScheduledTaskActivity() = default;
};

}  // namespace tessal
