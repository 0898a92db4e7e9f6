/*
 * Builds a copy of one chat's task under another chat's identity and returns it together with the
 * destination's store, so that writing or removing it later needs only the returned value. The
 * source history is verified first, then the destination is checked for a checkpoint, and only
 * then are state, guidance and lifecycle put together.
 */
#include "TessalCore/TaskState/TessalDevelopmentTaskFork.h"

#include <algorithm>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Task.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

constexpr const char* kExisting = "The new chat already has a task checkpoint; it was preserved.";

// Each chat has its own store directory, named by its conversation id.
TessalDevelopmentTaskStore storeOf(const DevelopmentWorkspace& workspace, const Uuid& conversationID) {
    return TessalDevelopmentTaskStore(workspace.taskStateDirectoryURL() / conversationID.text(),
                                      workspace.rootURL().string());
}

}  // namespace

std::optional<TessalDevelopmentTaskFork> TessalDevelopmentTaskFork::prepare(
    const DevelopmentWorkspace& workspace, const TessalDevelopmentSessionContext& source,
    const TessalDevelopmentSessionContext& destination) {
    task::checkCancellation();
    if (source.conversationID == destination.conversationID || !source.continuation) {
        throw DevelopmentAgentError::invalidTool("Choose a different chat and verified task history for the fork.");
    }
    auto verified = storeOf(workspace, source.conversationID).verifiedTask(*source.continuation, false);
    if (!verified) return std::nullopt;
    auto destinationStore = storeOf(workspace, destination.conversationID);
    // Refuses early, before the copy is built; save() goes through saveNew with the same message,
    // since a checkpoint may appear between the two calls.
    if (destinationStore.load(destination.responseID)) throw DevelopmentAgentError::invalidTool(kExisting);
    // The id is the new response's, but goal and start time stay those of the original task.
    TessalDevelopmentTaskIdentity identity{destination.responseID, workspace.rootURL().string(),
                                           verified->identity.originalGoal, verified->identity.startedAt};
    auto forked = TessalDevelopmentTaskState::continuing(identity, {*verified});
    // The checkpoint's own guidance is already in, and the merge skips what both lists share, so
    // only later entries are added.
    forked.mergeContinuationGuidance(source.continuation->guidance);
    constexpr auto limit = TessalDevelopmentTaskLimits::maximumSummaryBytes;
    // Status and detail are both set here, whatever continuing() made of them: completed work
    // stays completed, and every other status, running included, becomes interrupted.
    if (verified->lifecycle.status == TessalDevelopmentTaskStatus::completed) {
        forked.lifecycle.status = TessalDevelopmentTaskStatus::completed;
        forked.lifecycle.detail =
            verified->lifecycle.detail
                ? std::optional<std::string>(TessalDevelopmentTaskText::prefix(*verified->lifecycle.detail, limit))
                : std::nullopt;
    } else {
        forked.lifecycle.status = TessalDevelopmentTaskStatus::interrupted;
        forked.lifecycle.detail = TessalDevelopmentTaskText::prefix(
            "Forked by the user. Verify current files before continuing; do not replay actions.", limit);
    }
    forked.touch();
    return TessalDevelopmentTaskFork{std::move(forked), std::move(destinationStore)};
}

void TessalDevelopmentTaskFork::save() const {
    task::checkCancellation();
    store.saveNew(state, kExisting);
}

void TessalDevelopmentTaskFork::removeCreatedCheckpoint() const { store.removeCreatedFork(state); }

}  // namespace tessal
