/*
 * Reads permissions and running apps, inspects the selected app, watches it for changes, shows a
 * live preview of it and keeps the trail of a followed task. Blocking calls go to a worker through
 * `offMain`, and their results return through the executor to the main thread, where a closed
 * model drops them. Repeating and replaceable reads hold a token: a newer start replaces it, a
 * stop clears it, and a late result with another token is ignored. Setters signal only on a real
 * change. `configure` binds the chat's objects and starts the reads; `close` ends the work, tells
 * the host and is final.
 */
#include "TessalApp/Automation/AutomationModel.h"

#include <algorithm>

#include "ModelDomain/Providers/LocalAIError.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/Automation/TessalAutomationHost.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Automation/TessalAutomationPanels.h"
#include "TessalApp/Automation/TessalAutomationText.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalAutomation/Desktop/TessalMacPreviewError.h"
#include "TessalAutomation/DesktopDisplay/MacController.h"

namespace tessal {
namespace {

// The trail keeps its newest entries; `recordTask` appends at the back and drops the oldest from
// the front.
constexpr std::size_t taskEventLimit = 32;
// Applied each time an entry is read, since its text is made anew then.
constexpr std::size_t taskEventCharacters = 900;
// This list runs newest first, so `monitorRead` cuts it at the back.
constexpr std::size_t monitorEventLimit = 30;
// The wait begins once a capture has been handled, so a slow capture delays the next one and two
// never overlap within one preview loop.
constexpr auto previewPause = std::chrono::milliseconds(1000);
constexpr auto samplePause = std::chrono::milliseconds(5000);
// Gives the app time to react to an action before its controls are read for the result.
constexpr auto observationPause = std::chrono::milliseconds(400);

// Width and height from a PNG header, read without decoding the picture.
QSizeF pngSize(const std::string& data) {
    // The signature takes 8 bytes and the first chunk's length and type another 8, so width sits
    // at offset 16 and height at 20, and 24 bytes are enough. Shorter data, or data without the
    // letters at offset 1, gives an invalid size.
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {};
    // PNG stores numbers with the high byte first: the bytes 0, 0, 5, 0 read as 5 * 256 = 1280.
    // Going through unsigned char keeps bytes above 127 from turning negative and spoiling the
    // upper bits.
    const auto word = [&data](std::size_t at) {
        return (static_cast<unsigned>(static_cast<unsigned char>(data[at])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(data[at + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(data[at + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(data[at + 3]));
    };
    return {static_cast<double>(word(16)), static_cast<double>(word(20))};
}

// A shown text changes when it reads differently.
template <typename Signal>
bool assign(AutomationModel* model, std::optional<TessalShownText>& field, std::optional<TessalShownText> value,
            Signal signal) {
    // Compares the words, not how they are made. Two missing texts are the same; a missing and a
    // present one are not.
    const bool same = value ? field && *field == value->text() : !field;
    // Replaced even when the words match, so that a later language change rewords the newer text.
    field = std::move(value);
    if (!same) emit(model->*signal)();
    return !same;
}

// For other values, equality decides: an equal value leaves the field alone and sends nothing. The
// field is set before the signal, so a slot reads the new value. The result tells callers whether
// to send the broader `changed` as well.
template <typename T, typename Signal>
bool assign(AutomationModel* model, T& field, T value, Signal signal) {
    if (field == value) return false;
    field = std::move(value);
    emit(model->*signal)();
    return true;
}

}  // namespace

// A result without an error is not a cancellation, so callers may ask this before they look at the
// value.
template <typename Result>
bool AutomationModel::Outcome<Result>::cancelled() const {
    return error && isCancellation(error);
}

template <typename Result>
std::string AutomationModel::Outcome<Result>::message() const {
    // A model reply that is no proposal is said as such, never as the decoder's own words.
    try {
        // An exception pointer can be sorted by type only by throwing it again; without an error
        // nothing is thrown.
        if (error) std::rethrow_exception(error);
    } catch (const DecodingError&) {
        return text::trimmed(LocalAIError::invalidResponse("").message());
    } catch (...) {
    }
    // Reached for every failure other than a decoding error, the empty handler above having
    // swallowed the rethrow.
    return errorSentence(error);
}

// Runs `job` on the worker and hands its value or its exception to `then` on the main thread.
// `job` must not touch the model, so callers copy what it needs into the closure. `then` is not
// called once the model is gone or closed, but it may come late: a caller whose work can be
// replaced has to compare its token first.
template <typename Result>
void AutomationModel::offMain(std::stop_token stop, std::function<Result()> job,
                              std::function<void(Outcome<Result>)> then) {
    // Tested only in the posted closure. On the worker the model could be deleted between the test
    // and the call.
    const QPointer<AutomationModel> weak(this);
    // A copy for the worker, which may still post when the model no longer exists.
    auto executor = executor_;
    ports_.startWork(stop, [weak, executor, job = std::move(job), then = std::move(then)]() mutable {
        Outcome<Result> outcome;
        try {
            outcome.value = job();
        } catch (...) {
            // Nothing may escape the worker's function, so any exception travels in the outcome.
            outcome.error = std::current_exception();
        }
        executor->post([weak, outcome = std::move(outcome), then = std::move(then)]() mutable {
            if (weak && !weak->closed_) then(std::move(outcome));
        });
    });
}

// The template's body is in this source file, so a call from another one can link only against an
// instantiation made here.
template void AutomationModel::offMain<bool>(std::stop_token, std::function<bool()>,
                                             std::function<void(Outcome<bool>)>);

// No handle to the wait is kept, so it cannot be called off. A closed model drops it; a stopped
// loop drops it by the token that `then` checks.
void AutomationModel::after(std::chrono::milliseconds delay, std::function<void()> then) {
    const QPointer<AutomationModel> weak(this);
    ports_.sleeper->after(delay, [weak, then = std::move(then)] {
        if (weak && !weak->closed_) then();
    });
}

AutomationModel::AutomationModel(Ports ports, QObject* parent)
    : TessalComputerPreviewModel(parent), ports_(std::move(ports)) {
    // Empty ports get a default here. The controller gets none: `refresh`, `inspect` and the
    // monitor return early without one.
    if (!ports_.sleeper) ports_.sleeper = TessalAppSleeper::timers(this);
    if (!ports_.clock) ports_.clock = Clock::system();
    // May still be null when there is no controller either, which `restartControlPreview` checks.
    if (!ports_.previewCapture) ports_.previewCapture = ports_.controller;
    if (!ports_.sampler) ports_.sampler = AutomationSampling::system();
    if (!ports_.startWork)
        ports_.startWork = [](std::stop_token stop, std::function<void()> work) {
            startDetachedWork(std::move(stop), std::move(work));
        };
    executor_ = ports_.executor;
    // Copied after the defaults are in place, so that the clock is the one filled in above.
    clock_ = ports_.clock;
    // Holds the clock itself and not the model, so a copy of `now` stays valid after the model is
    // gone.
    now = [clock = clock_] { return clock->now(); };
    makeReviewPresentation();
    // Shown texts give their words when read, so a new language needs no new values, only a signal
    // for each text that is present, to make the views read it again.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (error_) emit errorChanged();
        if (status_) emit statusChanged();
        if (controlPreviewMessage_) emit controlPreviewMessageChanged();
        if (taskState_) emit taskStateChanged();
        if (browserURLError_) emit browserURLErrorChanged();
        if (!taskEvents_.empty()) emit taskEventsChanged();
        if (!events_.empty()) emit eventsChanged();
        if (pendingAction_) emit pendingActionChanged();
        // The tiles' figures and words are written in the interface language.
        if (systemStatus_) emit systemStatusChanged();
    });
}

// Does nothing more after an earlier `close`. Otherwise the work is ended here, with the host
// still being called.
AutomationModel::~AutomationModel() { close(); }

// A planner port is asked anew on each call. Without one the engine gets the selection's client,
// or null while the model is unbound.
std::shared_ptr<AutomationPlanning> AutomationModel::planner() const {
    if (ports_.planner) return ports_.planner();
    return AutomationPlanning::engine(bound() ? selection_->builtinClient() : nullptr);
}

// --- setters -------------------------------------------------------------------------

void AutomationModel::setError(std::optional<TessalShownText> text) {
    assign(this, error_, std::move(text), &AutomationModel::errorChanged);
}
void AutomationModel::setStatus(std::optional<TessalShownText> text) {
    assign(this, status_, std::move(text), &AutomationModel::statusChanged);
}
void AutomationModel::setSnapshot(std::optional<AutomationSnapshot> snapshot) {
    assign(this, snapshot_, std::move(snapshot), &AutomationModel::snapshotChanged);
}
void AutomationModel::setPendingAction(std::optional<MacActionReview> review) {
    assign(this, pendingAction_, std::move(review), &AutomationModel::pendingActionChanged);
}
void AutomationModel::setProposal(std::optional<ControlProposal> proposal) {
    assign(this, proposal_, std::move(proposal), &AutomationModel::proposalChanged);
}
// Takes a text and not an optional, so a task's last state can be replaced here but not cleared.
void AutomationModel::setTaskState(TessalShownText text) {
    assign(this, taskState_, std::optional(std::move(text)), &AutomationModel::taskStateChanged);
}
void AutomationModel::setExecuting(bool executing) {
    // `isWorking` is made from this flag and those for planning and following, so each of the
    // three also sends the broader signal.
    if (assign(this, isExecuting_, executing, &AutomationModel::isExecutingChanged)) emit changed();
}
void AutomationModel::setPlanning(bool planning) {
    if (assign(this, isPlanning_, planning, &AutomationModel::isPlanningChanged)) emit changed();
}
void AutomationModel::setFollowingTask(bool following) {
    if (assign(this, isFollowingTask_, following, &AutomationModel::isFollowingTaskChanged)) emit changed();
}
void AutomationModel::setApplications(std::vector<DesktopApplication> applications) {
    // The selected app's name is looked up in this list, so a new list can change it without a new
    // selection.
    if (assign(this, applications_, std::move(applications), &AutomationModel::applicationsChanged)) emit changed();
}
void AutomationModel::setNextAgentWake(std::optional<Date> wake) {
    assign(this, nextAgentWake_, wake, &AutomationModel::nextAgentWakeChanged);
}
void AutomationModel::setApprovedTaskActions(int count) {
    assign(this, approvedTaskActions_, count, &AutomationModel::approvedTaskActionsChanged);
}
void AutomationModel::setTaskPlanningPasses(int count) {
    assign(this, taskPlanningPasses_, count, &AutomationModel::taskPlanningPassesChanged);
}
void AutomationModel::setAgentMaximumSteps(int steps) {
    assign(this, agentMaximumSteps_, steps, &AutomationModel::agentMaximumStepsChanged);
}
void AutomationModel::setAgentDecision(std::optional<AgentDecision> decision) {
    assign(this, agentDecision_, std::move(decision), &AutomationModel::agentDecisionChanged);
}
void AutomationModel::setTaskEvents(std::vector<FollowTaskEvent> events) {
    assign(this, taskEvents_, std::move(events), &AutomationModel::taskEventsChanged);
}
void AutomationModel::setEvents(std::vector<MonitorEvent> events) {
    assign(this, events_, std::move(events), &AutomationModel::eventsChanged);
}
void AutomationModel::setSystemStatus(std::optional<SystemStatus> status) {
    assign(this, systemStatus_, std::move(status), &AutomationModel::systemStatusChanged);
}
void AutomationModel::setElementID(std::string text) {
    assign(this, elementID_, std::move(text), &AutomationModel::elementIDChanged);
}
void AutomationModel::setTextToType(std::string text) {
    assign(this, textToType_, std::move(text), &AutomationModel::textToTypeChanged);
}
void AutomationModel::setBrowserURL(std::string text) {
    // The error speaks of the old address. The comparison has to come before the assignment below,
    // after which both would be equal.
    if (text != browserURL_) setBrowserURLError(std::nullopt);
    assign(this, browserURL_, std::move(text), &AutomationModel::browserURLChanged);
}
void AutomationModel::setBrowserURLError(std::optional<TessalShownText> text) {
    assign(this, browserURLError_, std::move(text), &AutomationModel::browserURLErrorChanged);
}
void AutomationModel::setSelectedKey(std::string key) {
    assign(this, selectedKey_, std::move(key), &AutomationModel::selectedKeyChanged);
}
void AutomationModel::setSelectedBrowserID(std::string id) {
    assign(this, selectedBrowserID_, std::move(id), &AutomationModel::selectedBrowserIDChanged);
}
void AutomationModel::setPlannerInstruction(std::string text) {
    assign(this, plannerInstruction_, std::move(text), &AutomationModel::plannerInstructionChanged);
}
void AutomationModel::setShowConfirmation(bool shown) {
    assign(this, showConfirmation_, shown, &AutomationModel::showConfirmationChanged);
}
void AutomationModel::setAutomaticAppChoice(bool on) {
    assign(this, automaticAppChoice_, on, &AutomationModel::automaticAppChoiceChanged);
}
void AutomationModel::setRoutineAutonomy(bool on) {
    assign(this, routineAutonomy_, on, &AutomationModel::routineAutonomyChanged);
}
void AutomationModel::setAgentEffort(AgentEffort effort) {
    assign(this, agentEffort_, effort, &AutomationModel::agentEffortChanged);
}
void AutomationModel::setMonitorInterval(int seconds) {
    assign(this, monitorInterval_, seconds, &AutomationModel::monitorIntervalChanged);
}

void AutomationModel::setPlannerMode(const std::string& mode) {
    if (!assign(this, plannerMode_, mode, &AutomationModel::plannerModeChanged)) return;
    // A proposal belongs to the mode it was planned in.
    setProposal(std::nullopt);
    // The mode decides which list is read: `refreshThen` asks for the available applications in
    // "agent" mode and for `applications` in other modes.
    refresh();
}

void AutomationModel::setPlanningControls(bool planning) {
    // The flag lives in the chat's computer work, so an unbound model has nowhere to put it.
    if (bound()) computerWork_->setPlanningControls(planning);
}

// --- lifecycle -----------------------------------------------------------------------

void AutomationModel::configure(TessalAutomationHost& host, Chat chat) {
    // The host is kept by address and called until `close` has finished, so it must live at least
    // that long.
    host_ = &host;
    selection_ = chat.selection;
    downloads_ = chat.downloads;
    computerWork_ = chat.computerWork;
    chatActions_ = chat.chatActions;
    foregroundRun_ = std::move(chat.foregroundRun);
    if (bound()) {
        setConsent(computerWork_->consent());
        // Weak, because the computer work may hold this callback longer than the model lives.
        const QPointer<AutomationModel> weak(this);
        computerWork_->stopAutomation = [weak] {
            if (weak) weak->close();
        };
        // Whether a model can plan is worked out on each read, so a change of selection is passed
        // on without storing anything.
        connect(selection_, &TessalModelSelectionModel::changed, this, &AutomationModel::modelAvailableChanged);
    }
    // A waiting goal is taken once the permissions are known.
    refreshThen([this] {
        // Asked now and not before the read, since the goal may have come or gone while the worker
        // was busy.
        if (bound() && computerWork_->pendingAgentGoal()) acceptPendingGoal(*computerWork_->pendingAgentGoal());
    });
    // Sampling needs neither a bound chat nor a permission, so it does not wait for the refresh.
    startPerformanceMonitoring();
}

void AutomationModel::close() {
    if (closed_) return;
    // `closed_` is set only at the end. The stops come first, while the model still counts as
    // open, because they signal the views and report to the host.
    stopControlPreview();
    stopTask(TessalShownText::key("controlPanelClosed", "Task stopped when the panel closed."),
             ResponseActivity::State::stopped);
    stopMonitoring();
    // No task is followed any more at this point, so this cancels just a single planning request.
    cancelPlanning();
    cancelExecution();
    setPendingAction(std::nullopt);
    performanceID_.reset();
    performanceStop_.request_stop();
    // Still set only if no task was being followed, since `stopTask` reports through `recordTask`,
    // which then clears it. What is left is a goal that never began, and the chat is told so.
    if (chatRequestID_ && bound()) {
        const auto id = *chatRequestID_;
        host_->finishComputerActivity(id, ResponseActivity::State::stopped);
        host_->reportAgentProgress(
            id,
            TessalAppText::string("controlGoalNotStarted",
                                  "Computer work was not started. The control panel closed before the goal began."),
            {}, true);
    }
    chatRequestID_.reset();
    // From here `offMain` and `after` drop what is still on its way, and `refreshThen` and
    // `inspect` refuse new reads.
    closed_ = true;
    // Not replaced by a new source, unlike the others, since a closed model is not opened again.
    lifetimeStop_.request_stop();
}

void AutomationModel::refresh() { refreshThen({}); }

// A newer refresh takes over the token, so only the latest one is applied. `then` belongs to its
// own read: it does not run when that read fails or is overtaken.
void AutomationModel::refreshThen(std::function<void()> then) {
    if (closed_ || !ports_.controller) return;
    const auto token = Uuid::random();
    refreshID_ = token;
    const auto controller = ports_.controller;
    // Read here, on the main thread, so the worker does not touch the model's field.
    const bool agent = plannerMode_ == "agent";
    struct Reading {
        MacPermissionState permissions;
        std::vector<DesktopApplication> applications;
        bool privacySettings = false;
    };
    // The outcome carries only a bool, so the readings travel beside it. The worker writes them
    // before it posts and the main thread reads them afterwards, so no lock is needed.
    auto reading = std::make_shared<Reading>();
    offMain<bool>(
        lifetimeStop_.get_token(),
        [controller, agent, reading] {
            reading->permissions = controller->permissions();
            reading->applications = agent ? controller->availableApplications() : controller->applications();
            reading->privacySettings = controller->canOpenPrivacySettings();
            return true;
        },
        [this, token, reading, then = std::move(then)](Outcome<bool> outcome) {
            if (refreshID_ != token) return;
            refreshID_.reset();
            // A failed read leaves the earlier permissions and the earlier list in place.
            if (!outcome.value) return;
            if (canOpenPrivacySettings_ != reading->privacySettings) {
                canOpenPrivacySettings_ = reading->privacySettings;
                emit accessibilityGrantedChanged();
            }
            // Comes before `then`, which counts on the new permissions and the new selection.
            applyPermissions(reading->permissions, std::move(reading->applications));
            if (then) then();
        });
}

void AutomationModel::applyPermissions(const MacPermissionState& permissions,
                                       std::vector<DesktopApplication> applications) {
    assign(this, accessibilityGranted_, permissions.accessibilityGranted,
           &AutomationModel::accessibilityGrantedChanged);
    // The chat's goal said it waits for the permission; once granted it says what comes next.
    if (accessibilityGranted_ && goalAwaitsPermission_ && bound()) permissionGrantedForGoal();
    if (screenCaptureGranted_ != permissions.screenCaptureGranted) {
        screenCaptureGranted_ = permissions.screenCaptureGranted;
        emit changed();
    }
    setApplications(std::move(applications));
    // A selected app that is missing from the new list gives way to the first one listed, or to
    // none when the list is empty.
    const bool listed = selectedApplicationID_ && std::any_of(applications_.begin(), applications_.end(),
                                                              [this](const DesktopApplication& application) {
                                                                  return application.id == *selectedApplicationID_;
                                                              });
    // A new selection restarts the preview itself.
    const bool restarted =
        !listed &&
        selectedApplicationID_ != (applications_.empty() ? std::nullopt : std::optional(applications_.front().id));
    // With b selected and a new list of a and c, a is selected: `selectionChanged` stops the task
    // and restarts the preview, and `restarted` is true. With nothing selected and an empty list
    // both sides are none, so `restarted` is false and the preview is restarted below.
    if (!listed)
        setSelectedApplicationID(applications_.empty() ? std::nullopt : std::optional(applications_.front().id));
    // Neither the monitor nor a task goes on without Accessibility, and the snapshot read under it
    // is dropped. `stopTask` does nothing when no task is followed.
    if (!accessibilityGranted_) {
        stopMonitoring();
        stopTask(TessalShownText::key("controlAccessibilityUnavailable",
                                      "Task stopped because Accessibility permission is unavailable."),
                 ResponseActivity::State::failed);
        clearInspection();
    }
    // The selection stayed, but the capture permission or the app's process may have changed, so
    // the preview has to be looked at again.
    if (!restarted) restartControlPreview();
}

void AutomationModel::requestAccessibility() {
    if (closed_ || !ports_.controller) return;
    // Asking for the system's permission also gives the app's own consent, which is kept apart
    // from it.
    if (bound() && computerWork_->consent()) computerWork_->consent()->setControlAllowed(true);
    const auto controller = ports_.controller;
    offMain<bool>(
        lifetimeStop_.get_token(),
        [controller] {
            controller->requestAccessibility();
            return true;
        },
        [this](Outcome<bool>) {
            // Runs after a failed request as well. It only starts a read, so the status below is
            // set before the new permissions are known.
            refresh();
            setStatus(TessalShownText::format("controlAllowAndRefresh", "Allow Tessal in %@, then refresh permissions.",
                                              {TessalAutomationText::accessibilitySettingsLocation()}));
        });
}

void AutomationModel::turnOffControl() {
    // Consent goes before the running work is stopped, so it is already withdrawn while the stops
    // take effect.
    if (bound() && computerWork_->consent()) computerWork_->consent()->setControlAllowed(false);
    stopMonitoring();
    stopVisibleComputerWork();
    refresh();
}

void AutomationModel::openPrivacySettings() {
    if (!ports_.controller) return;
    const auto controller = ports_.controller;
    offMain<bool>(
        lifetimeStop_.get_token(),
        [controller] {
            // Nothing follows from the outcome: the permissions are read again by a later refresh.
            controller->openPrivacySettings();
            return true;
        },
        [](Outcome<bool>) {});
}

// Returns a copy, looked up on each call. Closures can keep it while the list changes, and an id
// whose app has left the list gives none.
std::optional<DesktopApplication> AutomationModel::selectedApplication() const {
    if (!selectedApplicationID_) return std::nullopt;
    for (const auto& application : applications_)
        if (application.id == *selectedApplicationID_) return application;
    return std::nullopt;
}

void AutomationModel::setSelectedApplicationID(std::optional<std::string> id) {
    // The early return matters: choosing the same app again must not stop its task or clear its
    // snapshot.
    if (selectedApplicationID_ == id) return;
    const auto previous = selectedApplicationID_;
    // Set before the signals and before `selectionChanged`, which restarts the preview for the app
    // named here.
    selectedApplicationID_ = std::move(id);
    emit selectedApplicationIDChanged();
    emit changed();
    selectionChanged(previous);
}

void AutomationModel::selectionChanged(const std::optional<std::string>&) {
    // While `isRoutingApplication_` is set, a change of app keeps the task, the snapshot and the
    // proposal, and only the preview follows the new app.
    if (!isRoutingApplication_) {
        stopTask(TessalShownText::key("controlSelectedAppChanged", "Task stopped because the selected app changed."),
                 ResponseActivity::State::stopped);
        stopMonitoring();
        cancelPlanning();
        cancelExecution();
        setSnapshot(std::nullopt);
        setProposal(std::nullopt);
        setEvents({});
        // Clears the status that `stopTask` may have just written; its reason stays in the task
        // state and in the trail.
        setStatus(std::nullopt);
        setPendingAction(std::nullopt);
        setShowConfirmation(false);
    }
    restartControlPreview();
}

bool AutomationModel::snapshotIsFresh() const {
    return TessalAutomationText::snapshotIsFresh(snapshot_, selectedApplicationID_, currentTime());
}

std::set<std::int64_t> AutomationModel::availableElementIDs() const {
    // Without a snapshot no element can be named, so the set is empty.
    return snapshot_ ? TessalAutomationText::elementIDs(snapshot_->text) : std::set<std::int64_t>{};
}

std::string AutomationModel::elementDescription(std::int64_t elementID) const {
    return TessalAutomationText::elementDescription(snapshot_ ? std::optional(snapshot_->text) : std::nullopt,
                                                    elementID);
}

void AutomationModel::inspect() {
    const auto application = selectedApplication();
    if (closed_ || !application || !ports_.controller) return;
    const auto token = Uuid::random();
    // A second inspection replaces the token, so the answer of the first is ignored even if it
    // comes later.
    inspectionID_ = token;
    const auto controller = ports_.controller;
    offMain<AutomationSnapshot>(
        lifetimeStop_.get_token(), [controller, application] { return controller->inspect(*application); },
        [this, token, application](Outcome<AutomationSnapshot> outcome) {
            if (inspectionID_ != token) return;
            inspectionID_.reset();
            // A change of selection does not clear `inspectionID_`, so the token alone would let
            // the snapshot of the former app through.
            if (selectedApplicationID_ != application->id) return;
            if (outcome.value) {
                setSnapshot(std::move(outcome.value));
                setError(std::nullopt);
                // A proposal was planned on an earlier snapshot and does not carry over to this
                // one.
                setProposal(std::nullopt);
                setStatus(
                    TessalShownText::key("controlSnapshotLocal", "Snapshot captured locally. No AI request was made."));
                return;
            }
            // A cancelled read is not a failure: the snapshot and the error text stay as they
            // were.
            if (outcome.cancelled()) return;
            setError(outcome.message());
            clearInspection();
            stopMonitoring();
            // A lost permission or an app that has quit can be behind the failure, so both are
            // read again.
            refresh();
        });
}

// Drops the snapshot together with what rests on it: the proposal, the action waiting for an
// answer and its confirmation.
void AutomationModel::clearInspection() {
    setSnapshot(std::nullopt);
    setProposal(std::nullopt);
    proposalSnapshotID_.reset();
    setPendingAction(std::nullopt);
    setShowConfirmation(false);
}

void AutomationModel::stopTask(TessalShownText reason, ResponseActivity::State state) {
    // Callers need not ask whether a task is followed; without one this changes nothing, and the
    // given reason is not shown.
    if (!isFollowingTask_) return;
    // Goes first, because `recordTask` at the end reads this flag to send the final report and let
    // go of the chat's request.
    setFollowingTask(false);
    // Clearing the tokens makes results still on their way count for nothing, even where the
    // worker cannot be stopped in time.
    taskRunID_.reset();
    taskApplication_.reset();
    verificationID_.reset();
    runStop_.request_stop();
    // A source that was stopped stays stopped, so without a new one the next run would begin
    // cancelled.
    runStop_ = std::stop_source();
    // Only the request: `cancelPlanning` is the entry that ends a followed task by coming here.
    cancelPlanningRequest();
    cancelExecution();
    policyCheckID_.reset();
    setPendingAction(std::nullopt);
    setShowConfirmation(false);
    setProposal(std::nullopt);
    setNextAgentWake(std::nullopt);
    setTaskState(reason);
    setStatus(reason);
    // Must come before `recordTask`, which clears the request's id once the task is over.
    if (chatRequestID_ && bound()) host_->finishComputerActivity(*chatRequestID_, state);
    // Last, since the report it sends to the host includes the task state set above.
    recordTask(reason);
}

// Planning inside a followed task is part of that task, so cancelling it ends the whole task and
// not just the current step.
void AutomationModel::cancelPlanning() {
    if (isFollowingTask_)
        stopTask(TessalShownText::key("controlStoppedByUser", "Task stopped by you."),
                 ResponseActivity::State::stopped);
    else
        cancelPlanningRequest();
}

void AutomationModel::cancelPlanningRequest() {
    // The cleared id rejects a plan that arrives after all, while the stop request asks the worker
    // to give up early.
    planningID_.reset();
    planningStop_.request_stop();
    planningStop_ = std::stop_source();
    setPlanning(false);
    setPlanningControls(false);
}

void AutomationModel::cancelExecution() {
    // Stopping is a request, not a force: an action the worker has already begun may still finish,
    // and clearing the id only keeps its result from counting.
    executionID_.reset();
    executionStop_.request_stop();
    executionStop_ = std::stop_source();
    setExecuting(false);
    // Runs also when nothing is executing, so `changed` is sent only if there was feedback to
    // remove.
    if (controlFeedback_) {
        controlFeedback_.reset();
        emit changed();
    }
    if (ports_.overlay) ports_.overlay->clear();
}

void AutomationModel::stopVisibleComputerWork() {
    // Ends a followed task. The calls after it cover planning, an execution or a confirmation
    // outside a task, and find nothing left to end when a task was stopped here.
    stopTask(TessalShownText::key("controlStoppedByUser", "Task stopped by you."), ResponseActivity::State::stopped);
    cancelPlanning();
    cancelExecution();
    setPendingAction(std::nullopt);
    setShowConfirmation(false);
}

// --- change monitor and sampling ------------------------------------------------------

void AutomationModel::startMonitoring() {
    // Ends a monitor that is running, also when the checks below then refuse the new one.
    stopMonitoring();
    // Task and monitor both replace the snapshot, so a monitor is refused while a task is
    // followed.
    if (isFollowingTask_) {
        setError(TessalShownText::key("controlStopBeforeMonitor",
                                      "Stop the current task before starting a separate change monitor."));
        return;
    }
    const auto application = selectedApplication();
    if (!accessibilityGranted_ || !application) {
        setError(TessalShownText::key("controlMonitorPermission",
                                      "Choose an app and allow Accessibility before starting the monitor."));
        return;
    }
    assign(this, isMonitoring_, true, &AutomationModel::isMonitoringChanged);
    previousMonitorText_.reset();
    const auto token = Uuid::random();
    monitorID_ = token;
    // The first read starts at once; later ones wait for the interval.
    monitorRead(token, *application);
}

void AutomationModel::stopMonitoring() {
    // Without its token the loop ends by itself: a wait still running finds another token and
    // reads nothing. The events gathered so far are kept.
    monitorID_.reset();
    monitorStop_.request_stop();
    monitorStop_ = std::stop_source();
    assign(this, isMonitoring_, false, &AutomationModel::isMonitoringChanged);
    previousMonitorText_.reset();
}

void AutomationModel::monitorRead(Uuid token, DesktopApplication application) {
    // Entered again after each wait. Another token or another selected app ends the loop here
    // without a message.
    if (monitorID_ != token || selectedApplicationID_ != application.id || !ports_.controller) return;
    const auto controller = ports_.controller;
    offMain<AutomationSnapshot>(
        monitorStop_.get_token(), [controller, application] { return controller->inspect(application); },
        [this, token, application](Outcome<AutomationSnapshot> outcome) {
            if (outcome.cancelled() || monitorID_ != token) return;
            // One failed read ends the monitor, unlike the performance samples, which go on.
            if (!outcome.value) return monitorFailed(token, outcome.message());
            if (selectedApplicationID_ != application.id) return;
            // Only the text used for comparing is normalized; the snapshot keeps the text as it
            // was read.
            const auto text = TessalAutomationText::normalized(outcome.value->text);
            std::optional<TessalShownText> event;
            // The first read has nothing to compare with and records the start. Later reads add an
            // event only when the text differs, so an unchanged app adds nothing.
            if (!previousMonitorText_)
                event = TessalShownText::format("controlMonitorStarted",
                                                "Monitoring started for %@. Initial snapshot captured.",
                                                {application.name});
            else if (*previousMonitorText_ != text)
                event = TessalAutomationText::changeSummary(*previousMonitorText_, text);
            if (event) {
                // Changed as a copy and set as a whole, so that `setEvents` can compare the lists
                // and signal.
                auto events = events_;
                events.insert(events.begin(), MonitorEvent{Uuid::random(), outcome.value->capturedAt, *event});
                // With 30 events held, the insert at the front makes 31, and the resize drops the
                // last one, the oldest.
                if (events.size() > monitorEventLimit) events.resize(monitorEventLimit);
                setEvents(std::move(events));
            }
            // Each read becomes the base for the next, so a change is told once and not again on
            // every round.
            previousMonitorText_ = text;
            // Moved only now, because the event above takes its time from the same snapshot.
            setSnapshot(std::move(outcome.value));
            // The interval is read on each round, so a new setting takes effect once the wait
            // already running is over.
            after(std::chrono::seconds(monitorInterval_),
                  [this, token, application] { monitorRead(token, application); });
        });
}

void AutomationModel::monitorFailed(Uuid token, const std::string& reason) {
    if (monitorID_ != token) return;
    // No next read is planned on this path and `stopMonitoring` clears the token, so the monitor
    // stays off until it is started again.
    setError(TessalShownText::format("controlMonitorStopped", "Monitoring stopped. %@", {reason}));
    clearInspection();
    stopMonitoring();
    refresh();
}

void AutomationModel::startPerformanceMonitoring() {
    // A second start replaces the first loop, so samples are not taken twice as often.
    performanceStop_.request_stop();
    performanceStop_ = std::stop_source();
    const auto token = Uuid::random();
    performanceID_ = token;
    samplePerformance(token);
}

void AutomationModel::samplePerformance(Uuid token) {
    if (performanceID_ != token || !ports_.sampler) return;
    const auto sampler = ports_.sampler;
    offMain<SystemStatus>(
        performanceStop_.get_token(), [sampler] { return sampler->sample(); },
        [this, token](Outcome<SystemStatus> outcome) {
            if (performanceID_ != token) return;
            // A failed sample keeps the last figures on show, and the loop still goes on.
            if (outcome.value) setSystemStatus(std::move(outcome.value));
            after(samplePause, [this, token] { samplePerformance(token); });
        });
}

// --- live preview and feedback ---------------------------------------------------------

void AutomationModel::restartControlPreview() {
    // Clears the old picture first, so that nothing of the former app stays when one of the checks
    // below refuses a new preview.
    stopControlPreview();
    if (!screenCaptureGranted_ || closed_ || !ports_.previewCapture) return;
    const auto application = selectedApplication();
    // An app can be listed without running; a process id below 1 marks that, and there is no
    // window of it to capture.
    if (!application || application->processIdentifier < 1) return;
    const auto token = Uuid::random();
    controlPreviewGeneration_ = token;
    capturePreview(token, *application);
}

void AutomationModel::stopControlPreview() {
    controlPreviewGeneration_.reset();
    previewStop_.request_stop();
    previewStop_ = std::stop_source();
    // Noted before the fields are cleared, so that signals go out only for what was really shown,
    // and only after the clearing, when a slot reads the empty state.
    const bool shown = controlPreview_ || controlPreviewMessage_ || controlFeedback_;
    const bool pictured = controlPreview_.has_value();
    controlPreview_.reset();
    controlPreviewBytes_.clear();
    controlFeedback_.reset();
    if (controlPreviewMessage_) {
        controlPreviewMessage_.reset();
        emit controlPreviewMessageChanged();
    }
    if (ports_.overlay) ports_.overlay->clear();
    if (pictured) emit previewImageChanged();
    if (shown) emit changed();
}

void AutomationModel::capturePreview(Uuid token, DesktopApplication application) {
    // The round after a pause comes in here too and ends the loop if the preview was stopped or
    // another app selected.
    if (controlPreviewGeneration_ != token || selectedApplicationID_ != application.id) return;
    const auto capture = ports_.previewCapture;
    // The picture's bytes and size are made on the worker: the main thread only swaps them in.
    struct Captured {
        TessalMacControlPreview preview;
        QByteArray bytes;
        QSizeF size;
    };
    offMain<Captured>(
        previewStop_.get_token(),
        [capture, application] {
            Captured captured{capture->capturePreview(application), {}, {}};
            // Needs the encoded bytes, so it has to run before they are cleared below.
            captured.size = pngSize(captured.preview.imageData);
            captured.bytes = QByteArray(captured.preview.imageData.data(),
                                        static_cast<qsizetype>(captured.preview.imageData.size()));
            // The byte array holds its own copy, so keeping the string as well would hold each
            // picture twice.
            captured.preview.imageData.clear();
            return captured;
        },
        [this, token, application](Outcome<Captured> outcome) {
            if (outcome.cancelled()) return;
            if (controlPreviewGeneration_ != token || selectedApplicationID_ != application.id) return;
            std::optional<TessalShownText> text;
            bool permissionMissing = false;
            // Noted before the preview is replaced or dropped, because the choice of signals below
            // depends on it.
            const bool wasShown = controlPreview_.has_value();
            // The same picture of a window that did not change or move is not shown again.
            if (outcome.value && wasShown && outcome.value->bytes == controlPreviewBytes_ &&
                outcome.value->preview.screenFrame == controlPreview_->screenFrame &&
                outcome.value->preview.covered == controlPreview_->covered) {
                // Only the time moves on. The picture's number and so its address stay, and no
                // view loads it again.
                controlPreview_->capturedAt = outcome.value->preview.capturedAt;
                after(previewPause, [this, token, application] { capturePreview(token, application); });
                return;
            }
            if (outcome.value) {
                controlPreviewSize_ = outcome.value->size;
                controlPreviewBytes_ = std::move(outcome.value->bytes);
                controlPreview_ = std::move(outcome.value->preview);
                // The number is part of the image's address. QML caches pictures by address, so
                // the same one could go on showing the old picture.
                ++controlPreviewNumber_;
            } else {
                // A failed capture also removes the last picture, so that it is not taken for the
                // app's present state.
                controlPreview_.reset();
                controlPreviewBytes_.clear();
                text = TessalShownText::key("controlPreviewFailed", "Could not capture the app preview.");
                try {
                    // Thrown again to sort it by type. A failed encoding and exceptions of other
                    // types keep the general text set above.
                    std::rethrow_exception(outcome.error);
                } catch (const TessalMacPreviewError& failure) {
                    if (failure.kind() == TessalMacPreviewError::Kind::permissionRequired) {
                        permissionMissing = true;
                        text = TessalShownText::key("controlPreviewPermission",
                                                    "Allow screen capture to see the app while Tessal works.");
                    } else if (failure.kind() != TessalMacPreviewError::Kind::encodingFailed) {
                        // The kinds left over, neither permission nor encoding, are shown as
                        // waiting, and the next round tries again.
                        text = TessalShownText::key("controlPreviewWaiting", "Waiting for a visible app window");
                    }
                } catch (...) {
                }
            }
            // Compares the words and is worked out before the field is replaced; afterwards the
            // old message would be gone.
            const bool messageChanged = controlPreviewMessage() != (text ? std::optional(text->text()) : std::nullopt);
            controlPreviewMessage_ = std::move(text);
            if (messageChanged) emit controlPreviewMessageChanged();
            if (permissionMissing) {
                // Ends the loop: no next round is planned. The preview comes back when a refresh
                // finds the permission granted and `applyPermissions` restarts it.
                screenCaptureGranted_ = false;
                controlPreviewGeneration_.reset();
            }
            // Sent for a new picture and also for the loss of one, but not when a failure follows
            // a failure.
            if (outcome.value || wasShown) emit previewImageChanged();
            // A picture after a picture changes nothing else the card shows.
            if (permissionMissing || messageChanged || !outcome.value || !wasShown) emit changed();
            if (permissionMissing) return;
            // Other failures are tried again, as a window that is hidden now may be visible in the
            // next round.
            after(previewPause, [this, token, application] { capturePreview(token, application); });
        });
}

void AutomationModel::recordSuccessfulControlAction(const ReviewedMacAction& action,
                                                    std::optional<ScreenRect> targetFrame) {
    using Kind = ReviewedMacAction::Kind;
    // A page opened without a named app has nothing to attach feedback to. For the other kinds the
    // caller must supply an application, whose id is read below.
    if (action.kind == Kind::openURL && !action.application) return;
    std::string title;
    switch (action.kind) {
        case Kind::launch:
            title = TessalAppText::string("controlActionOpen", "Opened the app");
            break;
        case Kind::activate:
            title = TessalAppText::string("controlActionActivate", "Switched to the app");
            break;
        case Kind::openURL:
            title = TessalAppText::string("controlActionNavigate", "Opened a web page");
            break;
        case Kind::click:
            title = TessalAppText::string("controlActionClick", "Clicked a control");
            break;
        case Kind::type:
            title = TessalAppText::string("controlActionType", "Entered text");
            break;
        case Kind::key:
            title = TessalAppText::string("controlActionKey", "Sent a keyboard command");
            break;
        case Kind::inspect:
            title = TessalAppText::string("controlActionInspect", "Read the app controls");
            break;
    }
    // Only a click and typed text aim at one element on the screen, so a frame given with another
    // kind is not kept.
    const bool framed = action.kind == Kind::click || action.kind == Kind::type;
    controlFeedback_ =
        TessalComputerActionFeedback{title, action.application->id, framed ? targetFrame : std::nullopt, currentTime()};
    emit changed();
    if (ports_.overlay) ports_.overlay->show(title, controlFeedback_->targetFrame, std::nullopt);
}

// --- the task trail and result observation --------------------------------------------

void AutomationModel::recordTask(TessalShownText summary) {
    auto events = taskEvents_;
    // The text is cut when it is read and not here, so the limit holds for the wording in whatever
    // language is shown then.
    events.push_back({Uuid::random(), currentTime(), TessalShownText::made([summary = std::move(summary)] {
                          return text::graphemePrefix(summary.text(), taskEventCharacters);
                      })});
    // With 33 entries, the end less 32 is the second entry, so just the oldest one is erased.
    if (events.size() > taskEventLimit) events.erase(events.begin(), events.end() - taskEventLimit);
    setTaskEvents(std::move(events));
    // Work that no chat asked for keeps its trail here and reports to nobody.
    if (!chatRequestID_) return;
    if (bound()) {
        std::vector<std::string> trace;
        trace.reserve(taskEvents_.size());
        // The host gets the whole trail each time and not just the new entry. The last argument of
        // the report is true once the task is over.
        for (const auto& event : taskEvents_) trace.push_back(event.summary.text());
        host_->reportAgentProgress(*chatRequestID_, taskState(), trace, !isFollowingTask_);
    }
    // The final report is out, so later entries must not be sent to that chat request.
    if (!isFollowingTask_) chatRequestID_.reset();
}

void AutomationModel::observeTaskResult(Uuid runID, std::string before, std::string actionSummary) {
    if (!taskApplication_ || !ports_.controller) return;
    const auto token = Uuid::random();
    // A newer observation replaces one still waiting, so an action's result is not read twice.
    verificationID_ = token;
    const auto application = *taskApplication_;
    after(observationPause, [this, token, runID, application, before = std::move(before),
                             actionSummary = std::move(actionSummary)] {
        // During the pause the task may have stopped, a new run may have begun or another app may
        // have been selected, so nothing is read for the old one.
        if (verificationID_ != token || taskRunID_ != runID || selectedApplicationID_ != application.id) return;
        const auto controller = ports_.controller;
        offMain<AutomationSnapshot>(
            runStop_.get_token(), [controller, application] { return controller->inspect(application); },
            [this, token, runID, before, actionSummary](Outcome<AutomationSnapshot> outcome) {
                // The selection is not compared again: outside routing, a change of app stops the
                // task, which clears both ids.
                if (outcome.cancelled() || verificationID_ != token || taskRunID_ != runID) return;
                verificationID_.reset();
                if (!outcome.value) {
                    // The action was sent, but its effect is unknown. Agent mode puts that in the
                    // trail and ends through `endAfterSentAction`; other modes stop the task as
                    // failed.
                    if (plannerMode_ == "agent") {
                        // The sentence it goes into adds its own full stop, so "Not found." is cut
                        // to "Not found" to avoid two in a row.
                        auto reason = text::graphemePrefix(outcome.message(), 400);
                        while (!reason.empty() && reason.back() == '.') reason.pop_back();
                        recordTask(TessalShownText::format("controlTrailResultUnreadable",
                                                           "The action was sent, but its result could not be read: "
                                                           "%@. Verify the actual app state before considering a "
                                                           "repeat.",
                                                           {reason}));
                        clearInspection();
                        return endAfterSentAction();
                    }
                    setError(outcome.message());
                    clearInspection();
                    stopTask(TessalShownText::key("controlResultInspectionFailed",
                                                  "Task stopped because the action result could not be "
                                                  "inspected. Verify the app before retrying."),
                             ResponseActivity::State::failed);
                    return;
                }
                // From here on `after` is this text and hides the method of the same name. Both
                // texts are normalized in the same way, so only a real difference counts as a
                // change.
                const auto after = TessalAutomationText::normalized(outcome.value->text);
                const auto previous = TessalAutomationText::normalized(before);
                setSnapshot(std::move(outcome.value));
                // The change's lines are the app's; the words around them follow the language.
                const auto change = previous == after ? std::optional<std::string>()
                                                      : TessalAutomationText::changeSummary(previous, after);
                // The text is made again on each reading, so the action's number is copied now;
                // read later, the field could already count further actions.
                recordTask(TessalShownText::made([action = approvedTaskActions_, actionSummary, change] {
                    return TessalAutomationText::format(
                        "controlObservedAction", "Approved action %d: %@\nObserved: %@",
                        {action, actionSummary,
                         change.value_or(
                             TessalAppText::string("controlNoVisibleChange", "No visible text change was observed."))});
                }));
                // The snapshot and the trail are up to date by now, so the next step is planned
                // after the result has been recorded.
                if (plannerMode_ == "agent")
                    planNextAgentStep(runID);
                else
                    planNextTaskStep(runID);
            });
    });
}

// --- views -----------------------------------------------------------------------------

QVariantList AutomationModel::applicationsView() const {
    QVariantList list;
    // The view gets a plain flag in place of the process id: above zero means running.
    for (const auto& application : applications_)
        list.append(QVariantMap{{"id", QString::fromStdString(application.id)},
                                {"name", QString::fromStdString(application.name)},
                                {"isRunning", application.processIdentifier > 0}});
    return list;
}

void AutomationModel::selectApplication(const QString& id) {
    // An empty text stands for no selection, and the text getter gives no selection back in the
    // same way.
    setSelectedApplicationID(id.isEmpty() ? std::nullopt : std::optional(id.toStdString()));
}

QVariantMap AutomationModel::snapshotView() const {
    // An empty map stands for no snapshot, so a view has to expect missing keys.
    if (!snapshot_) return {};
    return {{"id", QString::fromStdString(snapshot_->id.text())},
            {"applicationName", QString::fromStdString(snapshot_->applicationName)},
            {"text", QString::fromStdString(snapshot_->text)},
            {"capturedAt", snapshot_->capturedAt.referenceSeconds()}};
}

// Serves the monitor's events and the task's trail. The summary is read here, so the list comes
// out in the current language.
static QVariantList eventList(const std::vector<FollowTaskEvent>& events) {
    QVariantList list;
    for (const auto& event : events)
        list.append(QVariantMap{{"id", QString::fromStdString(event.id.text())},
                                {"date", event.date.referenceSeconds()},
                                {"summary", QString::fromStdString(event.summary.text())}});
    return list;
}

QVariantList AutomationModel::eventsView() const { return eventList(events_); }
QVariantList AutomationModel::taskEventsView() const { return eventList(taskEvents_); }

QVariantMap AutomationModel::pendingActionView() const {
    // The map is empty when nothing waits for an answer. Of the run only its presence is passed
    // on, not its id.
    if (!pendingAction_) return {};
    return {{"id", QString::fromStdString(pendingAction_->id.text())},
            {"details", QString::fromStdString(pendingAction_->details.text())},
            {"isAgentAction", pendingAction_->isAgentAction},
            {"belongsToRun", pendingAction_->taskRunID.has_value()}};
}

QVariantMap AutomationModel::proposalView() const {
    if (!proposal_) return {};
    // The size is passed with the data, so the raw name need not end in a zero byte.
    QVariantMap map{{"kind", QString::fromUtf8(toRaw(proposal_->kind).data(),
                                               static_cast<qsizetype>(toRaw(proposal_->kind).size()))},
                    {"explanation", QString::fromStdString(proposal_->explanation)}};
    // Missing fields are left out and not sent empty, so the view can tell an empty text from
    // none.
    if (proposal_->elementID) map.insert("elementID", static_cast<qlonglong>(*proposal_->elementID));
    if (proposal_->text) map.insert("text", QString::fromStdString(*proposal_->text));
    if (proposal_->url) map.insert("url", QString::fromStdString(*proposal_->url));
    if (proposal_->key) map.insert("key", QString::fromStdString(*proposal_->key));
    return map;
}

QVariantMap AutomationModel::systemStatusView() const {
    if (!systemStatus_) return {};
    // The byte counts go out as doubles, the number type of QML scripts, which holds whole numbers
    // exactly up to 2^53.
    QVariantMap map{
        {"memoryFreeBytes", static_cast<double>(systemStatus_->memoryFreeBytes)},
        {"diskFreeBytes", static_cast<double>(systemStatus_->diskFreeBytes)},
        {"thermalState", QString::fromStdString(TessalAutomationLabels::thermalState(systemStatus_->thermalState))}};
    // Left out when unknown; a zero would read as an idle processor.
    if (systemStatus_->cpuUtilization) map.insert("cpuUtilization", *systemStatus_->cpuUtilization);
    return map;
}

QString AutomationModel::agentEffortText() const {
    const auto raw = toRaw(agentEffort_);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void AutomationModel::setAgentEffortText(const QString& raw) {
    // A text that names no effort is ignored, and the present setting stays.
    if (const auto effort = agentEffortFromRaw(raw.toStdString())) setAgentEffort(*effort);
}

QVariantMap AutomationModel::agentDecisionView() const {
    if (!agentDecision_) return {};
    const auto effort = toRaw(agentDecision_->effort);
    return {{"effort", QString::fromUtf8(effort.data(), static_cast<qsizetype>(effort.size()))},
            {"maxSteps", static_cast<qlonglong>(agentDecision_->budget.maxSteps)},
            {"contextTokens", static_cast<qlonglong>(agentDecision_->budget.contextTokens)},
            {"outputTokens", static_cast<qlonglong>(agentDecision_->budget.outputTokens)},
            {"model", QString::fromStdString(agentDecision_->model)}};
}

// Zero stands for no wake being planned.
double AutomationModel::nextAgentWakeSeconds() const { return nextAgentWake_ ? nextAgentWake_->referenceSeconds() : 0; }

QVariantList AutomationModel::browsersView() const {
    QVariantList list;
    for (const auto& browser : browsers_)
        list.append(
            QVariantMap{{"id", QString::fromStdString(browser.id)}, {"name", QString::fromStdString(browser.name)}});
    return list;
}

void AutomationModel::refreshBrowsers() {
    if (closed_ || !ports_.controller) return;
    const auto token = Uuid::random();
    // Separate from the token of `refreshThen`, so the two reads do not cancel each other.
    browsersID_ = token;
    const auto controller = ports_.controller;
    offMain<std::vector<DesktopApplication>>(
        lifetimeStop_.get_token(), [controller] { return controller->browsers(); },
        [this, token](Outcome<std::vector<DesktopApplication>> outcome) {
            if (browsersID_ != token) return;
            browsersID_.reset();
            // A failed read keeps the list it had; "Default browser" is always there.
            if (outcome.value) assign(this, browsers_, std::move(*outcome.value), &AutomationModel::browsersChanged);
        });
}

// The monitor keeps running and keeps its last text, so its next entry is a change and not a new
// start.
void AutomationModel::clearEvents() { setEvents({}); }

// `chatActions_` is not part of this test, so a bound model may still lack it.
bool AutomationModel::bound() const { return host_ && selection_ && downloads_ && computerWork_ && foregroundRun_; }

bool AutomationModel::modelAvailable() const { return planningModel().has_value(); }

std::optional<std::string> AutomationModel::planningModel() const {
    if (!bound()) return std::nullopt;
    // The selected model comes first when it is available; only then is the automatic choice
    // asked. None means that planning has no model.
    if (selection_->modelIsAvailable()) return selection_->selectedModel();
    // A first chat's stored model may be one never installed; Auto then plans with the
    // model it would answer that chat with.
    if (const auto chosen = selection_->automaticChatModel()) return chosen->name;
    return std::nullopt;
}

int AutomationModel::secondsUntilNextCheck() const {
    if (!nextAgentWake_) return 0;
    // Worked out from the model's clock on each read; nothing here counts down or signals as time
    // passes.
    return static_cast<int>(TessalAutomationPanels::secondsUntil(*nextAgentWake_, currentTime()));
}

QString AutomationModel::previewSource() const {
    if (!controlPreview_) return {};
    return QStringLiteral("image://automationpreview/%1").arg(controlPreviewNumber_);
}

// The stored size outlives a dropped preview, so the preview is asked first.
QSizeF AutomationModel::previewSize() const { return controlPreview_ ? controlPreviewSize_ : QSizeF(); }

QString AutomationModel::previewApplicationID() const {
    // Names the app in the picture, taken from the capture itself and not from the selection.
    return controlPreview_ ? QString::fromStdString(controlPreview_->applicationID) : QString();
}

QString AutomationModel::selectedApplicationID() const {
    return QString::fromStdString(selectedApplicationID_.value_or(""));
}

QString AutomationModel::selectedApplicationName() const {
    const auto application = selectedApplication();
    return application ? QString::fromStdString(application->name) : QString();
}

QString AutomationModel::message() const { return QString::fromStdString(controlPreviewMessage().value_or("")); }

// A running change monitor does not count as work here.
bool AutomationModel::isWorking() const { return isFollowingTask_ || isPlanning_ || isExecuting_; }

std::optional<QRectF> AutomationModel::feedbackUnitRect() const {
    // Feedback can be shown without a frame, as for a launch or a key, and then there is no place
    // in the picture to mark.
    if (!controlPreview_ || !controlFeedback_ || !controlFeedback_->targetFrame) return std::nullopt;
    const auto unit = controlPreview_->unitRect(*controlFeedback_->targetFrame);
    // The preview may give no rectangle for the frame, and then nothing is marked.
    if (!unit) return std::nullopt;
    return QRectF(unit->x, unit->y, unit->width, unit->height);
}

}  // namespace tessal
