// Agent goals: a goal taken over from a chat, the start checks of a run, and the steps
// of the run (choose where to work, read it, ask the local model, act through the
// policy or wait for the user, wait when asked) until completion, budget or a stop.

#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/BidiIsolation.h"
#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalAutomationHost.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalAutomation/Desktop/MacControlError.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Events of an earlier try that are carried into a restart of the same goal, counted from the
// newest backwards.
constexpr std::size_t restartMemory = 6;
// Bounds the trail given to the planner with each request, however long the run has grown.
constexpr std::size_t agentHistoryEntries = 10;
// Counted in graphemes, as the cut is made by graphemePrefix, so a long error cannot fill the
// trail.
constexpr std::size_t failureCharacters = 400;
// Replanning attempts for one run. startAgent resets the count and a good plan in between does
// not, so a third recoverable planning failure ends the run even when steps remain.
constexpr int planningRecoveries = 2;
// In seconds. The planner may ask for more, but scheduleAgentWait cuts it to this.
constexpr std::int64_t longestWait = 60;
// Stands in for a wait of zero, so that the app has a moment to change before it is read again.
constexpr auto settleWait = std::chrono::milliseconds(400);

// Shortens the throws and messages below. Inside agentActionVerdict a parameter of the same name
// hides it.
MacControlError failure(MacControlError::Kind kind) { return MacControlError(kind); }

// "Planning or native verification failed: %@." ends with its own full stop.
TessalShownText verificationFailure(const std::string& reason) {
    // The cut comes before the trimming, since the cut itself can leave a space or full stop at
    // the end. "Timed out. ." becomes "Timed out", and the format then adds the single stop. An
    // empty reason stays empty.
    auto shown = text::graphemePrefix(reason, failureCharacters);
    while (!shown.empty() && (shown.back() == '.' || shown.back() == ' ')) shown.pop_back();
    return TessalShownText::format("controlVerificationFailed", "Planning or native verification failed: %@.", {shown});
}

}  // namespace

// Copies a chat's goal into the planner fields and then either starts it, or leaves it ready with
// a reason that is shown here and reported to the chat. It never asks for permission itself;
// permissionGrantedForGoal picks the goal up later.
void AutomationModel::acceptPendingGoal(const PendingAgentGoal& goal) {
    // The last test makes a second delivery of the same goal harmless: without it, the fields the
    // user may have edited since would be overwritten and the start tried again.
    if (!bound() || closed_ || !host_->canStartAgentGoal(goal.id) || chatRequestID_ == goal.id) return;
    // Set before anything else, because startAgent reads this id to ask the host about the goal
    // and to report to the chat.
    chatRequestID_ = goal.id;
    // The mode also decides which step function scheduleAgentWait calls when its timer fires, so
    // it has to be "agent" before the run begins.
    setPlannerMode("agent");
    setPlannerInstruction(goal.goal);
    // An effort word that is not recognised leaves the present setting as it is.
    if (const auto effort = agentEffortFromRaw(goal.effort)) setAgentEffort(*effort);
    if (accessibilityGranted_) {
        if (downloads_->hasActiveTransfer()) {
            setTaskState(TessalShownText::key(
                "controlWaitingDownload",
                "Your goal is ready. Finish or pause the model download, then choose Start goal."));
            host_->reportAgentProgress(goal.id, taskState(), {}, false);
        } else {
            startAgent();
        }
        return;
    }
    // Marks that a goal is waiting on the permission; permissionGrantedForGoal clears it.
    goalAwaitsPermission_ = true;
    setTaskState(TessalShownText::key("controlWaitingPermission",
                                      "Waiting for computer control permission. Your goal is ready to start."));
    setStatus(TessalShownText::format("controlAllowAndStart",
                                      "Allow Tessal in %@, refresh permissions, then choose Start goal.",
                                      {TessalAutomationText::accessibilitySettingsLocation()}));
    // The chat gets state and status joined in one text, as the state alone would not say where to
    // grant the permission.
    host_->reportAgentProgress(goal.id, taskState() + " " + status().value_or(""), {}, false);
}

TessalShownText AutomationModel::noPlanningModelText() {
    return TessalShownText::key("controlNoPlanningModel",
                                "No installed model can plan this goal. Download a model or choose an installed one in "
                                "Manage Models, then choose Start goal.");
}

