/*
 * Decides what happens when the model replies without further work to do: another round, a
 * finished run or a pause. finishReply takes new steering first, then unfinished plan stages, then
 * missing or failed verification, and returns empty whenever the run should continue. Only when
 * none of these holds it back does it close the inbox, finish the task, save and return a result.
 * pauseEnd is the other way out and always reports an incomplete run. Both build their closing
 * text from the same evidence, through finalText and the verified summary.
 */
#include <algorithm>
#include <string_view>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentRun.h"
#include "TessalCore/Agent/DevelopmentVerifiedSummary.h"
#include "TessalLocalization/TessalDevelopmentRunText.h"

namespace tessal {
namespace {

constexpr std::string_view kUnfinishedPlanReminder =
    "The saved plan still has unfinished stages. Continue its next stage and update_plan using actual results. If "
    "blocked, explain the blocker and leave unfinished stages pending.";

// Plan and verification reminders in finishReply draw on this one allowance, so one of each uses
// it up.
constexpr std::int64_t kMaximumRecoveryReminders = 2;

// A check that timed out does not pass, even with exit code 0.
bool passed(const DevelopmentVerification& check) { return check.exitCode == 0 && !check.timedOut; }

}  // namespace

bool DevelopmentRun::hasSourceEdits() const {
    return std::ranges::any_of(runProgress->state.progress.fileEvidence.files, [](const auto& file) {
        return file.status == TessalDevelopmentFileStatus::saved && DevelopmentAgent::requiresVerification(file.path);
    });
}

// Both are needed: a recorded verification counts only while the files in the workspace still
// match the evidence.
bool DevelopmentRun::verificationCurrent(bool fileEvidenceMatches) const {
    return verification.isVerified() && fileEvidenceMatches;
}

// Leaves out changes that were already in the baseline with the same content. If the baseline
// holds text A for a path, a change still ending in A is omitted and one ending in B is listed.
std::vector<std::string> DevelopmentRun::runChanges() const {
    std::vector<std::string> paths;
    for (const auto& change : workspace->changes()) {
        auto baseline = changeBaseline.find(change.path);
        if (baseline == changeBaseline.end() || baseline->second != change.after) paths.push_back(change.path);
    }
    return paths;
}

DevelopmentResult DevelopmentRun::result(std::string finalMessage, bool isComplete,
                                         std::vector<std::string> changedFiles) const {
    DevelopmentResult value;
    value.model = selectedModel.name;
    value.finalMessage = std::move(finalMessage);
    value.changedFiles = std::move(changedFiles);
    value.commands = commands;
    value.steps = workCycle.totalRounds;
    value.isComplete = isComplete;
    return value;
}

// Replaces the text only when all three hold: verification is not current, at least one check ran
// and at least one change was counted. With no checks at all the text stands, even after changes.
std::string DevelopmentRun::finalText(const std::string& text, bool fileEvidenceMatches,
                                      const std::vector<DevelopmentVerification>& checks) const {
    // Without a single change there is nothing the latest check could have missed, so
    // the text stands (a run that only diagnosed a failing test keeps its diagnosis).
    if (verificationCurrent(fileEvidenceMatches) || checks.empty() || verification.changeVersion == 0) return text;
    return TessalDevelopmentRunText::changesUnverified();
}

std::optional<DevelopmentResult> DevelopmentRun::finishReply(const DevelopmentMessage& reply) {
    // The reply goes in ahead of the steering, so the next round sees the messages in the order
    // they came.
    auto continueWithSteering = [this, &reply](const std::vector<TessalSteeringMessage>& drained) {
        exchanges.emplace_back(std::vector<DevelopmentMessage>{reply});
        exchanges.push_back(DevelopmentAgent::steeringExchange(drained));
        appliedSteering.insert(appliedSteering.end(), drained.begin(), drained.end());
    };

    // Comes before the plan and verification tests so that a new message does not use up a
    // reminder. Passing false leaves the inbox open.
    if (auto drained = drainSteering(false); !drained.empty()) {
        continueWithSteering(drained);
        return std::nullopt;
    }

    const auto& plan = task().plan;
    // An empty plan counts as finished.
    bool planUnfinished = std::ranges::any_of(
        plan, [](const auto& step) { return step.status != TessalDevelopmentPlanStepStatus::completed; });
    if (planUnfinished) {
        // Starting from zero, the first two unfinished replies get a reminder (0 to 1, 1 to 2) and
        // the third pauses the run.
        if (recoveryReminders >= kMaximumRecoveryReminders)
            return pauseEnd(DevelopmentPause{TessalDevelopmentRunText::pausedWithUnfinishedPlan(), std::nullopt});
        exchanges.emplace_back(
            std::vector<DevelopmentMessage>{DevelopmentMessage("system", std::string(kUnfinishedPlanReminder))});
        ++recoveryReminders;
        return std::nullopt;
    }

    std::vector<std::string> changedFiles = runChanges();
    bool fileEvidenceMatches = runProgress->fileEvidenceMatches(*workspace);
    std::vector<DevelopmentVerification> checks = runProgress->verificationChecks();
    bool sourceEdits = hasSourceEdits();
    bool required = sourceEdits && !verificationCurrent(fileEvidenceMatches);
    bool latestPassed = !checks.empty() && passed(checks.back());
    // Without source edits or checks this is true. With source edits, verification must be
    // current; and whenever checks exist the latest must have passed, so a failing last check
    // blocks completion even if no source was edited.
    bool verified = !required && (checks.empty() || latestPassed);
    // Once the reminders are spent, control falls through and the run ends as interrupted instead
    // of looping.
    if (!verified && recoveryReminders < kMaximumRecoveryReminders) {
        verification.requestReminder();
        ++recoveryReminders;
        return std::nullopt;
    }

    // The last look: a message that arrived meanwhile wins over finishing; an empty
    // inbox closes in the same step, so nothing can arrive after the decision.
    if (auto drained = drainSteering(true); !drained.empty()) {
        continueWithSteering(drained);
        return std::nullopt;
    }

    std::string detail = developmentVerifiedSummary(finalText(reply.content, fileEvidenceMatches, checks), checks);
    if (!verified)
        detail += "\n\n" + (sourceEdits ? TessalDevelopmentRunText::sourceVerificationUnfinished()
                                        : TessalDevelopmentRunText::latestCheckFailed());
    // The status is set before saveProgress so that the saved checkpoint already holds the final
    // state.
    task().finish(verified ? TessalDevelopmentTaskStatus::completed : TessalDevelopmentTaskStatus::interrupted, detail);
    saveProgress();
    emit(DevelopmentEvent(DevelopmentEvent::Kind::assistant, detail, std::nullopt, std::nullopt, std::nullopt, detail));
    return result(detail, verified, std::move(changedFiles));
}

// finishReply also ends here when the plan stays unfinished. The inbox is closed before the
// cancellation check, so it is closed even if that check throws.
DevelopmentResult DevelopmentRun::pauseEnd(const DevelopmentPause& pause) {
    // What is still queued stays in the closed inbox for the application to take back.
    closeSteering();
    // Throws ahead of finish and saveProgress, so a cancelled run is not recorded as paused here.
    task::checkCancellation();
    std::vector<std::string> changedFiles = runChanges();
    bool fileEvidenceMatches = runProgress->fileEvidenceMatches(*workspace);
    std::vector<DevelopmentVerification> checks = runProgress->verificationChecks();

    std::string message = pause.message ? *pause.message : TessalDevelopmentRunText::pausedAtSafetyLimit();
    // Findings come first, then the reason for the pause. finalText below judges the joined text
    // as a whole and may replace both.
    if (pause.findingsSummary) message = *pause.findingsSummary + "\n\n" + message;
    std::string detail = developmentVerifiedSummary(finalText(message, fileEvidenceMatches, checks), checks);
    task().finish(TessalDevelopmentTaskStatus::interrupted, detail);
    saveProgress();
    return result(detail, false, std::move(changedFiles));
}

}  // namespace tessal
