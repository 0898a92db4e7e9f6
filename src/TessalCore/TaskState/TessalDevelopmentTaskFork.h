#pragma once

// Carries a chat's development task into a new chat that continues it: verifies the old
// chat's task history, builds the copy for the new chat, writes it without ever
// replacing a checkpoint that is already there, and takes it back when setting up the
// new chat fails. Runs on the caller's thread and takes no lock.

#include <optional>

#include "TessalCore/TaskState/TessalDevelopmentSessionContext.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"

namespace tessal {

class DevelopmentWorkspace;

struct TessalDevelopmentTaskFork {
    TessalDevelopmentTaskState state;
    TessalDevelopmentTaskStore store;

    // Nothing when the source history yields no task; writes nothing.
    static std::optional<TessalDevelopmentTaskFork> prepare(const DevelopmentWorkspace& workspace,
                                                            const TessalDevelopmentSessionContext& source,
                                                            const TessalDevelopmentSessionContext& destination);
    void save() const;
    // Deletes the checkpoint only while it still holds exactly `state`.
    void removeCreatedCheckpoint() const;
};

}  // namespace tessal