// Brings the waiting goal's texts up to date once control is allowed, but does not start it: the
// user still chooses Start goal. The mark is dropped first, even if no chat goal is left or a run
// is already going.
void AutomationModel::permissionGrantedForGoal() {
    goalAwaitsPermission_ = false;
    if (!chatRequestID_ || isFollowingTask_) return;
    setStatus(std::nullopt);
    // The download is tested before the model, since a model still being fetched would otherwise
    // be reported as no model at all.
    if (downloads_->hasActiveTransfer())
        setTaskState(
            TessalShownText::key("controlWaitingDownload",
                                 "Your goal is ready. Finish or pause the model download, then choose Start goal."));
    else if (!modelAvailable())
        setTaskState(noPlanningModelText());
    else
        setTaskState(
            TessalShownText::key("controlReadyToStart", "Computer control is allowed. Choose Start goal to begin."));
    host_->reportAgentProgress(*chatRequestID_, taskState(), {}, false);
}

// Runs the start checks in order, then resets the state of the run and asks for the first step. Up
// to stopMonitoring nothing of the previous run's trail, goal or failure count is touched, so a
// refused start can be corrected and still count as a restart.
void AutomationModel::startAgent() {
    if (!requireBuiltinModelForComputerTools() || !bound()) return;
    if (isFollowingTask_ || isPlanning_ || isExecuting_) return;
    // Two cases share this exit: connected but with no model able to plan, which needs a download
    // or another choice, and a passing block such as a reply in progress, which only needs time.
    if (!chatCanPlan()) {
        // Said out loud: a chat goal would otherwise wait for ever.
        const auto blocked =
            selection_->isConnected() && !planningModel()
                ? noPlanningModelText()
                : TessalShownText::key("controlStartBlocked",
                                       "Tessal cannot start this goal yet. Let the current reply or download finish "
                                       "and make sure the local model is available, then choose Start goal.");
        setError(blocked);
        if (chatRequestID_) host_->reportAgentProgress(*chatRequestID_, blocked.text(), {}, false);
        return;
    }
    // The chat may have dropped the goal since it was handed over. Forgetting the id ends the
    // link, so a later start runs as a goal typed here and no longer asks or informs the host.
    if (chatRequestID_ && !host_->canStartAgentGoal(*chatRequestID_)) {
        chatRequestID_.reset();
        return;
    }
    if (!accessibilityGranted_)
        return setError(TessalShownText::format("controlAllowMacControl",
                                                "Allow computer control in %@, then refresh permissions and "
                                                "choose Start goal.",
                                                {TessalAutomationText::accessibilitySettingsLocation()}));
    // Trimmed first, so a goal of spaces alone counts as empty and outer spaces neither use up the
    // limit nor make the same goal look new in the restart test below.
    const auto goal = text::trimmed(plannerInstruction_);
    if (goal.empty() || text::graphemeCount(goal) > TessalTaskPromptLimits::maximumCharacters)
        return setError(TessalShownText::made([] {
            return TessalAutomationText::promptLimit("controlGoalDescriptionLimit",
                                                     "Describe your goal using %@ characters or fewer.");
        }));
    const auto selected = selectedApplication();
    if (!automaticAppChoice_ && !selected)
        return setError(TessalShownText::key("controlChooseApp", "Choose an app, or turn on automatic app choice."));

    stopMonitoring();
    std::vector<FollowTaskEvent> kept;
    // Must be worked out before taskGoal_ is overwritten. Both parts are needed: the same goal
    // started again after a run without failures begins with an empty trail.
    const bool restart = taskGoal_ == goal && agentFailureCount_ >= 1;
    // With 9 events the last 6 are kept; with 4 all are kept. The size test prevents stepping back
    // past the beginning of the list.
    if (restart)
        kept.assign(taskEvents_.size() > restartMemory ? taskEvents_.end() - restartMemory : taskEvents_.begin(),
                    taskEvents_.end());
    // For an unchanged goal the count survives, and it feeds both the step budget below and the
    // planner's request, so a repeated try is planned with the earlier failures in view.
    if (taskGoal_ != goal) agentFailureCount_ = 0;
    taskGoal_ = goal;
    // Under automatic choice no app is set, so the first pass reads no window and gives the
    // planner only the list of apps.
    taskApplication_ = automaticAppChoice_ ? std::nullopt : selected;
    setTaskEvents(std::move(kept));
    setTaskState(TessalShownText::key("controlChoosingApp", "Choosing where to work…"));
    setTaskPlanningPasses(0);
    setApprovedTaskActions(0);
    // A provisional budget, enough to let the first pass through. Each decision brings its own,
    // which handleDecision puts in its place.
    setAgentMaximumSteps(TessalAutomationText::stepBudget(resolved(agentEffort_, goal, agentFailureCount_)));
    setAgentDecision(std::nullopt);
    agentPlanningRecoveries_ = 0;
    sentAgentAction_.reset();
    approvedOrigins_.clear();
    clearInspection();
    setError(std::nullopt);
    // The id returned here travels with every later callback of the run. Each compares it with
    // taskRunID_, so results that arrive after a stop or a new start are dropped.
    const auto runID = beginRun();
    if (chatRequestID_) host_->agentGoalStarted(*chatRequestID_);
    // The goal is the user's text: isolated, an override in it cannot reverse the words after it.
    recordTask(TessalShownText::made(
        [goal = text::isolated(text::graphemePrefix(goal, 500)), automatic = automaticAppChoice_,
         application = taskApplication_ ? taskApplication_->name : std::string(), routine = routineAutonomy_] {
            const auto choice =
                automatic
                    ? TessalAppText::string("controlTrailAppChoiceAutomatic", "automatic")
                    : (application.empty() ? TessalAppText::string("controlTrailAppChoiceSelected", "selected app")
                                           : application);
            const auto actions =
                routine ? TessalAppText::string("controlTrailRoutineAutomatic", "automatic after native checks")
                        : TessalAppText::string("controlTrailRoutineReviewed", "reviewed");
            return TessalAutomationText::format("controlTrailGoal", "Goal: %@. App choice: %@. Routine actions: %@.",
                                                {goal, choice, actions});
        }));
    if (restart)
        recordTask(TessalShownText::format("controlTrailRestarting",
                                           "Restarting after %d failed step(s). Read the actual app state and verify "
                                           "any earlier side effect before considering a repeated action.",
                                           {agentFailureCount_}));
    planNextAgentStep(runID);
}

