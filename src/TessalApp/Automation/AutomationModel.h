#pragma once

// The model behind the automation centre: permissions, the applications it can work
// on and the selected one, its snapshot, the one action waiting for review, the change
// monitor, the planner (one action, review each step, agent) with its run and trail,
// performance samples, the live preview and the last action's feedback. One per open
// centre; `close()` ends everything it started. Main thread only: every controller
// call, model request and sample runs on a worker, and its result is applied only
// while the token it was started under is still current. The views' read interface
// of the preview card is TessalComputerPreviewModel.

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Planning/AgentDecision.h"
#include "ModelDomain/Planning/ControlProposal.h"
#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/AgentTools/TessalComputerActionOverlaying.h"
#include "TessalApp/AgentTools/TessalComputerPreviewModel.h"
#include "TessalApp/Automation/AutomationPorts.h"
#include "TessalApp/Automation/AutomationRecords.h"
#include "TessalApp/Automation/TessalActionReviewPresentation.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/Desktop/AutomationDecision.h"

namespace tessal {

class TessalAutomationHost;
class TessalChatActionsState;
class TessalForegroundRun;
class TessalModelDownloads;
class TessalModelSelectionModel;

class AutomationModel : public TessalComputerPreviewModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList applications READ applicationsView NOTIFY applicationsChanged)
    Q_PROPERTY(QString selectedApplicationID READ selectedApplicationID WRITE selectApplication NOTIFY
                   selectedApplicationIDChanged)
    Q_PROPERTY(QString selectedBrowserID READ selectedBrowserIDText WRITE setSelectedBrowserIDText NOTIFY
                   selectedBrowserIDChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(bool canOpenPrivacySettings READ canOpenPrivacySettings NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(QVariantMap snapshot READ snapshotView NOTIFY snapshotChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(QString elementID READ elementIDText WRITE setElementIDText NOTIFY elementIDChanged)
    Q_PROPERTY(QString textToType READ textToTypeText WRITE setTextToTypeText NOTIFY textToTypeChanged)
    Q_PROPERTY(QString browserURL READ browserURLText WRITE setBrowserURLText NOTIFY browserURLChanged)
    // Why the address in the field was refused, shown at the field; empty once it changes.
    Q_PROPERTY(QString browserURLError READ browserURLErrorText NOTIFY browserURLErrorChanged)
    Q_PROPERTY(QString selectedKey READ selectedKeyText WRITE setSelectedKeyText NOTIFY selectedKeyChanged)
    Q_PROPERTY(bool isExecuting READ isExecuting NOTIFY isExecutingChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(int monitorInterval READ monitorInterval WRITE setMonitorInterval NOTIFY monitorIntervalChanged)
    Q_PROPERTY(QVariantList events READ eventsView NOTIFY eventsChanged)
    Q_PROPERTY(QVariantMap pendingAction READ pendingActionView NOTIFY pendingActionChanged)
    Q_PROPERTY(bool showConfirmation READ showConfirmation WRITE setShowConfirmation NOTIFY showConfirmationChanged)
    Q_PROPERTY(QString plannerInstruction READ plannerInstructionText WRITE setPlannerInstructionText NOTIFY
                   plannerInstructionChanged)
    Q_PROPERTY(QVariantMap proposal READ proposalView NOTIFY proposalChanged)
    Q_PROPERTY(bool isPlanning READ isPlanning NOTIFY isPlanningChanged)
    Q_PROPERTY(QVariantMap systemStatus READ systemStatusView NOTIFY systemStatusChanged)
    Q_PROPERTY(QString plannerMode READ plannerModeText WRITE setPlannerModeText NOTIFY plannerModeChanged)
    Q_PROPERTY(bool isFollowingTask READ isFollowingTask NOTIFY isFollowingTaskChanged)
    Q_PROPERTY(QString taskState READ taskStateText NOTIFY taskStateChanged)
    Q_PROPERTY(QVariantList taskEvents READ taskEventsView NOTIFY taskEventsChanged)
    Q_PROPERTY(int approvedTaskActions READ approvedTaskActions NOTIFY approvedTaskActionsChanged)
    Q_PROPERTY(int taskPlanningPasses READ taskPlanningPasses NOTIFY taskPlanningPassesChanged)
    Q_PROPERTY(
        bool automaticAppChoice READ automaticAppChoice WRITE setAutomaticAppChoice NOTIFY automaticAppChoiceChanged)
    Q_PROPERTY(bool routineAutonomy READ routineAutonomy WRITE setRoutineAutonomy NOTIFY routineAutonomyChanged)
    Q_PROPERTY(QString agentEffort READ agentEffortText WRITE setAgentEffortText NOTIFY agentEffortChanged)
    Q_PROPERTY(QVariantMap agentDecision READ agentDecisionView NOTIFY agentDecisionChanged)
    Q_PROPERTY(double nextAgentWake READ nextAgentWakeSeconds NOTIFY nextAgentWakeChanged)
    Q_PROPERTY(int agentMaximumSteps READ agentMaximumSteps NOTIFY agentMaximumStepsChanged)
    Q_PROPERTY(QString controlPreviewMessage READ message NOTIFY controlPreviewMessageChanged)
    // The planner panel's and the advanced controls' own reads: the browsers of the
    // "Open in" choice (read by refreshBrowsers), whether a model is there to plan with (the
    // stored one, or the one Auto would use), clearing the monitor's events, and the whole
    // seconds until the agent's next check.
    Q_PROPERTY(QVariantList browsers READ browsersView NOTIFY browsersChanged)
    Q_PROPERTY(bool modelAvailable READ modelAvailable NOTIFY modelAvailableChanged)

public:
    Q_INVOKABLE void refreshBrowsers();
    Q_INVOKABLE void clearEvents();
    Q_INVOKABLE int secondsUntilNextCheck() const;
    bool modelAvailable() const;

    struct Ports {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalAppSleeper> sleeper;
        std::shared_ptr<Clock> clock = Clock::system();
        std::shared_ptr<AutomationControlling> controller;
        // The preview's source; the controller when absent.
        std::shared_ptr<AutomationControlling> previewCapture;
        // The planner of a request; the built-in engine's client when absent.
        std::function<std::shared_ptr<AutomationPlanning>()> planner;
        std::shared_ptr<AutomationSampling> sampler;
        std::shared_ptr<TessalComputerActionOverlaying> overlay;
        // Runs blocking work off the main thread; detached threads when absent.
        std::function<void(std::stop_token, std::function<void()>)> startWork;
    };

    explicit AutomationModel(Ports ports, QObject* parent = nullptr);
    ~AutomationModel() override;

    // The chats' side an automation model works with.
    struct Chat {
        TessalModelSelectionModel* selection;
        TessalModelDownloads* downloads;
        TessalAgentToolsModel* computerWork;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        // None: a snapshot cannot be discussed.
        TessalChatActionsState* chatActions;
    };

    // Binds the chats' side, installs the chat's stop, reads permissions and
    // applications, starts sampling and takes a waiting chat goal.
    void configure(TessalAutomationHost& host, Chat chat);
    // Ends everything; a second call does nothing more.
    Q_INVOKABLE void close();
    // Re-reads permissions and applications (also after "Allow live preview").
    Q_INVOKABLE void refresh() override;
    Q_INVOKABLE void requestAccessibility();
    // Clears the control consent only, and stops the monitor and any run.
    Q_INVOKABLE void turnOffControl();
    Q_INVOKABLE void openPrivacySettings();
    Q_INVOKABLE void inspect();
    Q_INVOKABLE void clearInspection();
    Q_INVOKABLE void startMonitoring();
    Q_INVOKABLE void stopMonitoring();
    Q_INVOKABLE void cancelPlanning();
    Q_INVOKABLE void cancelExecution();
    void stopTask(TessalShownText reason, ResponseActivity::State state);

    // Manual reviews.
    Q_INVOKABLE void reviewActivate();
    Q_INVOKABLE void reviewClick();
    Q_INVOKABLE void reviewType();
    Q_INVOKABLE void reviewKey(const QString& key);
    Q_INVOKABLE void reviewURL();
    // The review dialog's Execute (false) and the agent's routine step (true).
    void executePending(bool automatic);
    // The dialog's Execute: a review that is no longer current is dropped with a message.
    Q_INVOKABLE void executeReviewed();
    // The dialog's Cancel: drops the review; one of a run stops the run.
    Q_INVOKABLE void dismissReview();
    // Raises the dialog of a review that waits with the dialog lowered.
    Q_INVOKABLE void showPendingReview();

    // Planner.
    Q_INVOKABLE void plan();
    Q_INVOKABLE void reviewProposal();
    Q_INVOKABLE void startTask();
    Q_INVOKABLE void stopVisibleComputerWork();
    void acceptPendingGoal(const PendingAgentGoal& goal);

    // Reads.
    const std::vector<DesktopApplication>& applications() const { return applications_; }
    const std::optional<std::string>& selectedApplicationIDValue() const { return selectedApplicationID_; }
    std::optional<DesktopApplication> selectedApplication() const;
    void setSelectedApplicationID(std::optional<std::string> id);
    const std::string& selectedBrowserID() const { return selectedBrowserID_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool canOpenPrivacySettings() const { return canOpenPrivacySettings_; }
    const std::optional<AutomationSnapshot>& snapshot() const { return snapshot_; }
    // The error, the status and the preview's message as they read now: all are kept as
    // shown texts, so that they follow the interface language.
    std::optional<std::string> error() const { return error_ ? std::optional(error_->text()) : std::nullopt; }
    std::optional<std::string> status() const { return status_ ? std::optional(status_->text()) : std::nullopt; }
    bool isExecuting() const { return isExecuting_; }
    bool isMonitoring() const { return isMonitoring_; }
    int monitorInterval() const { return monitorInterval_; }
    void setMonitorInterval(int seconds);
    const std::vector<MonitorEvent>& events() const { return events_; }
    const std::optional<MacActionReview>& pendingAction() const { return pendingAction_; }
    bool showConfirmation() const { return showConfirmation_; }
    void setShowConfirmation(bool shown);
    const std::optional<ControlProposal>& proposal() const { return proposal_; }
    bool isPlanning() const { return isPlanning_; }
    const std::optional<SystemStatus>& systemStatus() const { return systemStatus_; }
    const std::string& plannerMode() const { return plannerMode_; }
    void setPlannerMode(const std::string& mode);
    bool isFollowingTask() const { return isFollowingTask_; }
    // As it reads now; kept as a shown text, so that it follows the interface language.
    std::string taskState() const { return taskState_ ? taskState_->text() : std::string(); }
    const std::vector<FollowTaskEvent>& taskEvents() const { return taskEvents_; }
    int approvedTaskActions() const { return approvedTaskActions_; }
    int taskPlanningPasses() const { return taskPlanningPasses_; }
    bool automaticAppChoice() const { return automaticAppChoice_; }
    void setAutomaticAppChoice(bool on);
    bool routineAutonomy() const { return routineAutonomy_; }
    void setRoutineAutonomy(bool on);
    AgentEffort agentEffort() const { return agentEffort_; }
    void setAgentEffort(AgentEffort effort);
    const std::optional<AgentDecision>& agentDecision() const { return agentDecision_; }
    const std::optional<Date>& nextAgentWake() const { return nextAgentWake_; }
    int agentMaximumSteps() const { return agentMaximumSteps_; }
    const std::optional<TessalMacControlPreview>& controlPreview() const { return controlPreview_; }
    std::optional<std::string> controlPreviewMessage() const {
        return controlPreviewMessage_ ? std::optional(controlPreviewMessage_->text()) : std::nullopt;
    }
    const std::optional<TessalComputerActionFeedback>& controlFeedback() const { return controlFeedback_; }
    const std::optional<Uuid>& chatRequestID() const { return chatRequestID_; }
    int agentFailureCount() const { return agentFailureCount_; }
    const std::set<std::string>& approvedOrigins() const { return approvedOrigins_; }
    const std::string& taskGoal() const { return taskGoal_; }
    bool snapshotIsFresh() const;
    std::set<std::int64_t> availableElementIDs() const;
    std::string elementDescription(std::int64_t elementID) const;

    void setElementID(std::string text);
    void setTextToType(std::string text);
    void setBrowserURL(std::string text);
    void setBrowserURLError(std::optional<TessalShownText> text);
    // As it reads now (empty when none); kept as a shown text, so that it follows the language.
    std::string browserURLError() const { return browserURLError_ ? browserURLError_->text() : std::string(); }
    void setSelectedKey(std::string key);
    const std::string& selectedKey() const { return selectedKey_; }
    void setSelectedBrowserID(std::string id);
    void setPlannerInstruction(std::string text);
    const std::string& plannerInstruction() const { return plannerInstruction_; }

    // The preview card.
    QString previewSource() const override;
    QSizeF previewSize() const override;
    bool previewCovered() const override { return controlPreview_ && controlPreview_->covered; }
    QString previewApplicationID() const override;
    QString selectedApplicationID() const override;
    QString selectedApplicationName() const override;
    bool screenCaptureGranted() const override { return screenCaptureGranted_; }
    QString message() const override;
    bool isWorking() const override;
    std::optional<TessalComputerActionFeedback> feedback() const override { return controlFeedback_; }
    std::optional<QRectF> feedbackUnitRect() const override;
    Q_INVOKABLE void stopTask() override { stopVisibleComputerWork(); }
    // The PNG bytes behind `previewSource`, shared rather than copied for each look-up.
    const QByteArray& previewImageData() const { return controlPreviewBytes_; }

signals:
    void applicationsChanged();
    void selectedApplicationIDChanged();
    void selectedBrowserIDChanged();
    void accessibilityGrantedChanged();
    void snapshotChanged();
    void errorChanged();
    void statusChanged();
    void elementIDChanged();
    void textToTypeChanged();
    void browserURLChanged();
    void browserURLErrorChanged();
    void selectedKeyChanged();
    void isExecutingChanged();
    void isMonitoringChanged();
    void monitorIntervalChanged();
    void eventsChanged();
    void pendingActionChanged();
    void showConfirmationChanged();
    void plannerInstructionChanged();
    void proposalChanged();
    void isPlanningChanged();
    void systemStatusChanged();
    void plannerModeChanged();
    void isFollowingTaskChanged();
    void taskStateChanged();
    void taskEventsChanged();
    void approvedTaskActionsChanged();
    void taskPlanningPassesChanged();
    void automaticAppChoiceChanged();
    void routineAutonomyChanged();
    void agentEffortChanged();
    void agentDecisionChanged();
    void nextAgentWakeChanged();
    void agentMaximumStepsChanged();
    void controlPreviewMessageChanged();
    void browsersChanged();
    void modelAvailableChanged();

private:
    template <typename Result>
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
        bool cancelled() const;
        std::string message() const;
    };
    // Runs `job` on a worker under `stop`; `then` runs on the main thread while this
    // model lives.
    template <typename Result>
    void offMain(std::stop_token stop, std::function<Result()> job, std::function<void(Outcome<Result>)> then);
    void after(std::chrono::milliseconds delay, std::function<void()> then);
    Date currentTime() const { return clock_->now(); }
    std::shared_ptr<AutomationPlanning> planner() const;

    // Setters that tell the views.
    void setError(std::optional<TessalShownText> text);
    void setStatus(std::optional<TessalShownText> text);
    void setSnapshot(std::optional<AutomationSnapshot> snapshot);
    void setPendingAction(std::optional<MacActionReview> review);
    void setProposal(std::optional<ControlProposal> proposal);
    void setTaskState(TessalShownText text);
    void setExecuting(bool executing);
    void setPlanning(bool planning);
    void setFollowingTask(bool following);
    void setApplications(std::vector<DesktopApplication> applications);
    void setNextAgentWake(std::optional<Date> wake);
    void setApprovedTaskActions(int count);
    void setTaskPlanningPasses(int count);
    void setAgentMaximumSteps(int steps);
    void setAgentDecision(std::optional<AgentDecision> decision);
    void setTaskEvents(std::vector<FollowTaskEvent> events);
    void setEvents(std::vector<MonitorEvent> events);
    void setSystemStatus(std::optional<SystemStatus> status);
    void setPlanningControls(bool planning);

    // Lifecycle and selection.
    void refreshThen(std::function<void()> then);
    void applyPermissions(const MacPermissionState& permissions, std::vector<DesktopApplication> applications);
    void selectionChanged(const std::optional<std::string>& previous);
    void startPerformanceMonitoring();
    void samplePerformance(Uuid token);
    void monitorRead(Uuid token, DesktopApplication application);
    void monitorFailed(Uuid token, const std::string& reason);

    // Preview and feedback.
    void restartControlPreview();
    void stopControlPreview();
    void capturePreview(Uuid token, DesktopApplication application);
    void recordSuccessfulControlAction(const ReviewedMacAction& action, std::optional<ScreenRect> targetFrame);

    // Review and execution.
    bool chatCanPlan() const;
    // The model the planner asks: the stored one when installed, else the one Auto would
    // answer a chat with; none when no installed model can plan.
    std::optional<std::string> planningModel() const;
    static TessalShownText noPlanningModelText();
    void permissionGrantedForGoal();
    bool requireBuiltinModelForComputerTools();
    void review(ReviewedMacAction action, TessalShownText details);
    std::optional<std::int64_t> validElementID();
    // The policy's verdict, asked on a worker; `then` gets it or the failure.
    void policy(const MacActionReview& review, std::stop_token stop,
                std::function<void(std::optional<AutomationDecision>, std::exception_ptr)> then);
    void continueExecution(const MacActionReview& review, bool automatic);
    void runExecution(Uuid token, MacActionReview review, bool automatic, std::string before);
    void act(Uuid token, MacActionReview review, bool automatic, std::string before);
    void executionSucceeded(Uuid token, const MacActionReview& review, bool automatic, const std::string& before,
                            std::optional<ScreenRect> frame, std::optional<AutomationSnapshot> inspected,
                            std::optional<DesktopApplication> launched);
    void executionFailed(Uuid token, const MacActionReview& review, const std::string& reason);
    void finishExecution(Uuid token);
    bool queuedActionIsCurrent(Uuid token, const DesktopApplication& application, const std::optional<Uuid>& snapshotID,
                               std::string& failure) const;

    // Task trail and observation.
    void recordTask(TessalShownText summary);
    void observeTaskResult(Uuid runID, std::string before, std::string actionSummary);
    void cancelPlanningRequest();
    void startAgent();
    // A new run token, following, and the chat told that controls are being planned.
    Uuid beginRun();
    void planNextTaskStep(Uuid runID);
    void taskPlanned(Uuid runID, Uuid planningToken, AutomationSnapshot snapshot, DesktopApplication application,
                     Outcome<ControlProposal> outcome);
    void planNextAgentStep(Uuid runID);
    void agentPlanned(Uuid runID, Uuid planningToken, std::vector<DesktopApplication> candidates,
                      Outcome<AgentDecision> outcome);
    void handleDecision(Uuid runID, const AgentDecision& decision, const std::vector<DesktopApplication>& candidates);
    void agentStepFailed(Uuid runID, const std::string& reason);
    void agentActionVerdict(Uuid runID, const MacActionReview& review, const DesktopApplication& application,
                            std::optional<AutomationDecision> verdict, std::exception_ptr failure);
    MacActionReview agentAction(const ControlProposal& proposal, const DesktopApplication& application,
                                Uuid runID) const;
    void routeAgent(const DesktopApplication& application);
    void scheduleAgentWait(Uuid runID, std::int64_t seconds);
    void endAfterSentAction();
    void scheduleTaskRead(Uuid runID);
    void endPlanning(Uuid planningToken);
    void completeRun(const std::string& explanation);
    std::string history(std::size_t entries) const;

    // Views' conversions.
    QVariantList applicationsView() const;
    void selectApplication(const QString& id);
    QString selectedBrowserIDText() const { return QString::fromStdString(selectedBrowserID_); }
    void setSelectedBrowserIDText(const QString& id) { setSelectedBrowserID(id.toStdString()); }
    QVariantMap snapshotView() const;
    QString errorText() const { return QString::fromStdString(error().value_or("")); }
    QString statusText() const { return QString::fromStdString(status().value_or("")); }
    QString elementIDText() const { return QString::fromStdString(elementID_); }
    void setElementIDText(const QString& text) { setElementID(text.toStdString()); }
    QString textToTypeText() const { return QString::fromStdString(textToType_); }
    void setTextToTypeText(const QString& text) { setTextToType(text.toStdString()); }
    QString browserURLText() const { return QString::fromStdString(browserURL_); }
    QString browserURLErrorText() const { return QString::fromStdString(browserURLError()); }
    void setBrowserURLText(const QString& text) { setBrowserURL(text.toStdString()); }
    QString selectedKeyText() const { return QString::fromStdString(selectedKey_); }
    void setSelectedKeyText(const QString& key) { setSelectedKey(key.toStdString()); }
    QVariantList eventsView() const;
    QVariantMap pendingActionView() const;
    QString plannerInstructionText() const { return QString::fromStdString(plannerInstruction_); }
    void setPlannerInstructionText(const QString& text) { setPlannerInstruction(text.toStdString()); }
    QVariantMap proposalView() const;
    QVariantMap systemStatusView() const;
    QString plannerModeText() const { return QString::fromStdString(plannerMode_); }
    void setPlannerModeText(const QString& mode) { setPlannerMode(mode.toStdString()); }
    QString taskStateText() const { return QString::fromStdString(taskState()); }
    QVariantList taskEventsView() const;
    QString agentEffortText() const;
    void setAgentEffortText(const QString& raw);
    QVariantMap agentDecisionView() const;
    double nextAgentWakeSeconds() const;
    QVariantList browsersView() const;

    Ports ports_;
    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<Clock> clock_;
    // The chats' side, bound while it is all there (the chat actions only discuss a
    // snapshot).
    TessalAutomationHost* host_ = nullptr;
    QPointer<TessalModelSelectionModel> selection_;
    QPointer<TessalModelDownloads> downloads_;
    QPointer<TessalAgentToolsModel> computerWork_;
    QPointer<TessalChatActionsState> chatActions_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    bool bound() const;
    bool closed_ = false;

    std::vector<DesktopApplication> applications_;
    std::optional<std::string> selectedApplicationID_;
    std::string selectedBrowserID_ = "default";
    bool accessibilityGranted_ = false;
    bool screenCaptureGranted_ = false;
    bool canOpenPrivacySettings_ = false;
    std::optional<AutomationSnapshot> snapshot_;
    std::optional<TessalShownText> error_;
    std::optional<TessalShownText> status_;
    std::string elementID_;
    std::string textToType_;
    std::string browserURL_;
    std::optional<TessalShownText> browserURLError_;
    std::string selectedKey_ = "return";
    bool isExecuting_ = false;
    bool isMonitoring_ = false;
    int monitorInterval_ = 30;
    std::vector<MonitorEvent> events_;
    std::optional<MacActionReview> pendingAction_;
    bool showConfirmation_ = false;
    std::string plannerInstruction_;
    std::optional<ControlProposal> proposal_;
    bool isPlanning_ = false;
    std::optional<SystemStatus> systemStatus_;
    std::string plannerMode_ = "agent";
    bool isFollowingTask_ = false;
    std::optional<TessalShownText> taskState_;
    std::vector<FollowTaskEvent> taskEvents_;
    int approvedTaskActions_ = 0;
    int taskPlanningPasses_ = 0;
    bool automaticAppChoice_ = true;
    bool routineAutonomy_ = true;
    AgentEffort agentEffort_ = AgentEffort::automatic;
    std::optional<AgentDecision> agentDecision_;
    std::optional<Date> nextAgentWake_;
    int agentMaximumSteps_ = 16;
    std::optional<TessalMacControlPreview> controlPreview_;
    QSizeF controlPreviewSize_;
    QByteArray controlPreviewBytes_;
    int controlPreviewNumber_ = 0;
    std::optional<TessalShownText> controlPreviewMessage_;
    std::optional<TessalComputerActionFeedback> controlFeedback_;

    // Tokens: a result is applied only while its token is still the current one.
    std::optional<Uuid> controlPreviewGeneration_;
    std::optional<Uuid> monitorID_;
    std::optional<Uuid> planningID_;
    std::optional<Uuid> executionID_;
    std::optional<Uuid> taskRunID_;
    std::optional<Uuid> verificationID_;
    std::optional<Uuid> performanceID_;
    std::optional<Uuid> policyCheckID_;
    std::optional<Uuid> refreshID_;
    std::optional<Uuid> inspectionID_;
    std::stop_source previewStop_;
    std::stop_source monitorStop_;
    std::stop_source planningStop_;
    std::stop_source executionStop_;
    std::stop_source runStop_;
    std::stop_source performanceStop_;
    std::stop_source lifetimeStop_;

    std::optional<std::string> previousMonitorText_;
    std::optional<Uuid> proposalSnapshotID_;
    bool isReviewingProposal_ = false;
    std::optional<DesktopApplication> taskApplication_;
    std::string taskGoal_;
    bool isRoutingApplication_ = false;
    std::set<std::string> approvedOrigins_;
    int agentFailureCount_ = 0;
    int agentPlanningRecoveries_ = 0;
    // What the run's last action did, from its observed success until the next read.
    std::optional<std::string> sentAgentAction_;
    std::optional<Uuid> chatRequestID_;
    // The chat's goal waits for computer control permission and says so.
    bool goalAwaitsPermission_ = false;
    std::vector<DesktopApplication> browsers_;
    std::optional<Uuid> browsersID_;

    // The centre's window: the review dialog's presentation, the snapshot handed to a
    // chat, and the performance tiles' texts.
    Q_PROPERTY(tessal::TessalActionReviewPresentation* reviewPresentation READ reviewPresentation CONSTANT)
    Q_PROPERTY(QVariantMap performance READ performanceView NOTIFY systemStatusChanged)

public:
    TessalActionReviewPresentation* reviewPresentation() const { return reviewPresentation_; }
    // "Ask AI about snapshot →": the snapshot goes to a new Chat draft and the centre
    // hides; nothing while a plan or run is under way or the chat is answering.
    Q_INVOKABLE void discussSnapshot();
    // "CPU", "Memory currently free", "Disk free" and "Thermal state" as shown, each
    // "Measuring" while unknown.
    static QVariantMap performanceTexts(const std::optional<SystemStatus>& status);

private:
    void makeReviewPresentation();
    QVariantMap performanceView() const { return performanceTexts(systemStatus_); }
    TessalActionReviewPresentation* reviewPresentation_ = nullptr;
};

}  // namespace tessal
