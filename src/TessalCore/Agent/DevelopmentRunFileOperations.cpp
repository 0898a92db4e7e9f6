// The run's move_item, rename_item and trash_item calls: the guards on the call as
// written, the workspace's preparation, the review under the operation's canonical
// identity, the user's approval, and the operation itself with its intent saved ahead
// and its outcome reconciled afterwards, so that a crash at any point leaves a record
// the next run can settle.

#include <algorithm>
#include <exception>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/OneShotGate.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolAnswering.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {
namespace {

constexpr const char* kWorkModeOnly = "Move, rename and Trash actions are available only in interactive Work mode.";
constexpr const char* kDeclinedCall = "This file operation was declined. It was not requested again.";
constexpr const char* kDeclinedOperation =
    "This file operation was declined. Renaming or changing path spelling does not retry it.";
constexpr const char* kDeclinedNow = "The file operation was declined. No item was changed.";
constexpr const char* kRecoveryUnsaved = "The file operation ended, but its recovery state could not be saved: ";

// An exception_ptr can't be inspected directly, so the error is rethrown here to recover its type.
// Anything not derived from std::exception gets the fixed text.
std::string descriptionOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& described) {
        return DevelopmentToolAnswering::description(described);
    } catch (...) {
        return "Unknown error.";
    }
}

}  // namespace

// Empty means the caller may go on: either the progress record allows a retry or nothing is
// recorded under this identity. Otherwise the earlier outcome becomes the answer. The lookup uses
// `identity` but the reply is addressed to `call`, since the present call may be worded
// differently from the one that ran.
std::optional<DevelopmentToolAnswer> DevelopmentRun::previousFileOperation(const DevelopmentToolCall& call,
                                                                           const DevelopmentToolCall& identity) {
    if (runProgress->canRetryFileOperation(identity)) return std::nullopt;
    auto previous = runProgress->previousIntegration(identity);
    if (!previous) return std::nullopt;
    // The success flag is the earlier attempt's, so repeating a failed operation is answered as a
    // failure again.
    std::string reply = DevelopmentToolReply::toolResponse(
        previous->succeeded(),
        "Previously attempted (" + std::string(toRaw(previous->status)) + "); no file operation was replayed. " +
            previous->summary + " Inspect the current files before choosing another action.",
        kDevelopmentReplyBytes);
    // Answered without an event: nothing happened this time.
    DevelopmentToolAnswer answer;
    // Captures copies because the completion runs after this function has returned and its locals
    // are gone.
    answer.completion = [this, call, reply] {
        roundMessages.push_back(DevelopmentToolReply::toolMessage(call, reply));
        runControl.observe(call, reply);
    };
    return answer;
}

// Checks run from cheapest to most costly: mode and access, then the call as written, then the
// workspace's preparation, then the same two lookups under the canonical identity. The user is
// asked only once all of them have passed. Refusals are thrown, while an earlier attempt is
// answered normally.
DevelopmentToolAnswer DevelopmentRun::fileOperationCall(const DevelopmentToolCall& call) {
    if (parameters.mode == DevelopmentMode::plan || !fileOperationAccess)
        throw DevelopmentAgentError::invalidTool(kWorkModeOnly);
    // The key of the call as written catches a verbatim repeat before the workspace has to prepare
    // anything.
    const std::string callKey = TessalDevelopmentRunControl::callKey(call);
    if (declinedCallKeys.contains(callKey)) throw DevelopmentAgentError::invalidTool(kDeclinedCall);
    if (auto answer = previousFileOperation(call, call)) return std::move(*answer);

    const auto prepared = workspace->prepareFileOperation(TessalDevelopmentFileOperationTools::decode(call));
    // Moves, renames and respellings of one change share this identity and its key.
    const DevelopmentToolCall identity = TessalDevelopmentFileOperationReview::identity(prepared);
    const std::string identityKey = TessalDevelopmentRunControl::callKey(identity);
    // Catches a reworded repeat. If a rename was declined and the same change now comes as a move,
    // the key of the written call differs and passes the first check, but the identity key is the
    // same and stops it here.
    if (declinedCallKeys.contains(identityKey)) throw DevelopmentAgentError::invalidTool(kDeclinedOperation);
    if (auto answer = previousFileOperation(call, identity)) return std::move(*answer);

    // Full access skips the question only; the guards above and the steering check in
    // applyFileOperation still hold.
    if (commandApprovalMode != TessalProjectApprovalMode::fullAccess) {
        const CommandApproval approval = TessalDevelopmentFileOperationReview::approval(prepared, workspace->rootURL());
        const auto& approve = fileOperationAccess->approve;
        const bool approved = awaitReply<bool>(task::currentStopToken(),
                                               [&](OneShotReply<bool> reply) { approve(approval, std::move(reply)); });
        // Must come before `approved` is read: a wait ended by cancellation is not the user's
        // refusal and must not be stored as one below.
        task::checkCancellation();
        if (!approved) {
            // Both keys are stored because they are tested at different points: the first before
            // preparation, the second after it.
            declinedCallKeys.insert(callKey);
            declinedCallKeys.insert(identityKey);
            runProgress->declineFileOperation(identity);
            throw DevelopmentAgentError::invalidTool(kDeclinedNow);
        }
    }
    return applyFileOperation(call, prepared, identity);
}