// One pass of the loop, in two background legs: list the apps and read the current one, then ask
// the planner with what was found. The result goes to agentPlanned, and waits, reads and
// replanning come back here through scheduleAgentWait.
void AutomationModel::planNextAgentStep(Uuid runID) {
    if (!isFollowingTask_ || taskRunID_ != runID || !bound()) return;
    // Tested before any reading. With a budget of 8, passes 0 to 7 may go on, and the call that
    // finds 8 passes used stops the run. Steps that only wait or read count too.
    if (taskPlanningPasses_ >= agentMaximumSteps_)
        return stopTask(TessalShownText::format("controlAgentBudget",
                                                "Agent stopped at its %d-step budget. Review its latest snapshot "
                                                "and progress before starting another goal.",
                                                {agentMaximumSteps_}),
                        ResponseActivity::State::stopped);
    setNextAgentWake(std::nullopt);
    // Copied along with the app so that the worker uses no members of this object, which may
    // change on the main side while it reads.
    const auto controller = ports_.controller;
    const auto application = taskApplication_;
    // Tessal leaves itself out of the list, so the agent cannot be sent to work in its own window.
    const auto ownProcess = static_cast<int>(QCoreApplication::applicationPid());
    // The read error has a field of its own so that the app list survives it. Were it thrown out
    // of the worker, the list would be lost and the case of an app closing after an action could
    // not be told apart from a failed listing.
    struct Reading {
        std::vector<DesktopApplication> candidates;
        std::optional<AutomationSnapshot> snapshot;
        std::exception_ptr readFailure;
    };
    offMain<Reading>(
        runStop_.get_token(),
        [controller, application, ownProcess] {
            Reading reading;
            for (auto& candidate : controller->availableApplications())
                if (candidate.processIdentifier != ownProcess) reading.candidates.push_back(std::move(candidate));
            // An app without a process has no window to read, so it is passed over without
            // counting as a read failure.
            if (application && application->processIdentifier >= 1) {
                try {
                    reading.snapshot = controller->inspect(*application);
                } catch (...) {
                    reading.readFailure = std::current_exception();
                }
            }
            return reading;
        },
        [this, runID](Outcome<Reading> outcome) {
            if (outcome.cancelled() || !isFollowingTask_ || taskRunID_ != runID || !bound()) return;
            // Reached when listing the apps failed; a failed read of the app itself arrives in
            // readFailure instead.
            if (!outcome.value) return agentStepFailed(runID, outcome.message());
            auto candidates = std::move(outcome.value->candidates);
            // With a fixed choice the list shrinks to the chosen app before the planner sees it.
            // As handleDecision looks up apps in this same list, a proposal for another app finds
            // nothing and fails.
            if (!automaticAppChoice_)
                std::erase_if(candidates, [this](const DesktopApplication& candidate) {
                    return !taskApplication_ || candidate.id != taskApplication_->id;
                });
            if (candidates.empty())
                return stopTask(
                    TessalShownText::key("controlNoPermittedApp", "No permitted app is available for this goal."),
                    ResponseActivity::State::failed);
            setApplications(candidates);
            // Taken out whatever the read gave, so the record of a sent action excuses only the
            // first read after it. A failure on a later pass is a plain failure again.
            auto sent = std::exchange(sentAgentAction_, std::nullopt);
            if (outcome.value->readFailure) {
                // A cancelled read means the run is being stopped elsewhere; reporting it would
                // put an error over that ending.
                if (isCancellation(outcome.value->readFailure)) return;
                const auto reason = errorSentence(outcome.value->readFailure);
                clearInspection();
                if (sent) {
                    recordTask(TessalShownText::format("controlTrailUnreadableAfterAction",
                                                       "The app could not be read after the last action: %@.",
                                                       {text::graphemePrefix(reason, failureCharacters)}));
                    // Put back because endAfterSentAction takes the text from the member.
                    sentAgentAction_ = std::move(sent);
                    return endAfterSentAction();
                }
                setError(reason);
                return stopTask(TessalShownText::key("controlAgentStateUnreadable",
                                                     "Agent stopped because its current app state could not be read."),
                                ResponseActivity::State::failed);
            }
            // If no app was read, the earlier snapshot stays in place; the freshness test below
            // decides whether it may still be used.
            if (outcome.value->snapshot) setSnapshot(std::move(outcome.value->snapshot));
            std::optional<AgentSnapshot> shown;
            // The planner sees a snapshot only if it is recent and belongs to an app on offer.
            // Otherwise it gets none and has to plan from the app list and the trail.
            if (snapshot_ && snapshotIsFresh() &&
                std::any_of(candidates.begin(), candidates.end(), [this](const DesktopApplication& candidate) {
                    return candidate.id == snapshot_->applicationID;
                }))
                shown = AgentSnapshot{snapshot_->applicationID, snapshot_->text, snapshot_->capturedAt};
            std::vector<AgentApplication> offered;
            for (const auto& candidate : candidates)
                offered.push_back({candidate.id, candidate.name, candidate.processIdentifier > 0});
            // Counted before the planner is asked, so a failed or unusable plan also uses up a
            // step and replanning cannot go on for ever.
            setTaskPlanningPasses(taskPlanningPasses_ + 1);
            const auto token = Uuid::random();
            // Planning has its own token and stop source beside those of the run, so one request
            // can be cancelled or outdated by itself. agentPlanned ignores an answer whose token
            // is no longer current.
            planningID_ = token;
            planningStop_ = std::stop_source();
            setPlanning(true);
            setPlanningControls(true);
            setProposal(std::nullopt);
            setTaskState(TessalShownText::key("controlDecidingNextStep", "Deciding the next step for your goal…"));
            const auto planner = this->planner();
            const auto model = planningModel().value_or(std::string());
            const auto goal = taskGoal_;
            const auto trail = history(agentHistoryEntries);
            const auto effort = agentEffort_;
            const auto failures = agentFailureCount_;
            offMain<AgentDecision>(
                planningStop_.get_token(),
                [planner, model, goal, offered, shown, trail, effort, failures] {
                    return planner->planAgent(model, goal, offered, shown, trail, effort, failures);
                },
                [this, runID, token, candidates](Outcome<AgentDecision> decided) {
                    agentPlanned(runID, token, candidates, std::move(decided));
                });
        });
}

