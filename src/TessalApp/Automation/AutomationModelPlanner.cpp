// The one-action planner and the review-each-step task: the built-in engine gate, one
// proposal for an instruction, a proposal turned into a review, and the passes of a
// task that read the application, ask for the next step and wait for the user.

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalAutomationHost.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Both limits also stand as literal numbers in the texts below ("of 12", "of 8", and the limit
// message), so a change here has to be made there and in the translated strings too.
constexpr int taskPassLimit = 12;
constexpr int taskActionLimit = 8;
constexpr std::size_t taskHistoryEntries = 8;
constexpr auto rereadPause = std::chrono::milliseconds(400);

// Made when shown, so that the number follows the interface language as the words do.
TessalShownText limitText(std::string_view key, std::string_view fallback) {
    // The closure may run long after this call, when the views passed in could be dangling, so it
    // owns string copies of both.
    return TessalShownText::made([key = std::string(key), fallback = std::string(fallback)] {
        return TessalAutomationText::promptLimit(key, fallback);
    });
}

// Trimming comes first, so text of blanks alone counts as empty and outer blanks do not use up the
// limit. Length is counted in graphemes, so an accented letter built from two code points counts
// as one. A goal of exactly the maximum length passes, and the trimmed text is what callers get.
std::optional<std::string> checkedGoal(const std::string& typed) {
    const auto goal = text::trimmed(typed);
    if (goal.empty() || text::graphemeCount(goal) > TessalTaskPromptLimits::maximumCharacters) return std::nullopt;
    return goal;
}

}  // namespace

// Besides answering, this sets the error the user sees, so callers just return on false. A
// connection operation in progress is refused with the same message as a custom connection.
bool AutomationModel::requireBuiltinModelForComputerTools() {
    if (bound() && selection_->isBuiltinConnection() && !selection_->connectionOperationInProgress()) return true;
    setError(TessalShownText::key("controlBuiltinRequired",
                                  "Choose On this computer in Manage Models to use computer and browser controls. "
                                  "Custom model connections support Chat, Plan, and project Agent tasks."));
    return false;
}

// bound() stands first so that the collaborators behind the pointers are not touched on an unbound
// model. Both plan and startTask ask this before they start.
bool AutomationModel::chatCanPlan() const {
    return bound() && !foregroundRun_->isGenerating() && !downloads_->hasActiveTransfer() &&
           selection_->isConnected() && planningModel();
}

// Joins the newest entries, oldest first, one per line. With 10 events and entries = 8 it starts
// at the third event; with 8 or fewer it takes them all, which also keeps the iterator from going
// before begin().
std::string AutomationModel::history(std::size_t entries) const {
    std::string joined;
    const auto first =
        taskEvents_.size() > entries ? taskEvents_.end() - static_cast<std::ptrdiff_t>(entries) : taskEvents_.begin();
    for (auto event = first; event != taskEvents_.end(); ++event)
        joined += (joined.empty() ? "" : "\n") + event->summary.text();
    return joined;
}

// The token guards against late callers: a result from an earlier planning finds another ID in
// planningID_ and cannot switch off the state of the newer one. While a task is being followed the
// planning controls stay on, because the task goes on between its passes.
void AutomationModel::endPlanning(Uuid planningToken) {
    if (planningID_ != planningToken) return;
    planningID_.reset();
    setPlanning(false);
    setPlanningControls(isFollowingTask_);
}

