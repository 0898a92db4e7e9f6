// The plan and resume tools of a run: a plan update keeps completed stages completed
// and completes a stage that changed code only after a passing check with unchanged
// files; resume_task switches the run to the chat's unfinished task. Both answer with
// the checkpoint summary and send no finished event.

#include <algorithm>
#include <set>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentExchangeCompactor.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Text.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentToolReply.h"
#include "TessalCore/Tools/TessalDevelopmentPlanTool.h"
#include "TessalCore/Tools/TessalDevelopmentResumeTool.h"

namespace tessal {
namespace {

constexpr std::string_view kCompletedStagesKept =
    "Completed stages must remain recorded. Add a follow-up stage for revisions.";
constexpr std::string_view kVerifyFirst =
    "Verify the changed code with an appropriate local build or test before completing this stage. If verification "
    "is blocked, leave the stage unfinished and record the reason.";

// Stages are the same when their titles are canonically equivalent.
std::set<std::string> stageTitles(const std::vector<TessalDevelopmentPlanStep>& steps, bool completedOnly) {
    // A set ignores the order of the steps and merges titles that normalize alike. Its sorted
    // order is also what std::includes in updatePlan relies on.
    std::set<std::string> titles;
    for (const auto& step : steps) {
        if (!completedOnly || step.status == TessalDevelopmentPlanStepStatus::completed)
            titles.insert(text::nfc(step.title));
    }
    return titles;
}

}  // namespace

// The summary is limited twice: compactSummary gets the context allowance, and toolResponse then
// applies the byte limit for replies.
std::string DevelopmentRun::checkpointSummaryReply() const {
    return DevelopmentToolReply::toolResponse(
        true,
        runProgress->state.compactSummary(static_cast<long long>(TessalDevelopmentTaskLimits::defaultContextBytes)),
        kDevelopmentReplyBytes);
}

DevelopmentToolAnswer DevelopmentRun::updatePlan(const DevelopmentToolCall& call) {
    const TessalDevelopmentPlanUpdate update = TessalDevelopmentPlanTool::decode(call);
    const std::set<std::string> oldCompleted = stageTitles(task().plan, true);
    const std::set<std::string> newCompleted = stageTitles(update.steps, true);
    // With A and B completed before, an update that completes A and C lacks B and is refused.
    // Renaming or reopening a completed stage fails the same way. The refusal comes before
    // applyPlan, so the stored plan is untouched.
    if (!std::includes(newCompleted.begin(), newCompleted.end(), oldCompleted.begin(), oldCompleted.end()))
        throw DevelopmentAgentError::invalidTool(std::string(kCompletedStagesKept));

    // Going from A to A and B completes a stage; sending A again does not.
    const bool completesStage = std::any_of(newCompleted.begin(), newCompleted.end(),
                                            [&](const std::string& title) { return !oldCompleted.contains(title); });
    // Without unverified changes this test is skipped, so a stage that only involved reading can
    // be completed without a check.
    if (completesStage && verification.unverifiedChanges) {
        const bool filesMatch = runProgress->fileEvidenceMatches(*workspace);
        if (!verification.isVerified() || !filesMatch)
            throw DevelopmentAgentError::invalidTool(std::string(kVerifyFirst));
    }
    applyPlan(update, completesStage);
    return {checkpointSummaryReply(), std::nullopt, std::nullopt, false};
}

void DevelopmentRun::applyPlan(const TessalDevelopmentPlanUpdate& update, bool completesStage) {
    // Must be read before the update is applied, or a new stage could no longer be told from an
    // old one.
    const std::set<std::string> previousTitles = stageTitles(task().plan, false);
    task().updatePlan(update);
    saveProgress();
    if (completesStage) {
        // Recorded first, so that completedStage receives the progress version as it stands after
        // this step.
        runControl.recordProgress();
        workCycle.completedStage(runControl.progressVersion);
        // Shortens the exchanges of earlier rounds in place. The current round is not among them
        // yet; endRound adds it later.
        for (auto& exchange : exchanges) exchange = TessalDevelopmentExchangeCompactor::compact(exchange);
        verification.recordCompletedStage();
        return;
    }
    // Only a new title counts as progress here. Turning stages A, B into B, A does not, while
    // adding C does, so resending a plan is not recorded as progress.
    const bool addsStage = std::any_of(update.steps.begin(), update.steps.end(), [&](const auto& step) {
        return !previousTitles.contains(text::nfc(step.title));
    });
    if (addsStage) runControl.recordProgress();
}

DevelopmentToolAnswer DevelopmentRun::resumeTask(const DevelopmentToolCall& call) {
    TessalDevelopmentResumeTool::validate(call);
    const Uuid before = task().id();
    runProgress->resumePreviousTask();
    // An unchanged id means no other task was taken up, so there is no guidance to replay and the
    // reply is just the current summary.
    if (task().id() != before) {
        const auto& guidance = task().progress.context.guidance;
        if (!guidance.empty()) {
            // The resumed task's saved guidance goes back into the conversation as one exchange,
            // with one user message per entry in the saved order.
            std::vector<DevelopmentMessage> messages;
            for (const auto& entry : guidance) messages.emplace_back("user", entry);
            exchanges.emplace_back(std::move(messages));
        }
        // Runs even when the resumed task has no guidance.
        verification.recordResume(task());
    }
    return {checkpointSummaryReply(), std::nullopt, std::nullopt, false};
}

}  // namespace tessal