// Sorts the planner's answer: outdated ones are dropped, some failures lead to another pass, the
// rest end the run, and a decision goes on to handleDecision.
void AutomationModel::agentPlanned(Uuid runID, Uuid planningToken, std::vector<DesktopApplication> candidates,
                                   Outcome<AgentDecision> outcome) {
    if (outcome.cancelled() || planningID_ != planningToken) return endPlanning(planningToken);
    endPlanning(planningToken);
    if (taskRunID_ != runID) return;
    if (!outcome.value) {
        // Raised for recoverable failures as well, as the next request carries this count to the
        // planner and a later start of the same goal uses it to recognise a restart.
        ++agentFailureCount_;
        recordTask(verificationFailure(outcome.message()));
        // All three must hold. The step test matters because a pass beyond the budget would only
        // be stopped by planNextAgentStep, which would show a spent budget in place of the real
        // error.
        if (TessalAutomationText::isRecoverablePlanningError(outcome.error) &&
            agentPlanningRecoveries_ < planningRecoveries && taskPlanningPasses_ < agentMaximumSteps_) {
            ++agentPlanningRecoveries_;
            // The old snapshot may be what misled the planner, so the next pass must not offer it
            // again.
            clearInspection();
            setStatus(
                TessalShownText::key("controlReplanning", "Refreshing app state and replanning with greater effort."));
            recordTask(TessalShownText::format("controlTrailPlanningRecovery",
                                               "Planning recovery %d of %d. No action was dispatched for this step; "
                                               "refresh the app catalog and read fresh state before planning again.",
                                               {agentPlanningRecoveries_, planningRecoveries}));
            return scheduleAgentWait(runID, 0);
        }
        setError(outcome.message());
        clearInspection();
        return stopTask(TessalShownText::key("controlAgentVerificationFailed",
                                             "Agent stopped because the next step or native app state could not be "
                                             "verified."),
                        ResponseActivity::State::failed);
    }
    handleDecision(runID, *outcome.value, candidates);
}

