// The task side of reviewed moves, renames and Trash operations: a pending intent and a
// "started" record are saved before the workspace touches anything, the outcome is
// recorded once known, and every intent still pending is settled from the workspace's
// journal, so an operation cut off at any point is never performed twice.

#include <algorithm>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Basics/BoundedText.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/FileURL.h"
#include "Platform/Task.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgress.h"
#include "TessalCore/TaskState/TessalDevelopmentRunProgressSupport.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

namespace Limits = TessalDevelopmentTaskLimits;
namespace Text = TessalDevelopmentTaskText;
using Disposition = TessalDevelopmentFileOperationDisposition;

// Cut to the summary limit, NUL removed, cut again.
std::string cleanedOutcome(std::string_view text) {
    return Text::prefix(Text::withoutNul(boundedAgentPrefix(text, Limits::maximumSummaryBytes)),
                        Limits::maximumSummaryBytes);
}

// Both sides must agree on whether a destination exists before the last line dereferences it, so a
// move never matches an operation that has no destination, even when the source paths are equal.
bool pathsMatch(const TessalProjectFileOperationPaths& lhs, const TessalProjectFileOperationPaths& rhs) {
    if (!Text::equal(lhs.sourcePath, rhs.sourcePath)) return false;
    if (lhs.destinationPath.has_value() != rhs.destinationPath.has_value()) return false;
    return !lhs.destinationPath || Text::equal(*lhs.destinationPath, *rhs.destinationPath);
}

// Stamps the integration record with the current time, even when the evidence beside it carries an
// earlier time taken from the journal.
TessalDevelopmentIntegrationProgress integration(const TessalDevelopmentIntegrationIdentity& identity,
                                                 TessalDevelopmentIntegrationStatus status, std::string_view summary) {
    return {identity, status, cleanedOutcome(summary), Date::now()};
}

// Records `result` in `candidate` as completed at `recordedAt`.
void apply(const TessalProjectFileOperationResult& result, TessalDevelopmentTaskState& candidate, Date recordedAt) {
    // Edits only `candidate`. The second path check can throw after evidence was already added, so
    // callers must pass a copy and save it only once this returns.
    const auto& operations = candidate.progress.fileEvidence.operations;
    auto evidence =
        std::find_if(operations.begin(), operations.end(), [&](const auto& stored) { return stored.id == result.id; });
    // A result seen twice is accepted as long as kind and paths agree: the stored evidence stays
    // as it is and the intent below is still settled. The same id with another kind or path is a
    // conflict and stops the recording.
    if (evidence != operations.end()) {
        if (evidence->kind != result.kind || !pathsMatch(evidence->impact.paths(), result.paths())) {
            throw TessalDevelopmentCheckpointFailure("The file operation has conflicting saved outcomes.");
        }
    } else {
        candidate.recordFileOperation(
            {result.id, result.kind, TessalDevelopmentFileOperationImpact::complete(result.impact), recordedAt});
    }
    const auto& intents = candidate.progress.fileEvidence.intents;
    auto intent =
        std::find_if(intents.begin(), intents.end(), [&](const auto& stored) { return stored.id == result.id; });
    // Without an intent there is no tool-call identity to file an integration record under, so the
    // evidence alone is kept.
    if (intent == intents.end()) return;
    if (!pathsMatch(intent->paths, result.paths())) {
        throw TessalDevelopmentCheckpointFailure("The native result does not match the prepared paths.");
    }
    // The intent is copied first because the iterator points into `candidate`, which the next
    // calls change.
    auto completed = *intent;
    completed.disposition = Disposition::completed;
    candidate.recordFileOperationIntent(completed);
    candidate.recordIntegration(integration(completed.identity, TessalDevelopmentIntegrationStatus::succeeded,
                                            TessalDevelopmentFileOperationOutput::summary(result)));
}

}  // namespace