// Makes a single proposal from the snapshot already held; it neither reads the application nor
// executes anything. Being busy, unselected or without a snapshot returns quietly, while an old
// snapshot or an unusable instruction sets an error.
void AutomationModel::plan() {
    if (!requireBuiltinModelForComputerTools() || !bound() || isFollowingTask_ || isPlanning_ || !chatCanPlan()) return;
    const auto application = selectedApplication();
    if (!application || !snapshot_) return;
    if (!snapshotIsFresh()) return setError(TessalAutomationText::snapshotTooOld());
    const auto instruction = checkedGoal(plannerInstruction_);
    if (!instruction)
        return setError(
            limitText("controlActionDescriptionLimit", "Describe one action using %@ characters or fewer."));
    stopMonitoring();
    // The token names this one planning. The completion compares it with planningID_, so a result
    // that arrives after another planning has begun is dropped without touching the state.
    const auto token = Uuid::random();
    planningID_ = token;
    setPlanning(true);
    setPlanningControls(true);
    setProposal(std::nullopt);
    setError(std::nullopt);
    // The worker closure captures values and no this, so it does not read model fields that may
    // change while the planner is at work.
    const auto snapshot = *snapshot_;
    const auto planner = this->planner();
    const auto model = planningModel().value_or(std::string());
    offMain<ControlProposal>(
        planningStop_.get_token(),
        [planner, model, instruction, snapshot, application] {
            // The last argument is the task history, which a single proposal does not have.
            return planner->proposeControl(model, *instruction, snapshot.text, application->id, std::nullopt);
        },
        [this, token, snapshot, application](Outcome<ControlProposal> outcome) {
            if (planningID_ != token) return;
            if (!outcome.value) {
                // A cancelled planning ends without an error message, since no planning failure
                // took place.
                if (!outcome.cancelled()) setError(outcome.message());
                return endPlanning(token);
            }
            if (selectedApplicationID_ != application->id) return endPlanning(token);
            // A completion report is a claim about the application's present state, so it is
            // accepted only for the same snapshot and while that is still fresh. Proposals of
            // other kinds pass here, and reviewProposal tests their snapshot before anything can
            // be confirmed.
            if (outcome.value->kind == ControlProposal::Kind::complete &&
                (!snapshotIsFresh() || !snapshot_ || snapshot_->id != snapshot.id)) {
                setError(TessalShownText::key("controlCompletionOldSnapshot",
                                              "The completion report used an old snapshot. Inspect the app and plan "
                                              "again to verify the current state."));
                setProposal(std::nullopt);
                return endPlanning(token);
            }
            try {
                // validated throws when the proposal does not fit the application or the known
                // elements; the catch below then shows the reason, and planning is ended on that
                // path as well.
                auto checked = outcome.value->validated(application->id, availableElementIDs());
                const bool complete = checked.kind == ControlProposal::Kind::complete;
                setProposal(std::move(checked));
                // This ties the proposal to the snapshot it was planned from. If snapshot A is
                // replaced by B afterwards, reviewProposal sees that the IDs differ and asks for a
                // new plan.
                proposalSnapshotID_ = snapshot.id;
                setStatus(complete ? TessalShownText::key("controlCompleteVerifyCurrent",
                                                          "AI reports completion. Verify the current snapshot and "
                                                          "its explanation.")
                                   : TessalShownText::key("controlProposalOnly",
                                                          "Proposal only. Review it below before choosing Execute."));
            } catch (const std::exception&) {
                setError(errorSentence(std::current_exception()));
            }
            endPlanning(token);
        });
}