// Ends the run as completed when the app cannot be read straight after an action that was sent.
// Without a sent action or an app name there is nothing to tell the user, and it ends as failed.
void AutomationModel::endAfterSentAction() {
    // The action is done: an app that closes or stops answering after it is no failure of
    // the run, which ends with what it knows.
    const auto sent = std::exchange(sentAgentAction_, std::nullopt);
    const auto name = taskApplication_ ? taskApplication_->name : std::string();
    if (!sent || name.empty())
        return stopTask(TessalShownText::key("controlAgentStateUnreadable",
                                             "Agent stopped because its current app state could not be read."),
                        ResponseActivity::State::failed);
    setError(std::nullopt);
    stopTask(TessalShownText::format("controlAgentEndedAfterAction",
                                     "%@ in %@. Agent ended because the app could not be read again afterwards; "
                                     "check the result there.",
                                     {*sent, name}),
             ResponseActivity::State::completed);
}

// Common ending for a step that failed outside the planner. It makes no second try, but the raised
// count lets the user start the same goal again with the last events kept. A late call for an
// earlier run does nothing.
void AutomationModel::agentStepFailed(Uuid runID, const std::string& reason) {
    if (taskRunID_ != runID) return;
    ++agentFailureCount_;
    recordTask(verificationFailure(reason));
    setError(reason);
    clearInspection();
    stopTask(TessalShownText::key("controlAgentVerificationFailed",
                                  "Agent stopped because the next step or native app state could not be verified."),
             ResponseActivity::State::failed);
}