namespace run_progress {

// Plays the operation forward to its completed state on `trial`, a by-value copy, and measures the
// encoded checkpoint. The affected file paths are part of that impact, so an operation touching
// many files weighs more. The final success summary is not added here, so its extra bytes are not
// in the measured size.
std::size_t preflightedBytes(const TessalPreparedProjectFileOperation& operation,
                             const TessalDevelopmentFileOperationIntent& intent, TessalDevelopmentTaskState trial,
                             Date recordedAt) {
    TessalProjectFileOperationImpact impact{intent.paths, operation.affectedFilePaths(), operation.isCaseSensitive()};
    trial.progress.fileEvidence.record({operation.id, operation.kind(),
                                        TessalDevelopmentFileOperationImpact::complete(std::move(impact)), recordedAt});
    trial.touch();
    auto completed = intent;
    completed.disposition = Disposition::completed;
    trial.progress.fileEvidence.recordIntent(completed);
    trial.touch();
    return TessalDevelopmentTaskArchive::encode(trial).size();
}

void preflight(const TessalPreparedProjectFileOperation& operation, const TessalDevelopmentFileOperationIntent& intent,
               const TessalDevelopmentTaskState& candidate, Date recordedAt) {
    // The limit itself still passes. With an illustrative maximum of 1000 bytes and a reserve of
    // 100, a trial of 900 bytes is accepted and one of 901 is refused.
    if (preflightedBytes(operation, intent, candidate, recordedAt) >
        Limits::maximumStoredBytes - Limits::fileOperationOutcomeReserveBytes) {
        throw TessalDevelopmentCheckpointFailure(
            "The file operation would exceed task recovery storage. No item was changed.");
    }
}

}  // namespace run_progress

void TessalDevelopmentRunProgress::beginFileOperation(const TessalPreparedProjectFileOperation& operation,
                                                      const DevelopmentToolCall& call) {
    // Cancellation is checked here, before anything is recorded, so a cancelled run leaves no
    // pending intent from this call.
    task::checkCancellation();
    // Counts the recorded operation evidence, not the intents. Refusing at the maximum keeps an
    // operation from being started when its outcome would have no place in the evidence.
    if (state.progress.fileEvidence.operations.size() >= Limits::maximumFileOperations) {
        throw TessalDevelopmentCheckpointFailure("The file-operation evidence allowance is exhausted.");
    }
    const auto identity = run_progress::identityOf(call);
    TessalDevelopmentFileOperationIntent intent{
        operation.id, identity, {operation.sourcePath(), operation.destinationPath()}, Disposition::pending};
    auto candidate = state;
    candidate.progress.fileEvidence.recordIntent(intent);
    candidate.touch();
    candidate.recordIntegration(
        integration(identity, TessalDevelopmentIntegrationStatus::started,
                    "The native file operation was prepared; reconcile its saved outcome before any retry."));
    // Runs after the intent and the "started" record are in `candidate`, so their bytes are
    // counted, and before the save, so a refused operation leaves no pending intent on disk. The
    // caller may perform the operation only after this method returns normally.
    run_progress::preflight(operation, intent, candidate, Date::now());
    persist(std::move(candidate));
}

// Used when the outcome is known directly, so the evidence gets the current time; reconciliation
// passes the journal's time instead. If `apply` or the save throws, `state` still holds the
// pending intent, which a later reconciliation can settle.
void TessalDevelopmentRunProgress::applyFileOperation(const TessalProjectFileOperationResult& result) {
    auto candidate = state;
    apply(result, candidate, Date::now());
    persist(std::move(candidate));
}