// Turns the stored proposal into an action waiting for confirmation; nothing is executed here. It
// works on a copy, so the proposal in hand stays the same even if proposal_ is replaced on the
// way.
void AutomationModel::reviewProposal() {
    const auto application = selectedApplication();
    if (!proposal_ || !application) return;
    const auto proposal = *proposal_;
    // A running agent task takes its own path: agentAction builds the action for this run, and the
    // snapshot test further down is not reached. The pending action is set before the dialog is
    // shown, so the dialog has its content when it opens.
    if (isFollowingTask_ && plannerMode_ == "agent" && taskRunID_) {
        try {
            setPendingAction(agentAction(proposal, *application, *taskRunID_));
            setShowConfirmation(true);
        } catch (const std::exception&) {
            const auto reason = errorSentence(std::current_exception());
            setError(reason);
            // A target that cannot be verified counts as a failure and ends the run instead of
            // letting it plan on. startTask clears the count when the goal differs from the last
            // one.
            ++agentFailureCount_;
            // The error shows the whole reason, while the task event keeps at most 400 graphemes
            // of it.
            recordTask(TessalShownText::format("controlReviewTargetFailed",
                                               "Action review could not verify its target: %@.",
                                               {text::graphemePrefix(reason, 400)}));
            stopTask(TessalShownText::key("controlActionNotVerified",
                                          "Agent stopped because the action could not be verified. Restart to read "
                                          "the current app state."),
                     ResponseActivity::State::failed);
        }
        return;
    }
    // The ID test is needed beside the freshness test: a newer snapshot can be perfectly fresh and
    // still number its elements differently from the one the proposal refers to.
    if (!snapshotIsFresh() || !snapshot_ || snapshot_->id != proposalSnapshotID_)
        return setError(TessalShownText::key("controlProposalOldSnapshot",
                                             "Inspect the app and plan again. This proposal belongs to an older "
                                             "snapshot."));
    isReviewingProposal_ = true;
    // The switch below returns from many places, and calls in it may throw. The destructor lowers
    // the flag on each of these ways out, so it cannot stay raised after the method has ended.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{isReviewingProposal_};
    try {
        (void)proposal.validated(application->id, availableElementIDs());
    } catch (const std::exception&) {
        return setError(errorSentence(std::current_exception()));
    }
    // The review's words are made when shown, so that an open review follows the language.
    const auto reviewed = [explanation = proposal.explanation,
                           name = application->name](std::function<std::string()> words) {
        // Each review reads as a common head followed by its own sentence: the explanation, a
        // blank line, "Target: " with the application's name, then what words() returns. The
        // closure owns its copies, since it is called after this method has returned.
        return TessalShownText::made([explanation, name, words = std::move(words)] {
            return TessalAutomationText::reviewFormat("controlReviewTarget", "%@\n\nTarget: %@\n",
                                                      {explanation, name}) +
                   words();
        });
    };
    using Kind = ControlProposal::Kind;
    // Click and typing carry the snapshot's ID in the action, because an element number has
    // meaning only within its snapshot. The other actions need just the application, with the
    // address or key where there is one.
    switch (proposal.kind) {
        case Kind::inspect:
            return review(ReviewedMacAction::inspect(*application), reviewed([] {
                              return TessalAppText::string("controlInspectOnlyReview",
                                                           "Read a new Accessibility snapshot. No control action.");
                          }));
        case Kind::launch:
            return review(ReviewedMacAction::launch(*application), reviewed([] {
                              return TessalAppText::string("controlOpenInstalledApp", "Open this installed app.");
                          }));
        case Kind::activate:
            return review(ReviewedMacAction::activate(*application), reviewed([] {
                              return TessalAppText::string("controlActivateApp", "Bring this app to the front.");
                          }));
        case Kind::openURL: {
            // An address that is missing or that webAddress does not accept opens no review, so
            // the dereferences below have a value.
            if (!proposal.url || !TessalAutomationText::webAddress(*proposal.url)) return;
            return review(ReviewedMacAction::openURL(*proposal.url, *application), reviewed([url = *proposal.url] {
                              return TessalAutomationText::reviewFormat(
                                  "controlOpenSelectedURL", "Open this URL in the selected browser:\n%@", {url});
                          }));
        }
        case Kind::click:
        case Kind::typeText: {
            if (!snapshotIsFresh()) return setError(TessalAutomationText::snapshotTooOld());
            if (!snapshot_ || !proposal.elementID) return;
            const auto element = *proposal.elementID;
            // The text is copied so that an open review keeps describing the element in the
            // snapshot the action names, even after the model has read a newer one.
            const auto snapshotText = snapshot_->text;
            if (proposal.kind == Kind::click)
                return review(
                    ReviewedMacAction::click(*application, snapshot_->id, element), reviewed([element, snapshotText] {
                        return TessalAutomationText::reviewFormat(
                            "controlClickElementReview", "Bring this app to the front and click element [%d].\n\n%@",
                            {element, TessalAutomationText::elementDescription(snapshotText, element)});
                    }));
            // Click has returned above, so from here on the kind is typeText, which needs the new
            // text as well. The review shows that text in full, as the user is approving exactly
            // what will replace the element's value.
            if (!proposal.text) return;
            return review(ReviewedMacAction::type(*application, snapshot_->id, element, *proposal.text),
                          reviewed([element, snapshotText, typed = *proposal.text] {
                              return TessalAutomationText::reviewFormat(
                                  "controlReplaceElementReview",
                                  "Replace the value of element [%d].\n\n%@\n\nNew text:\n%@",
                                  {element, TessalAutomationText::elementDescription(snapshotText, element), typed});
                          }));
        }
        case Kind::pressKey:
            if (!proposal.key) return;
            return review(ReviewedMacAction::key(*application, *proposal.key), reviewed([key = *proposal.key] {
                              return TessalAutomationText::format("controlSendKeyReview",
                                                                  "Bring this app to the front and send %@.",
                                                                  {TessalAutomationText::capitalized(key)});
                          }));
        // Completion and waiting have no action to confirm, so they set a status and open no
        // dialog. A wait is scheduled only when taskPlanned receives it during a task.
        case Kind::complete:
            return setStatus(TessalShownText::key("controlCompleteVerify",
                                                  "AI reports completion. Verify the snapshot and its explanation."));
        case Kind::wait:
            return setStatus(TessalShownText::key("controlSuggestWait",
                                                  "The model suggests waiting. Use Agent mode for scheduled task "
                                                  "steps."));
    }
}