// Carries out one decision. The order matters: completion is judged against the present snapshot
// before routeAgent can discard it, and waits and reads leave before a review is built, since they
// need no policy verdict.
void AutomationModel::handleDecision(Uuid runID, const AgentDecision& decision,
                                     const std::vector<DesktopApplication>& candidates) {
    setAgentDecision(decision);
    // A budget of zero or less becomes 1. This pass is already counted, so with a budget of 1 the
    // present step is still carried out and the next call of planNextAgentStep stops the run.
    setAgentMaximumSteps(static_cast<int>(std::max<std::int64_t>(1, decision.budget.maxSteps)));
    const auto& proposal = decision.proposal;
    setProposal(proposal);
    std::optional<DesktopApplication> application;
    // An app id that was not on offer leaves application empty, which ends every kind but
    // completion as unavailable.
    if (proposal.applicationID)
        for (const auto& candidate : candidates)
            if (candidate.id == *proposal.applicationID) {
                application = candidate;
                break;
            }
    // The effort is named in the language of the moment the line is read.
    recordTask(TessalShownText::made([step = taskPlanningPasses_, effort = std::string(toRaw(decision.effort)),
                                      model = decision.model, explanation = proposal.explanation] {
        return TessalAutomationText::format("controlStepDetails", "Step %d · %@ · %@. %@",
                                            {step, TessalAutomationLabels::stepEffort(effort), model, explanation});
    }));
    using Kind = ControlProposal::Kind;
    const auto unavailable = failure(MacControlError::Kind::applicationUnavailable).message();
    if (proposal.kind == Kind::complete) {
        // The planner's word is not enough for completion: it needs a fresh snapshot of the very
        // app it names. A proposal without an app id never matches.
        if (!snapshotIsFresh() || !snapshot_ || proposal.applicationID != snapshot_->applicationID)
            return agentStepFailed(runID, failure(MacControlError::Kind::snapshotExpired).message());
        return completeRun(proposal.explanation);
    }
    if (!application) return agentStepFailed(runID, unavailable);
    routeAgent(*application);
    // Without a stated time the wait is 5 seconds.
    if (proposal.kind == Kind::wait) return scheduleAgentWait(runID, proposal.seconds.value_or(5));
    // Reads the app named by the proposal and goes round again. A read changes nothing in the app,
    // so neither policy nor user is asked.
    if (proposal.kind == Kind::inspect) {
        const auto controller = ports_.controller;
        const auto target = *application;
        return offMain<AutomationSnapshot>(
            runStop_.get_token(), [controller, target] { return controller->inspect(target); },
            [this, runID, target](Outcome<AutomationSnapshot> outcome) {
                if (outcome.cancelled() || taskRunID_ != runID) return;
                if (!outcome.value) return agentStepFailed(runID, outcome.message());
                setSnapshot(std::move(outcome.value));
                setProposal(std::nullopt);
                recordTask(TessalShownText::format("controlAppReadLocally",
                                                   "Read %@ locally. No control action was needed.", {target.name}));
                scheduleAgentWait(runID, 0);
            });
    }
    MacActionReview made;
    // agentAction throws for a proposal that cannot be carried out, such as a click on an element
    // no longer there. Caught here, it becomes a failed step with a readable reason.
    try {
        made = agentAction(proposal, *application, runID);
    } catch (const std::exception&) {
        return agentStepFailed(runID, errorSentence(std::current_exception()));
    }
    policy(made, runStop_.get_token(),
           [this, runID, made, target = *application](std::optional<AutomationDecision> verdict,
                                                      std::exception_ptr error) {
               agentActionVerdict(runID, made, target, verdict, error);
           });
}

// Takes the policy's answer, which may come after the run has ended. No verdict means the check
// itself failed, and the action is then not sent.
void AutomationModel::agentActionVerdict(Uuid runID, const MacActionReview& review,
                                         const DesktopApplication& application,
                                         std::optional<AutomationDecision> verdict, std::exception_ptr failure) {
    if (taskRunID_ != runID || !isFollowingTask_) return;
    if (!verdict) {
        if (isCancellation(failure)) return;
        return agentStepFailed(runID, errorSentence(failure));
    }
    if (verdict->kind == AutomationDecision::Kind::refused) {
        setError(verdict->reason);
        return stopTask(TessalShownText::key("controlNextActionNotPermitted",
                                             "Agent stopped because its next action is not permitted."),
                        ResponseActivity::State::failed);
    }
    // Stored before the branches below, because both the user's review and executePending work on
    // the pending action.
    setPendingAction(review);
    setShowConfirmation(false);
    // A favourable verdict alone does not send the action: with routineAutonomy_ off it waits for
    // the user too. No next step is scheduled here, so the run stays open until the review is
    // settled.
    if (verdict->kind == AutomationDecision::Kind::review || !routineAutonomy_) {
        setTaskState(
            TessalShownText::format("controlAppReviewNeeded", "Your review is needed in %@.", {application.name}));
        setStatus(verdict->reason);
        recordTask(TessalShownText::format("controlWaitingReview", "Waiting for review: %@", {verdict->reason}));
        return;
    }
    recordTask(TessalShownText::format("controlRoutineAllowed", "Native checks allow a routine action in %@: %@",
                                       {application.name, verdict->reason}));
    setTaskState(TessalShownText::format("controlWorkingInApp", "Working in %@…", {application.name}));
    executePending(true);
}