// Asks the journal about each pending intent and handles three answers: a result completes it, a
// certain "not performed" settles it as retryable, and a preserved item leaves it pending with a
// warning. Any other answer changes nothing, so the intent is asked about again next time.
void TessalDevelopmentRunProgress::reconcileFileOperations(DevelopmentWorkspace& workspace) {
    auto candidate = state;
    bool changed = false;
    const auto pending = state.progress.fileEvidence.intents;
    for (const auto& intent : pending) {
        if (intent.disposition != Disposition::pending) continue;
        const auto answer = workspace.fileOperationRecovery(intent.id);
        if (answer.result) {
            // Checked before `apply`, which looks the intent up by the result's id: a result with
            // another id would add evidence yet leave this intent pending. A throw here also drops
            // what earlier intents in this pass had settled, since nothing is saved until the loop
            // ends.
            if (answer.result->id != intent.id || !pathsMatch(answer.result->paths(), intent.paths)) {
                throw TessalDevelopmentCheckpointFailure("The native recovery result has another identity.");
            }
            apply(*answer.result, candidate, answer.recordedAt);
            changed = true;
        } else if (answer.disposition == TessalProjectFileOperationDisposition::notPerformed) {
            // This disposition is the one `canRetryFileOperation` accepts, so the same call may be
            // prepared again after this.
            auto settled = intent;
            settled.disposition = Disposition::notPerformed;
            candidate.progress.fileEvidence.recordIntent(settled);
            candidate.touch();
            candidate.recordIntegration(
                integration(intent.identity, TessalDevelopmentIntegrationStatus::failed,
                            "The native file operation did not change any item. A fresh review may retry it."));
            changed = true;
        } else if (answer.preservedItemURL) {
            // The disposition is left untouched because the outcome is still unknown. When the URL
            // cannot be turned into a path, its raw text is shown, so the user still gets a
            // location.
            auto decoded = file_url::toPath(*answer.preservedItemURL);
            const std::string path = decoded ? decoded->string() : *answer.preservedItemURL;
            const std::string text = "The file operation has an uncertain outcome. A preserved item is at " +
                                     Text::quoted(path) + ". Inspect it before retrying.";
            const auto& integrations = candidate.progress.integrations;
            auto first = std::find_if(integrations.begin(), integrations.end(),
                                      [&](const auto& record) { return record.identity == intent.identity; });
            // The intent stays pending, so each reconciliation comes back here. Skipping a warning
            // that is already recorded keeps `changed` false and avoids rewriting the checkpoint
            // with the same text.
            if (first != integrations.end() && first->summary == Text::prefix(text, Limits::maximumSummaryBytes))
                continue;
            candidate.recordIntegration(
                integration(intent.identity, TessalDevelopmentIntegrationStatus::started, text));
            changed = true;
        }
    }
    if (changed) persist(std::move(candidate));
}

void TessalDevelopmentRunProgress::declineFileOperation(const DevelopmentToolCall& call) {
    const auto identity = run_progress::identityOf(call);
    auto candidate = state;
    // Pending and not-performed intents of this identity become declined, while completed ones
    // keep their outcome. Turning a not-performed intent into a declined one also ends its
    // permission to retry.
    for (const auto& intent : state.progress.fileEvidence.intents) {
        if (!(intent.identity == identity)) continue;
        if (intent.disposition != Disposition::pending && intent.disposition != Disposition::notPerformed) continue;
        auto declined = intent;
        declined.disposition = Disposition::declined;
        candidate.progress.fileEvidence.recordIntent(declined);
        candidate.touch();
    }
    // Recorded even when no intent matched, as when the user declines before `beginFileOperation`
    // has run, so the refusal is still kept in the task.
    candidate.recordIntegration(integration(identity, TessalDevelopmentIntegrationStatus::failed,
                                            "The user declined this file operation. No item was changed."));
    persist(std::move(candidate));
}

bool TessalDevelopmentRunProgress::canRetryFileOperation(const DevelopmentToolCall& call) const {
    const auto identity = run_progress::identityOf(call);
    const auto& intents = state.progress.fileEvidence.intents;
    // Searches from the back, so the newest intent of this identity decides alone. If an older one
    // was not performed and the newest is declined, pending or completed, the answer is false;
    // with no intent at all it is false too.
    for (auto intent = intents.rbegin(); intent != intents.rend(); ++intent) {
        if (intent->identity == identity) return intent->disposition == Disposition::notPerformed;
    }
    return false;
}

}  // namespace tessal