// Starts a task that waits for approval before each action; in agent mode it hands over to
// startAgent before any of the checks and resets below.
void AutomationModel::startTask() {
    if (!requireBuiltinModelForComputerTools()) return;
    if (plannerMode_ == "agent") return startAgent();
    if (!bound() || isFollowingTask_ || isPlanning_ || isExecuting_ || !chatCanPlan() || !accessibilityGranted_) return;
    const auto application = selectedApplication();
    if (!application) return;
    const auto goal = checkedGoal(plannerInstruction_);
    if (!goal)
        return setError(limitText("controlTaskDescriptionLimit", "Describe the task using %@ characters or fewer."));
    stopMonitoring();
    // The comparison has to come before the assignment below, which would make both goals equal.
    // Restarting with the same goal keeps the count of earlier failures.
    if (taskGoal_ != *goal) agentFailureCount_ = 0;
    taskGoal_ = *goal;
    // The application is fixed for the whole task. Each pass compares it with the current
    // selection, so choosing another application keeps the next pass from starting.
    taskApplication_ = application;
    // Events, counters, proposal and pending action are cleared before the run begins, so the
    // first pass counts as step 1 and its history holds nothing from an earlier task.
    setTaskEvents({});
    setApprovedTaskActions(0);
    setTaskPlanningPasses(0);
    setProposal(std::nullopt);
    setPendingAction(std::nullopt);
    setError(std::nullopt);
    const auto runID = beginRun();
    recordTask(TessalShownText::format("controlTaskStarted", "Task started in %@. Goal: %@",
                                       {application->name, text::graphemePrefix(*goal, 350)}));
    planNextTaskStep(runID);
}