// Turns a proposal into a review that can be shown and executed, or throws MacControlError if
// something it needs is absent. It changes no state; the caller stores the result.
MacActionReview AutomationModel::agentAction(const ControlProposal& proposal, const DesktopApplication& application,
                                             Uuid runID) const {
    using Kind = ControlProposal::Kind;
    // The review's words are made when shown, so that an open review follows the language.
    std::function<std::string()> words;
    // The snapshot must be of the target app and recent. After routeAgent has switched apps it is
    // gone, so keys, clicks and typing need a read of the new app first.
    const bool snapshotUsable = snapshot_ && snapshot_->applicationID == application.id && snapshotIsFresh();
    const auto requireSnapshot = [&] {
        if (!snapshotUsable) throw failure(MacControlError::Kind::snapshotExpired);
    };
    // An element id means something only within the snapshot it came from, so ids not listed there
    // are turned away.
    const auto requireElement = [&] {
        if (!proposal.elementID || !availableElementIDs().contains(*proposal.elementID))
            throw failure(MacControlError::Kind::elementUnavailable);
    };
    MacActionReview made;
    switch (proposal.kind) {
        // Launching, activating and opening an address do not depend on what a window shows, so
        // they set no required snapshot.
        case Kind::launch:
            made.action = ReviewedMacAction::launch(application);
            words = [] { return TessalAppText::string("controlOpenInstalledApp", "Open this installed app."); };
            break;
        case Kind::activate:
            made.action = ReviewedMacAction::activate(application);
            words = [] { return TessalAppText::string("controlActivateApp", "Bring this app to the front."); };
            break;
        case Kind::openURL:
            // A missing address and one that webAddress does not accept end alike, before any
            // review is made.
            if (!proposal.url || !TessalAutomationText::webAddress(*proposal.url))
                throw failure(MacControlError::Kind::invalidURL);
            made.action = ReviewedMacAction::openURL(*proposal.url, application);
            words = [url = *proposal.url] {
                return TessalAutomationText::reviewFormat("controlOpenWebsite", "Open this website:\n%@", {url});
            };
            break;
        case Kind::pressKey:
            requireSnapshot();
            if (!proposal.key) throw failure(MacControlError::Kind::unsupportedAction);
            made.action = ReviewedMacAction::key(application, *proposal.key);
            // Ties the action to the state the planner saw, so that it can be matched against the
            // current snapshot later.
            made.requiredSnapshotID = snapshot_->id;
            words = [key = *proposal.key] {
                return TessalAutomationText::reviewFormat("controlSendCommand", "Send the %@ key or browser command.",
                                                          {TessalAutomationText::capitalized(key)});
            };
            break;
        case Kind::click:
            requireSnapshot();
            requireElement();
            made.action = ReviewedMacAction::click(application, snapshot_->id, *proposal.elementID);
            made.requiredSnapshotID = snapshot_->id;
            // The snapshot's text is copied, not looked up, so an open review goes on describing
            // the element as it was when proposed, even if snapshot_ is replaced meanwhile.
            words = [snapshotText = snapshot_->text, element = *proposal.elementID] {
                return "\n" + TessalAutomationText::elementDescription(snapshotText, element) + "\n\n" +
                       TessalAppText::string("controlClickThisElement", "Click this element.");
            };
            break;
        case Kind::typeText:
            requireSnapshot();
            requireElement();
            if (!proposal.text) throw failure(MacControlError::Kind::unsupportedAction);
            made.action = ReviewedMacAction::type(application, snapshot_->id, *proposal.elementID, *proposal.text);
            made.requiredSnapshotID = snapshot_->id;
            words = [snapshotText = snapshot_->text, element = *proposal.elementID, typed = *proposal.text] {
                return "\n" + TessalAutomationText::elementDescription(snapshotText, element) +
                       TessalAutomationText::reviewFormat("controlReplaceField", "\n\nReplace this field with:\n%@",
                                                          {typed});
            };
            break;
        // handleDecision deals with these kinds before it calls here; they have no action to
        // review.
        case Kind::inspect:
        case Kind::complete:
        case Kind::wait:
            throw failure(MacControlError::Kind::unsupportedAction);
    }
    made.id = Uuid::random();
    made.details =
        TessalShownText::made([explanation = proposal.explanation, name = application.name, words = std::move(words)] {
            return TessalAutomationText::reviewFormat("controlAgentTarget", "%@\n\nTarget: %@\n", {explanation, name}) +
                   words();
        });
    made.taskRunID = runID;
    // Uses the raw kind, so unlike the details this line does not follow the language. The
    // explanation is cut to 220 graphemes.
    made.stepSummary = std::string(toRaw(proposal.kind)) + ": " + text::graphemePrefix(proposal.explanation, 220);
    made.isAgentAction = true;
    return made;
}

