#pragma once

// Whether a development run's code changes have been verified: one record per run,
// held by the run loop and changed through one method per event (a write or changing
// edit, a build or test started or finished, a file operation that moved code, a
// resumed task with saved code, a completed stage). Some texts call `checkOutstanding`
// "verificationRequired", `unverifiedChanges` "stageChangedCode" and
// `verificationAttempts` "stageCheckAttempts"; they are these fields.

#include <cstdint>
#include <string_view>

#include "Development/FileOperations/TessalProjectFileOperationResult.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskState.h"

namespace tessal {

struct TessalDevelopmentVerificationState {
    static constexpr std::int64_t maximumVerificationAttempts = 3;

    // Advanced by every file change of the run.
    std::int64_t changeVersion = 0;
    // `changeVersion` at the latest passing build or test; 0 after a failing one.
    std::int64_t verifiedChangeVersion = 0;
    // A passing build or test is still owed.
    bool checkOutstanding = true;
    // The current stage changed code files; cleared only when a stage completes.
    bool unverifiedChanges = false;
    // Builds and tests started in the current stage.
    std::int64_t verificationAttempts = 0;
    // Every request carries the verification note while set.
    bool verificationReminderPending = false;

    // The start of a run on `task`: a checkpoint with source evidence (a saved code file,
    // or a completed file operation with a code path) starts with one unverified change.
    static TessalDevelopmentVerificationState opening(const TessalDevelopmentTaskState& task);
    static bool holdsSourceEvidence(const TessalDevelopmentTaskState& task);

    // A successful write, or an edit that changed the file at `path`.
    void recordFileChange(std::string_view path);
    // Whether another build or test may start; when it may, it is counted.
    bool beginCheck();
    // The result of a build or test. Answers whether it counts as progress (it passed
    // while a check was owed or the versions differed); that also ends the reminder.
    bool recordCheck(bool succeeded);
    // A performed move, rename or Trash; answers whether it touched code files.
    bool recordFileOperation(const TessalProjectFileOperationResult& result);
    // resume_task switched to `restored`: saved code in its file evidence is unverified;
    // without any, the run's own unverified changes stay as they are.
    void recordResume(const TessalDevelopmentTaskState& restored);
    // A plan update completed a stage: a fresh attempt count, no unverified stage changes.
    void recordCompletedStage();
    // The finish rule's reminder.
    void requestReminder() { verificationReminderPending = true; }

    // No check owed and the latest passing check saw the current version (the file
    // evidence still has to match, which the run progress answers).
    bool isVerified() const { return !checkOutstanding && verifiedChangeVersion == changeVersion; }

    bool operator==(const TessalDevelopmentVerificationState&) const = default;
};

}  // namespace tessal