// One pass reads the application, then asks the planner for a step, then leaves the decision to
// taskPlanned. A call for a run that has ended or been replaced does nothing, which lets delayed
// callers pass their run ID without further checks.
void AutomationModel::planNextTaskStep(Uuid runID) {
    if (taskRunID_ != runID || !isFollowingTask_ || !bound() || !taskApplication_ ||
        selectedApplicationID_ != taskApplication_->id)
        return;
    // The counters hold what is already done. After 12 passes the thirteenth call stops here, and
    // after 8 approved actions no further step is planned, even if passes remain.
    if (taskPlanningPasses_ > taskPassLimit - 1 || approvedTaskActions_ > taskActionLimit - 1)
        return stopTask(TessalShownText::key("controlSafetyLimit",
                                             "Task paused at its safety limit: up to 12 planning passes and 8 "
                                             "approved actions. Review the latest snapshot."),
                        ResponseActivity::State::stopped);
    const auto application = *taskApplication_;
    const auto controller = ports_.controller;
    offMain<AutomationSnapshot>(
        runStop_.get_token(), [controller, application] { return controller->inspect(application); },
        [this, runID, application](Outcome<AutomationSnapshot> outcome) {
            // The run may have ended or given way to another while the application was being read,
            // so the state is tested again before the snapshot is stored.
            if (outcome.cancelled() || taskRunID_ != runID || !isFollowingTask_ || !bound()) return;
            if (!outcome.value) {
                setError(outcome.message());
                // The old inspection is dropped too, so that a failed reading does not leave an
                // earlier snapshot looking like the current state.
                clearInspection();
                return stopTask(TessalShownText::key("controlInspectionFailed",
                                                     "Task stopped because the app could not be inspected."),
                                ResponseActivity::State::failed);
            }
            const auto snapshot = *outcome.value;
            // Storing the snapshot before planning matters: taskPlanned compares its ID with
            // snapshot_ to find out whether the result still belongs to the current state.
            setSnapshot(snapshot);
            // A pass counts once its reading has succeeded. The raised number is used in the texts
            // below, so the first pass shows "step 1 of 12".
            setTaskPlanningPasses(taskPlanningPasses_ + 1);
            setTaskState(TessalShownText::format("controlPlanningStep", "Reading %@ and planning step %d of 12…",
                                                 {application.name, taskPlanningPasses_}));
            recordTask(TessalShownText::format("controlSnapshotPass", "Pass %d: fresh read-only snapshot captured.",
                                               {taskPlanningPasses_}));
            setProposal(std::nullopt);
            setError(std::nullopt);
            const auto token = Uuid::random();
            planningID_ = token;
            // A stop source that has been asked to stop cannot be reset, so each pass gets a new
            // one; otherwise a cancelled earlier pass would cancel this one at once.
            planningStop_ = std::stop_source();
            setPlanning(true);
            setPlanningControls(true);
            const auto planner = this->planner();
            const auto model = planningModel().value_or(std::string());
            const auto goal = taskGoal_;
            // Taken after this pass was recorded, so the newest of the up to eight lines is the
            // "Pass" event written just above.
            const auto taskHistory = history(taskHistoryEntries);
            offMain<ControlProposal>(
                planningStop_.get_token(),
                [planner, model, goal, snapshot, application, taskHistory] {
                    return planner->proposeControl(model, goal, snapshot.text, application.id, taskHistory);
                },
                [this, runID, token, snapshot, application](Outcome<ControlProposal> planned) {
                    taskPlanned(runID, token, snapshot, application, std::move(planned));
                });
        });
}

