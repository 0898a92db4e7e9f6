// Reviews of single actions (manual controls and planned steps), the checks before one
// runs, and its execution: activation, the settle pause, the last checks, the action
// itself on a worker, and what a success or failure leaves behind.

#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/Desktop/AutomationPolicy.h"
#include "TessalAutomation/Desktop/MacControlError.h"

namespace tessal {
namespace {

constexpr std::size_t summaryCharacters = 220;
constexpr std::size_t nativeFailureCharacters = 400;
constexpr std::size_t typedBytes = 8000;
constexpr auto settlePause = std::chrono::milliseconds(250);

}  // namespace

void AutomationModel::review(ReviewedMacAction action, TessalShownText details) {
    if (isFollowingTask_ && !isReviewingProposal_) {
        setError(
            TessalShownText::key("controlStopBeforeManual", "Stop the current task before using manual controls."));
        return;
    }
    MacActionReview made;
    made.id = Uuid::random();
    made.requiredSnapshotID = isReviewingProposal_ ? proposalSnapshotID_ : std::nullopt;
    made.taskRunID = isReviewingProposal_ && isFollowingTask_ ? taskRunID_ : std::nullopt;
    made.stepSummary = isReviewingProposal_ && proposal_
                           ? std::string(toRaw(proposal_->kind)) + ": " +
                                 text::graphemePrefix(proposal_->explanation, summaryCharacters)
                           : text::graphemePrefix(details.text(), summaryCharacters);
    made.isAgentAction = isFollowingTask_ && plannerMode_ == "agent";
    made.details = std::move(details);
    made.action = std::move(action);
    setPendingAction(std::move(made));
    setShowConfirmation(true);
}

std::optional<std::int64_t> AutomationModel::validElementID() {
    const auto number = TessalAutomationText::parseElementID(elementID_);
    if (number && availableElementIDs().contains(*number)) return number;
    setError(TessalShownText::key("controlValidElement",
                                  "Enter an element number shown in the current snapshot, such as 1."));
    return std::nullopt;
}

void AutomationModel::reviewActivate() {
    const auto application = selectedApplication();
    if (!application) return;
    review(ReviewedMacAction::activate(*application),
           TessalShownText::format("controlActivateReview", "Bring %@ to the front.", {application->name}));
}

void AutomationModel::reviewClick() {
    const auto application = selectedApplication();
    if (!application || !snapshot_) return;
    if (!snapshotIsFresh()) return setError(TessalAutomationText::snapshotTooOld());
    const auto number = validElementID();
    if (!number) return;
    review(ReviewedMacAction::click(*application, snapshot_->id, *number),
           TessalShownText::made([name = application->name, number = *number, snapshot = snapshot_->text] {
               return TessalAutomationText::reviewFormat(
                   "controlClickReview", "Bring %@ to the front and click element [%d].\n\n%@",
                   {name, number, TessalAutomationText::elementDescription(snapshot, number)});
           }));
}

void AutomationModel::reviewType() {
    const auto application = selectedApplication();
    if (!application || !snapshot_) return;
    if (!snapshotIsFresh()) return setError(TessalAutomationText::snapshotTooOld());
    const auto number = validElementID();
    if (!number) return;
    if (textToType_.empty() || textToType_.size() > typedBytes)
        return setError(
            TessalShownText::key("controlTypeLimit", "Enter text under 8 KB to place in the selected field."));
    review(ReviewedMacAction::type(*application, snapshot_->id, *number, textToType_),
           TessalShownText::made(
               [name = application->name, number = *number, snapshot = snapshot_->text, typed = textToType_] {
                   return TessalAutomationText::reviewFormat(
                       "controlTypeReview",
                       "Bring %@ to the front and replace the value of element [%d].\n\n%@\n\nNew text:\n%@",
                       {name, number, TessalAutomationText::elementDescription(snapshot, number), typed});
               }));
}

void AutomationModel::reviewKey(const QString& key) {
    const auto application = selectedApplication();
    if (!application) return;
    const auto name = key.toStdString();
    review(ReviewedMacAction::key(*application, name), TessalShownText::made([application = application->name, name] {
               return TessalAutomationText::reviewFormat(
                   "controlKeyReview", "Bring %@ to the front and send the %@ key or browser command.",
                   {application, TessalAutomationText::capitalized(name)});
           }));
}

void AutomationModel::reviewURL() {
    const auto address = TessalAutomationText::webAddress(browserURL_);
    // Said at the field, where the user typed it, not in the banner far above.
    if (!address)
        return setBrowserURLError(TessalShownText::key(
            "controlValidWebsite", "Enter a valid website address beginning with https:// or http://."));
    if (!ports_.controller) return;
    const auto controller = ports_.controller;
    const auto browserID = selectedBrowserID_;
    offMain<std::vector<DesktopApplication>>(
        lifetimeStop_.get_token(), [controller] { return controller->browsers(); },
        [this, address, browserID](Outcome<std::vector<DesktopApplication>> outcome) {
            std::optional<DesktopApplication> browser;
            if (outcome.value)
                for (const auto& candidate : *outcome.value)
                    if (candidate.id == browserID) {
                        browser = candidate;
                        break;
                    }
            review(ReviewedMacAction::openURL(*address, browser),
                   TessalShownText::made([address = *address, browserName = browser ? std::optional(browser->name)
                                                                                    : std::optional<std::string>()] {
                       return TessalAutomationText::reviewFormat(
                           "controlOpenURLReview", "Open %@ in %@.",
                           {address, browserName.value_or(
                                         TessalAppText::string("controlDefaultBrowser", "your default browser"))});
                   }));
        });
}

void AutomationModel::executeReviewed() {
    if (!pendingAction_) return;
    const auto& review = *pendingAction_;
    if (isExecuting_ || policyCheckID_ || (review.taskRunID && (review.taskRunID != taskRunID_ || !isFollowingTask_))) {
        setPendingAction(std::nullopt);
        setShowConfirmation(false);
        setError(TessalShownText::key("controlProposalExpired",
                                      "This proposal is out of date. Inspect the app and plan again."));
        return;
    }
    executePending(false);
}

void AutomationModel::dismissReview() {
    const auto dismissed = pendingAction_;
    setPendingAction(std::nullopt);
    setShowConfirmation(false);
    if (dismissed && dismissed->taskRunID && dismissed->taskRunID == taskRunID_)
        stopTask(TessalShownText::key("controlStoppedByUser", "Task stopped by you."),
                 ResponseActivity::State::stopped);
}

void AutomationModel::showPendingReview() {
    if (pendingAction_) setShowConfirmation(true);
}

void AutomationModel::policy(const MacActionReview& review, std::stop_token stop,
                             std::function<void(std::optional<AutomationDecision>, std::exception_ptr)> then) {
    auto question = TessalAutomationText::policyQuestion(review.action);
    if (question.decided) return then(question.decided, nullptr);
    const auto controller = ports_.controller;
    const auto action = review.action;
    const auto goal = taskGoal_;
    const auto origins = approvedOrigins_;
    offMain<AutomationDecision>(
        std::move(stop),
        [controller, action, question, goal, origins] {
            std::optional<NativeElementInfo> element;
            if (question.needsElement) element = controller->elementInfo(action.elementID, action.snapshotID);
            return AutomationPolicy::evaluate(question.kind, question.applicationID, element, question.text,
                                              question.key, question.url, goal, origins);
        },
        [then = std::move(then)](Outcome<AutomationDecision> outcome) { then(outcome.value, outcome.error); });
}

void AutomationModel::executePending(bool automatic) {
    if (!pendingAction_ || isExecuting_) return;
    const auto review = *pendingAction_;
    if (review.taskRunID && (review.taskRunID != taskRunID_ || !isFollowingTask_)) return;
    if (!review.isAgentAction) return continueExecution(review, automatic);
    const auto check = Uuid::random();
    policyCheckID_ = check;
    policy(review, runStop_.get_token(),
           [this, check, review, automatic](std::optional<AutomationDecision> verdict, std::exception_ptr failure) {
               if (policyCheckID_ != check) return;
               policyCheckID_.reset();
               if (!pendingAction_ || pendingAction_->id != review.id || isExecuting_) return;
               if (!verdict) {
                   if (isCancellation(failure)) return;
                   setError(errorSentence(failure));
                   stopTask(TessalShownText::key("controlTargetNotVerified",
                                                 "Agent stopped because the native target could not be verified."),
                            ResponseActivity::State::failed);
                   return;
               }
               if (verdict->kind == AutomationDecision::Kind::refused) {
                   setError(verdict->reason);
                   stopTask(TessalShownText::key("controlActionNotPermitted",
                                                 "Agent stopped because the proposed action is not permitted."),
                            ResponseActivity::State::failed);
                   return;
               }
               if (verdict->kind == AutomationDecision::Kind::review && automatic) {
                   setStatus(
                       TessalShownText::format("controlReviewNeeded", "Your review is needed: %@", {verdict->reason}));
                   setTaskState(
                       TessalShownText::key("controlReviewBeforeContinue", "Your review is needed before continuing."));
                   setShowConfirmation(false);
                   return;
               }
               continueExecution(review, automatic);
           });
}

void AutomationModel::continueExecution(const MacActionReview& review, bool automatic) {
    if (review.requiredSnapshotID &&
        (!snapshotIsFresh() || !snapshot_ || snapshot_->id != *review.requiredSnapshotID)) {
        setError(!snapshotIsFresh()
                     ? TessalAutomationText::snapshotTooOld()
                     : TessalShownText::key("controlProposalExpired",
                                            "This proposal is out of date. Inspect the app and plan again."));
        setPendingAction(std::nullopt);
        setShowConfirmation(false);
        if (review.taskRunID)
            stopTask(TessalShownText::key("controlTaskActionExpired",
                                          "Task stopped because its proposed action expired. Start again to read "
                                          "the current app state."),
                     ResponseActivity::State::failed);
        return;
    }
    setPendingAction(std::nullopt);
    setShowConfirmation(false);
    setExecuting(true);
    stopMonitoring();
    const auto token = Uuid::random();
    executionID_ = token;
    runExecution(token, review, automatic, snapshot_ ? snapshot_->text : std::string());
}

void AutomationModel::runExecution(Uuid token, MacActionReview review, bool automatic, std::string before) {
    using Kind = ReviewedMacAction::Kind;
    if (executionID_ != token || !ports_.controller) return;
    const auto controller = ports_.controller;
    const auto action = review.action;
    const auto stop = executionStop_.get_token();
    const bool deferred = action.kind == Kind::click || action.kind == Kind::type || action.kind == Kind::key;
    if (!deferred) {
        // Launch, activate, open an address and inspect act at once, after the policy
        // re-check for the first three.
        const auto perform = [this, token, review, automatic, before, controller, action, stop] {
            struct Done {
                std::optional<AutomationSnapshot> inspected;
                std::optional<DesktopApplication> launched;
            };
            offMain<Done>(
                stop,
                [controller, action] {
                    Done done;
                    switch (action.kind) {
                        case Kind::launch:
                            done.launched = controller->launch(action.application->id);
                            break;
                        case Kind::activate:
                            controller->activate(*action.application);
                            break;
                        case Kind::openURL:
                            controller->openBrowser(action.url, action.application);
                            break;
                        default:
                            done.inspected = controller->inspect(*action.application);
                            break;
                    }
                    return done;
                },
                [this, token, review, automatic, before](Outcome<Done> outcome) {
                    if (outcome.cancelled() || executionID_ != token) return;
                    if (!outcome.value) return executionFailed(token, review, outcome.message());
                    if (review.action.kind == Kind::openURL && !automatic)
                        if (const auto origin = AutomationPolicy::origin(review.action.url))
                            approvedOrigins_.insert(*origin);
                    executionSucceeded(token, review, automatic, before, std::nullopt, outcome.value->inspected,
                                       outcome.value->launched);
                });
        };
        if (action.kind == Kind::inspect) return perform();
        return policy(review, stop,
                      [this, token, review, automatic, perform](std::optional<AutomationDecision> verdict,
                                                                std::exception_ptr failure) {
                          if (executionID_ != token) return;
                          if (!verdict) {
                              if (isCancellation(failure)) return;
                              return executionFailed(token, review, errorSentence(failure));
                          }
                          if (verdict->kind == AutomationDecision::Kind::refused ||
                              (verdict->kind == AutomationDecision::Kind::review && automatic))
                              return executionFailed(token, review, AgentPolicyError(verdict->reason).message());
                          perform();
                      });
    }
    if (action.kind != Kind::key && (!snapshotIsFresh() || !snapshot_ || snapshot_->id != action.snapshotID)) {
        if (!snapshotIsFresh()) setError(TessalAutomationText::snapshotTooOld());
        finishExecution(token);
        // A run whose step ends here would wait for nothing.
        if (review.taskRunID && review.taskRunID == taskRunID_)
            stopTask(TessalShownText::key("controlActionFailedStop",
                                          "Task stopped after an action failed. Inspect the app before retrying."),
                     ResponseActivity::State::failed);
        return;
    }
    // Raising a window needs X11; clicks and typing work without it.
    const bool raise = action.kind == Kind::key || controller->canActivate();
    offMain<bool>(
        stop,
        [controller, action, raise] {
            if (raise) controller->activate(*action.application);
            return true;
        },
        [this, token, review, automatic, before](Outcome<bool> outcome) {
            if (outcome.cancelled() || executionID_ != token) return;
            if (!outcome.value) return executionFailed(token, review, outcome.message());
            after(settlePause, [this, token, review, automatic, before] {
                if (executionID_ != token) return;
                act(token, review, automatic, before);
            });
        });
}

bool AutomationModel::queuedActionIsCurrent(Uuid token, const DesktopApplication& application,
                                            const std::optional<Uuid>& snapshotID, std::string& failure) const {
    if (executionID_ != token || selectedApplicationID_ != application.id) {
        failure = CancellationError().message();
        return false;
    }
    if (snapshotID && (!snapshotIsFresh() || !snapshot_ || snapshot_->id != *snapshotID)) {
        failure = MacControlError(MacControlError::Kind::snapshotExpired).message();
        return false;
    }
    return true;
}

void AutomationModel::act(Uuid token, MacActionReview review, bool automatic, std::string before) {
    using Kind = ReviewedMacAction::Kind;
    const auto& action = review.action;
    const auto snapshotID = action.kind == Kind::key ? review.requiredSnapshotID : std::optional(action.snapshotID);
    std::string failure;
    if (!queuedActionIsCurrent(token, *action.application, snapshotID, failure))
        return executionFailed(token, review, failure);
    const auto stop = executionStop_.get_token();
    policy(review, stop,
           [this, token, review, automatic, before, stop](std::optional<AutomationDecision> verdict,
                                                          std::exception_ptr error) {
               if (executionID_ != token) return;
               if (!verdict) {
                   if (isCancellation(error)) return;
                   return executionFailed(token, review, errorSentence(error));
               }
               if (verdict->kind == AutomationDecision::Kind::refused ||
                   (verdict->kind == AutomationDecision::Kind::review && automatic))
                   return executionFailed(token, review, AgentPolicyError(verdict->reason).message());
               const auto controller = ports_.controller;
               const auto action = review.action;
               offMain<std::optional<ScreenRect>>(
                   stop,
                   [controller, action] {
                       std::optional<ScreenRect> frame;
                       if (action.kind == Kind::click) {
                           frame = controller->elementFrame(action.elementID, action.snapshotID);
                           controller->click(action.elementID, action.snapshotID);
                       } else if (action.kind == Kind::type) {
                           frame = controller->elementFrame(action.elementID, action.snapshotID);
                           controller->typeText(action.text, action.elementID, action.snapshotID);
                       } else {
                           controller->pressKey(action.keyName, *action.application);
                       }
                       return frame;
                   },
                   [this, token, review, automatic, before](Outcome<std::optional<ScreenRect>> outcome) {
                       if (outcome.cancelled() || executionID_ != token) return;
                       if (!outcome.value) return executionFailed(token, review, outcome.message());
                       executionSucceeded(token, review, automatic, before, *outcome.value, std::nullopt, std::nullopt);
                   });
           });
}

void AutomationModel::executionSucceeded(Uuid token, const MacActionReview& review, bool automatic,
                                         const std::string& before, std::optional<ScreenRect> frame,
                                         std::optional<AutomationSnapshot> inspected,
                                         std::optional<DesktopApplication> launched) {
    using Kind = ReviewedMacAction::Kind;
    if (launched) routeAgent(*launched);
    recordSuccessfulControlAction(review.action, frame);
    setError(std::nullopt);
    const bool inspection = review.action.kind == Kind::inspect;
    setStatus(inspection ? TessalShownText::key("controlFreshSnapshot", "Fresh snapshot captured locally.")
                         : TessalShownText::key("controlActionSent",
                                                "Action sent. Inspect the app again to verify the result."));
    setProposal(std::nullopt);
    if (inspection)
        setSnapshot(std::move(inspected));
    else
        setSnapshot(std::nullopt);
    if (review.taskRunID && review.taskRunID == taskRunID_) {
        setApprovedTaskActions(approvedTaskActions_ + 1);
        if (!inspection && controlFeedback_) sentAgentAction_ = controlFeedback_->title;
        auto summary = review.stepSummary;
        while (!summary.empty() && summary.back() == '.') summary.pop_back();
        recordTask(automatic ? TessalShownText::format("controlTrailAutomaticActionSent",
                                                       "Automatic action %d was sent: %@. Checking the actual app "
                                                       "state next.",
                                                       {approvedTaskActions_, summary})
                             : TessalShownText::format("controlTrailApprovedActionSent",
                                                       "Approved action %d was sent: %@. Checking the actual app "
                                                       "state next.",
                                                       {approvedTaskActions_, summary}));
        setTaskState(TessalShownText::format("controlCheckingAction", "Checking the result of action %d…",
                                             {approvedTaskActions_}));
        observeTaskResult(*review.taskRunID, before, review.stepSummary);
    }
    finishExecution(token);
}

void AutomationModel::executionFailed(Uuid token, const MacActionReview& review, const std::string& reason) {
    if (executionID_ != token) return;
    setError(reason);
    if (review.isAgentAction) {
        ++agentFailureCount_;
        recordTask(TessalShownText::format("controlTrailNativeActionFailed",
                                           "Native action failed: %@. Verify the app state before retrying any side "
                                           "effect.",
                                           {text::graphemePrefix(reason, nativeFailureCharacters)}));
    }
    if (review.taskRunID)
        stopTask(TessalShownText::key("controlActionFailedStop",
                                      "Task stopped after an action failed. Inspect the app before retrying."),
                 ResponseActivity::State::failed);
    finishExecution(token);
}

void AutomationModel::finishExecution(Uuid token) {
    if (executionID_ != token) return;
    executionID_.reset();
    setExecuting(false);
}

}  // namespace tessal
