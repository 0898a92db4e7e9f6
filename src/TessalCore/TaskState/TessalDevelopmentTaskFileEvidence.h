#pragma once

// A task's file records with the file operations that moved them: intents change only
// by the allowed transitions, completed operations are kept in the order they
// happened, and every file record follows the moves and Trash operations made after it.

#include <vector>

#include "TessalCore/TaskState/TessalDevelopmentFileOperationRecords.h"
#include "TessalCore/TaskState/TessalDevelopmentFileProgress.h"

namespace tessal {

struct TessalDevelopmentTaskFileEvidence {
    std::vector<TessalDevelopmentFileProgress> files;
    std::vector<TessalDevelopmentFileOperationEvidence> operations;
    std::vector<TessalDevelopmentFileOperationIntent> intents;

    // Each throws TessalDevelopmentTaskStateError and then leaves the evidence as it was.
    // Adds the intent, or updates the one with its id when identity and paths agree and
    // the disposition may move that way.
    void recordIntent(const TessalDevelopmentFileOperationIntent& intent);
    // Adds a completed operation (an identical one again changes nothing), then reconciles.
    void record(const TessalDevelopmentFileOperationEvidence& evidence);
    // Orders the operations by time and carries the file records through each of them.
    void reconcile();

    bool operator==(const TessalDevelopmentTaskFileEvidence& other) const;
};

}  // namespace tessal