// Results are sorted in a fixed order: failures first, then results that no longer belong to the
// run, then an expired snapshot, then validation. Only a proposal that gets through all four is
// stored and acted on. Each early return ends planning with its own token, which has no effect if
// a newer planning has taken over.
void AutomationModel::taskPlanned(Uuid runID, Uuid planningToken, AutomationSnapshot snapshot,
                                  DesktopApplication application, Outcome<ControlProposal> outcome) {
    const auto failed = [this](const std::string& reason) {
        setError(reason);
        stopTask(
            TessalShownText::key("controlPlanningFailed", "Task stopped because the next step could not be planned."),
            ResponseActivity::State::failed);
    };
    if (!outcome.value) {
        // A failure stops the task only if it belongs to the current run and the current planning.
        // A cancelled or overtaken request must not end a task that is still going.
        if (!outcome.cancelled() && taskRunID_ == runID && planningID_ == planningToken) failed(outcome.message());
        return endPlanning(planningToken);
    }
    // A result for another run, application or snapshot is dropped without a message, as it says
    // nothing about the present state.
    if (taskRunID_ != runID || planningID_ != planningToken || selectedApplicationID_ != application.id || !snapshot_ ||
        snapshot_->id != snapshot.id)
        return endPlanning(planningToken);
    // The snapshot can be the right one and still have grown too old while the planner was
    // working. Its elements may have changed by now, so the task stops instead of offering an
    // action on them.
    if (!snapshotIsFresh()) {
        stopTask(TessalShownText::key("controlSnapshotExpiredPlanning",
                                      "Task stopped because the snapshot expired while planning. Start again to read "
                                      "the current app state."),
                 ResponseActivity::State::failed);
        return endPlanning(planningToken);
    }
    ControlProposal proposal;
    try {
        proposal = outcome.value->validated(application.id, availableElementIDs());
    } catch (const std::exception&) {
        failed(errorSentence(std::current_exception()));
        return endPlanning(planningToken);
    }
    // The proposal and its snapshot ID are stored as a pair before any step is taken, because
    // reviewProposal later compares that ID with the current snapshot.
    setProposal(proposal);
    proposalSnapshotID_ = snapshot.id;
    // Planning ends before the step is chosen, while the task is still being followed, so the
    // controls stay on. completeRun turns them off afterwards if the task is done.
    endPlanning(planningToken);
    using Kind = ControlProposal::Kind;
    switch (proposal.kind) {
        case Kind::inspect:
            recordTask(TessalShownText::made([explanation = text::graphemePrefix(proposal.explanation, 300)] {
                return TessalAppText::string("controlRequestedInspection",
                                             "AI requested another read-only inspection: ") +
                       explanation;
            }));
            setTaskState(TessalShownText::key("controlReadingSelectedApp", "Reading the selected app again…"));
            // The new reading is a full pass and uses up one of the 12, so a planner that keeps
            // asking for inspections still comes to an end.
            return scheduleTaskRead(runID);
        case Kind::wait: {
            // A wait without a stated length lasts 5 seconds; the same number goes into the event
            // and the schedule.
            const auto seconds = proposal.seconds.value_or(5);
            recordTask(TessalShownText::format("controlWaitingReason", "Waiting %d seconds: %@",
                                               {seconds, proposal.explanation}));
            return scheduleAgentWait(runID, seconds);
        }
        case Kind::complete:
            return completeRun(proposal.explanation);
        // The remaining kinds act on the computer, so no further pass is scheduled here: the run
        // stays open until the user decides. With 2 actions approved so far the text reads "action
        // 3 of 8".
        default: {
            const auto waiting = TessalShownText::format(
                "controlWaitingApproval", "Waiting for your approval · action %d of 8", {approvedTaskActions_ + 1});
            setTaskState(waiting);
            setStatus(waiting);
            // The kind is named in the language of the moment it is read.
            recordTask(TessalShownText::made([kind = std::string(toRaw(proposal.kind))] {
                return TessalAutomationText::format("controlProposedAction",
                                                    "Proposed %@. Waiting for your review; nothing has been executed.",
                                                    {TessalAutomationLabels::proposalKind(kind)});
            }));
        }
    }
}

// The new ID makes callbacks of an earlier run fail their comparison, and the new stop source
// gives this run a token that nobody has cancelled yet. Callers pass the returned ID along to the
// passes.
Uuid AutomationModel::beginRun() {
    const auto runID = Uuid::random();
    taskRunID_ = runID;
    runStop_ = std::stop_source();
    setFollowingTask(true);
    setPlanningControls(true);
    return runID;
}

void AutomationModel::scheduleTaskRead(Uuid runID) {
    // Each call puts a new token in verificationID_, so if two readings are scheduled, the earlier
    // timer finds a different token and does nothing.
    const auto token = Uuid::random();
    verificationID_ = token;
    after(rereadPause, [this, token, runID] {
        if (verificationID_ != token || taskRunID_ != runID) return;
        // Cleared before the pass starts, so that this reading no longer counts as pending while
        // the pass runs.
        verificationID_.reset();
        planNextTaskStep(runID);
    });
}

// Clearing the run ID is what shuts out late work: timers and results that carry the old ID fail
// their test from here on. The completion is the planner's own report, which is why the texts ask
// the user to verify it.
void AutomationModel::completeRun(const std::string& explanation) {
    setFollowingTask(false);
    taskRunID_.reset();
    taskApplication_.reset();
    setPlanningControls(false);
    const auto done =
        TessalShownText::key("controlTaskCompleteVerify", "AI reports task complete — verify the snapshot.");
    setTaskState(done);
    setStatus(done);
    // The event puts its parts together when it is read, so the heading and the word before the
    // evidence follow the interface language, while the planner's explanation stays as it was
    // given.
    recordTask(TessalShownText::made([done, explanation] {
        return done.text() + TessalAppText::string("controlEvidence", " Evidence: ") + explanation;
    }));
}

}  // namespace tessal