// Expects a prepared operation that is already approved or needs no approval. Up to
// beginFileOperation nothing has been recorded, so a skip for new steering leaves no trace of an
// operation.
DevelopmentToolAnswer DevelopmentRun::applyFileOperation(const DevelopmentToolCall& call,
                                                         const TessalPreparedProjectFileOperation& prepared,
                                                         const DevelopmentToolCall& identity) {
    // The user may have changed course while the operation waited for review.
    if (auto skipped = skipForNewSteering(call)) return std::move(*skipped);

    emit(DevelopmentEvent(DevelopmentEvent::Kind::toolStarted, TessalDevelopmentRunText::applyingFileOperation(),
                          call.name(), prepared.sourcePath()));
    // Has to precede performFileOperation. If this throws, the disk has not been touched; in the
    // other order, a crash between the two steps would leave a change with no record.
    runProgress->beginFileOperation(prepared, identity);

    // Declared outside the try so that the result outlives it. The catch block always throws, so
    // the value is present wherever it is dereferenced below.
    std::optional<TessalProjectFileOperationResult> performed;
    try {
        performed = workspace->performFileOperation(prepared);
    } catch (...) {
        // Kept before the inner try, whose own handler would have a different current exception.
        // If reconciling works, this original error is what the caller sees; if it fails, the
        // checkpoint failure takes its place.
        const std::exception_ptr performError = std::current_exception();
        // Whatever happened on disk is settled in the checkpoint before anything is reported.
        try {
            runProgress->reconcileFileOperations(*workspace);
        } catch (...) {
            throw TessalDevelopmentCheckpointFailure(kRecoveryUnsaved + descriptionOf(std::current_exception()));
        }
        std::rethrow_exception(performError);
    }
    const TessalProjectFileOperationResult& result = *performed;
    // A failure here leaves the intent pending; every later reconcile visits it again.
    runProgress->reconcileFileOperations(*workspace);
    runProgress->applyFileOperation(result);
    const std::string summary = TessalDevelopmentFileOperationOutput::summary(result);
    // Recorded under the canonical identity rather than the written call, so that a later
    // respelling of the same change is found by the second lookup in fileOperationCall.
    runProgress->recordIntegration(identity, DevelopmentExternalResult(summary, false));

    const auto& affected = result.affectedFilePaths();
    // One affected path that requires verification is enough to record the whole result. When none
    // does, the verification state stays as it was.
    if (std::ranges::any_of(affected,
                            [](const std::string& path) { return DevelopmentAgent::requiresVerification(path); }))
        verification.recordFileOperation(result);
    runControl.recordProgress();

    const std::string reply = DevelopmentToolReply::toolResponse(true, summary, kDevelopmentReplyBytes);
    // A result without a destination is reported under its source path.
    const std::string path = result.destinationPath().value_or(result.sourcePath());
    DevelopmentToolAnswer answer;
    // Nothing is reported until the completion runs, by which time the checkpoint steps above are
    // done. The change event carries the plain summary, the finish event the full tool reply.
    answer.completion = [this, call, reply, summary, path] {
        roundMessages.push_back(DevelopmentToolReply::toolMessage(call, reply));
        emit(DevelopmentEvent(DevelopmentEvent::Kind::fileChanged, TessalDevelopmentRunText::fileOperationCompleted(),
                              call.name(), path, std::nullopt, summary));
        emit(DevelopmentEvent(DevelopmentEvent::Kind::toolFinished, TessalDevelopmentRunText::fileOperationCompleted(),
                              call.name(), path, std::nullopt, reply));
        runControl.observe(call, reply);
    };
    return answer;
}

}  // namespace tessal