// Makes the decision's app the current one for the selection, the next read and the app list.
void AutomationModel::routeAgent(const DesktopApplication& application) {
    if (selectedApplicationID_ != application.id) {
        // Raised only around the setter, so that code running during the change can tell the
        // agent's switch from one made by the user.
        isRoutingApplication_ = true;
        setSelectedApplicationID(application.id);
        isRoutingApplication_ = false;
        // The old snapshot and the proposal's link to it describe the app just left, and must not
        // serve for actions in the new one.
        setSnapshot(std::nullopt);
        proposalSnapshotID_.reset();
    }
    // Set even if the id is unchanged, since the listed entry may carry a newer process id, which
    // the next read depends on.
    taskApplication_ = application;
    auto applications = applications_;
    const auto found =
        std::find_if(applications.begin(), applications.end(),
                     [&application](const DesktopApplication& listed) { return listed.id == application.id; });
    if (found != applications.end())
        *found = application;
    else
        applications.push_back(application);
    setApplications(std::move(applications));
}

// Plans the next pass after a pause. Zero means go on at once, apart from the settling time; a new
// call takes the place of a wait still running.
void AutomationModel::scheduleAgentWait(Uuid runID, std::int64_t seconds) {
    // A request for 90 seconds becomes 60 and one for -3 becomes 0.
    const auto wait = std::clamp<std::int64_t>(seconds, 0, longestWait);
    if (seconds < 1) {
        setNextAgentWake(std::nullopt);
        setTaskState(TessalShownText::key("controlReadingNextState", "Reading the next app state…"));
    } else {
        setNextAgentWake(currentTime().addingSeconds(static_cast<double>(wait)));
        setTaskState(TessalShownText::format("controlWaitingToRead", "Waiting %d seconds before reading the app again…",
                                             {wait}));
    }
    // Only real waits enter the trail; the short settling pauses would push useful entries out of
    // the planner's limited history. The explanation is copied now, as the proposal may be
    // replaced before the line is read.
    if (seconds > 0)
        recordTask(TessalShownText::made([wait, explanation = proposal_ ? std::optional(proposal_->explanation)
                                                                        : std::optional<std::string>()] {
            return TessalAutomationText::format(
                "controlWaitingExplanation", "Waiting %d seconds. %@",
                {wait, explanation.value_or(TessalAppText::string("controlSettling", "Allowing the app to settle."))});
        }));
    const auto token = Uuid::random();
    // A timer already set cannot be relied on to vanish, so it compares its token when it fires.
    // If a newer wait has replaced the token, the old timer does nothing and two passes never
    // overlap through it.
    verificationID_ = token;
    after(wait == 0 ? settleWait : std::chrono::milliseconds(wait * 1000), [this, token, runID] {
        if (verificationID_ != token || taskRunID_ != runID) return;
        verificationID_.reset();
        // Both kinds of run share this wait, and the mode at the time the timer fires picks the
        // step function.
        if (plannerMode_ == "agent")
            planNextAgentStep(runID);
        else
            planNextTaskStep(runID);
    });
}

}  // namespace tessal
