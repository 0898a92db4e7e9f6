#include "TessalCore/TaskState/TessalDevelopmentVerificationState.h"

#include "TessalCore/TaskState/TessalDevelopmentVerification.h"

namespace tessal {
namespace {

bool hasSavedCode(const TessalDevelopmentTaskState& task) {
    for (const auto& file : task.progress.fileEvidence.files) {
        if (file.status == TessalDevelopmentFileStatus::saved &&
            TessalDevelopmentVerification::requiresVerification(file.path)) {
            return true;
        }
    }
    return false;
}

bool touchesCode(const TessalProjectFileOperationImpact& impact) {
    if (TessalDevelopmentVerification::requiresVerification(impact.paths.sourcePath)) return true;
    if (impact.paths.destinationPath &&
        TessalDevelopmentVerification::requiresVerification(*impact.paths.destinationPath)) {
        return true;
    }
    for (const auto& path : impact.affectedFilePaths) {
        if (TessalDevelopmentVerification::requiresVerification(path)) return true;
    }
    return false;
}

}  // namespace

bool TessalDevelopmentVerificationState::holdsSourceEvidence(const TessalDevelopmentTaskState& task) {
    if (hasSavedCode(task)) return true;
    for (const auto& operation : task.progress.fileEvidence.operations) {
        if (const auto* complete = std::get_if<TessalProjectFileOperationImpact>(&operation.impact.value)) {
            if (touchesCode(*complete)) return true;
        }
    }
    return false;
}

TessalDevelopmentVerificationState TessalDevelopmentVerificationState::opening(const TessalDevelopmentTaskState& task) {
    TessalDevelopmentVerificationState state;
    const bool source = holdsSourceEvidence(task);
    state.changeVersion = source ? 1 : 0;
    state.unverifiedChanges = source;
    return state;
}

void TessalDevelopmentVerificationState::recordFileChange(std::string_view path) {
    ++changeVersion;
    if (TessalDevelopmentVerification::requiresVerification(path)) unverifiedChanges = true;
}

bool TessalDevelopmentVerificationState::beginCheck() {
    if (verificationAttempts >= maximumVerificationAttempts) return false;
    ++verificationAttempts;
    return true;
}

bool TessalDevelopmentVerificationState::recordCheck(bool succeeded) {
    const bool progress = succeeded && (checkOutstanding || changeVersion != verifiedChangeVersion);
    if (progress) verificationReminderPending = false;
    verifiedChangeVersion = succeeded ? changeVersion : 0;
    checkOutstanding = !succeeded;
    return progress;
}

bool TessalDevelopmentVerificationState::recordFileOperation(const TessalProjectFileOperationResult& result) {
    bool code = false;
    for (const auto& path : result.impact.affectedFilePaths) {
        if (TessalDevelopmentVerification::requiresVerification(path)) code = true;
    }
    if (!code) return false;
    ++changeVersion;
    verifiedChangeVersion = 0;
    checkOutstanding = true;
    unverifiedChanges = true;
    return true;
}

void TessalDevelopmentVerificationState::recordResume(const TessalDevelopmentTaskState& restored) {
    // Without saved code the restored task adds nothing to verify, but code this run
    // already edited stays unverified.
    if (!hasSavedCode(restored)) return;
    ++changeVersion;
    verifiedChangeVersion = 0;
    unverifiedChanges = true;
    checkOutstanding = true;
}

void TessalDevelopmentVerificationState::recordCompletedStage() {
    verificationAttempts = 0;
    unverifiedChanges = false;
}

}  // namespace tessal
