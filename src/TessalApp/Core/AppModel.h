#pragma once

// The one object every window talks to: the chats, the selected chat, the status and
// error lines, and every sub-model of the application, which it owns. It lives on the
// main thread for the life of the process; views get it as a shared object and never
// own it. Start-up and shut-down are its own; sending, projects, models and the rest
// are operations that their feature folders add.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Providers/TessalResponseSpeed.h"
#include "Platform/OneShotGate.h"
#include "Platform/Task.h"
#include "Platform/UserDefaults.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalAgentRequestsHost.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalApp/AgentTools/TessalComputerWorkState.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Attachments/TessalComposerAttachmentsModel.h"
#include "TessalApp/Automation/TessalAutomationCentre.h"
#include "TessalApp/Balances/TessalKeyBackupHost.h"
#include "TessalApp/Browser/TessalRenderedWebPageReading.h"
#include "TessalApp/Browser/TessalWebsiteAnalysis.h"
#include "TessalApp/Composer/TessalComposerControlsHost.h"
#include "TessalApp/Composer/TessalComposerControlsModel.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Composer/TessalComposerViewState.h"
#include "TessalApp/Conversations/TessalChatActionAvailability.h"
#include "TessalApp/Conversations/TessalChatActionsHost.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalChatExport.h"
#include "TessalApp/Conversations/TessalConversationMessagesModel.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalApp/Core/TessalAgentQuestionPort.h"
#include "TessalApp/Core/TessalAppDependencies.h"
#include "TessalApp/Core/TessalAppGates.h"
#include "TessalApp/Core/TessalAppNavigationState.h"
#include "TessalApp/Core/TessalAppSleeper.h"
#include "TessalApp/Core/TessalAppStartup.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"
#include "TessalApp/Core/TessalForegroundRunState.h"
#include "TessalApp/Core/TessalStatusLines.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalApp/Handoff/TessalChatHandoffRecords.h"
#include "TessalApp/Handoff/TessalChatHandoffTools.h"
#include "TessalApp/Integrations/TessalAgentIntegrations.h"
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"
#include "TessalApp/Integrations/TessalSkillsPresentation.h"
#include "TessalApp/LinkedChats/TessalLinkedChatTools.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelsHost.h"
#include "TessalApp/Notifications/TessalNotificationFeedModel.h"
#include "TessalApp/Notifications/TessalNotificationItem.h"
#include "TessalApp/Notifications/TessalNotificationResponseID.h"
#include "TessalApp/Projects/TessalProjectsModel.h"
#include "TessalApp/Projects/TessalTaskOverviewModel.h"
#include "TessalApp/Projects/TessalTaskOverviewSnapshot.h"
#include "TessalApp/Projects/TessalWorkspaceInspectorState.h"
#include "TessalApp/Projects/TessalWorkspacePanelModel.h"
#include "TessalApp/Projects/TessalWorkspaceState.h"
#include "TessalApp/Projects/TessalWorkspaceToolAvailability.h"
#include "TessalApp/Queue/TessalQueueHost.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalApp/Queue/TessalQueueRecords.h"
#include "TessalApp/Queue/TessalQueuedMessagesModel.h"
#include "TessalApp/Schedules/TessalChatSchedulingHost.h"
#include "TessalApp/Schedules/TessalChatSchedulingModel.h"
#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"
#include "TessalApp/Sending/TessalAgentToolTable.h"
#include "TessalApp/Sending/TessalSendingHost.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalSideChatRecords.h"
#include "TessalApp/SideChats/TessalSideChatsHost.h"
#include "TessalApp/SideChats/TessalSideChatsModel.h"
#include "TessalApp/Voice/TessalVoiceTurns.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"
#include "TessalConversation/Submission/TessalConversationProjectRun.h"
#include "TessalConversation/Submission/TessalConversationSubmission.h"
#include "TessalCore/Agent/DevelopmentResult.h"
#include "TessalCore/Web/TessalAssistantRequestKind.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

class AutomationModel;
class LocalRuntimeManager;
class MainExecutor;
class ModelProvider;
struct TessalScheduledModelSelection;
struct TessalModelImportRequest;
class TessalChromeBridgeClient;
class TessalConversationFollowUpRequests;
class TessalForegroundRun;
struct TessalSteeringMessage;
class TessalModelCredentialReader;
class TessalKeyWorker;
class TessalWebAccessing;
class TessalSkillResourceTools;
struct TessalMacWorkContext;
struct TessalMacWorkRun;
class ModelProvider;
class ProjectWorkspace;
struct AutomationSnapshot;
struct TessalChatInferenceRequest;
struct TessalConversationFollowUpRequest;
struct TessalConversationInferenceSelection;
enum class TessalConversationFailureRoute;

class TessalModelManagerModel;
class TessalModelMenuModel;
class TessalModelConnectionsModel;
class TessalKeyBackupModel;
class TessalModelFeatureChecks;

class AppModel : public QObject,
                 public TessalComposerControlsHost,
                 public TessalComposerAttachmentsHost,
                 public TessalVoiceTurnsHost,
                 public TessalIntegrationsHost,
                 public TessalLinkedChatsHost,
                 public TessalQueueHost,
                 public TessalAgentRequestsHost,
                 public TessalSideChatsHost,
                 public TessalChatActionsHost,
                 public TessalChatSchedulingHost,
                 public TessalAutomationCentreHost,
                 public TessalTaskOverviewHost,
                 public TessalWorkspacePanelHost,
                 public TessalModelsHost,
                 public TessalKeyBackupHost,
                 public TessalProjectsHost,
                 public TessalSendingHost {
    Q_OBJECT
    Q_PROPERTY(int conversationCount READ conversationCount NOTIFY conversationsChanged)
    Q_PROPERTY(QString selectedConversationID READ selectedConversationIDText NOTIFY selectedConversationIDChanged)
    Q_PROPERTY(tessal::TessalConversationWindowsModel* conversationWindows READ conversationWindows CONSTANT)
    // The error and status lines, which every feature writes.
    Q_PROPERTY(tessal::TessalStatusLines* statusLines READ statusLines CONSTANT)
    Q_PROPERTY(bool isRunningScheduledTask READ isRunningScheduledTask NOTIFY isRunningScheduledTaskChanged)
    Q_PROPERTY(tessal::TessalAppNavigationState* appNavigation READ appNavigation CONSTANT)
    Q_PROPERTY(tessal::TessalWorkspaceState* workspaceState READ workspaceState CONSTANT)
    Q_PROPERTY(tessal::TessalWorkspaceInspectorState* inspector READ inspector CONSTANT)
    Q_PROPERTY(tessal::TessalTaskOverviewModel* taskOverview READ taskOverview CONSTANT)
    Q_PROPERTY(tessal::TessalWorkspacePanelModel* workspacePanel READ workspacePanel CONSTANT)
    Q_PROPERTY(tessal::TessalProjectsModel* projects READ projects CONSTANT)
    Q_PROPERTY(tessal::TessalSidebarState* sidebarState READ sidebarState CONSTANT)
    Q_PROPERTY(tessal::TessalComposerModel* composer READ composer CONSTANT)
    Q_PROPERTY(tessal::TessalComposerControlsModel* composerControls READ composerControls CONSTANT)
    Q_PROPERTY(tessal::TessalComposerViewState* composerView READ composerView CONSTANT)
    Q_PROPERTY(tessal::TessalAppGates* gates READ gates CONSTANT)
    Q_PROPERTY(tessal::TessalComposerAttachmentState* composerAttachments READ composerAttachments CONSTANT)
    Q_PROPERTY(tessal::TessalComposerAttachmentsModel* attachments READ attachments CONSTANT)
    Q_PROPERTY(tessal::TessalComposerSkillsModel* composerSkills READ composerSkills CONSTANT)
    Q_PROPERTY(tessal::TessalSkillsPresentation* skills READ skills CONSTANT)
    Q_PROPERTY(tessal::TessalNotificationsModel* notifications READ notifications CONSTANT)
    Q_PROPERTY(tessal::TessalNotificationFeedModel* notificationFeed READ notificationFeed CONSTANT)
    Q_PROPERTY(tessal::TessalChatHandoffFlow* handoff READ handoff CONSTANT)
    Q_PROPERTY(tessal::TessalComputerWorkState* computerWork READ computerWork CONSTANT)
    Q_PROPERTY(tessal::TessalAutomationCentre* automation READ automation CONSTANT)
    Q_PROPERTY(tessal::TessalModelSelectionModel* modelSelection READ modelSelection CONSTANT)
    Q_PROPERTY(tessal::TessalModelDownloads* modelDownloads READ modelDownloads CONSTANT)
    Q_PROPERTY(tessal::TessalModelManagerModel* modelManager READ modelManager CONSTANT)
    Q_MOC_INCLUDE("TessalApp/Models/TessalModelManagerModel.h")
    Q_PROPERTY(tessal::TessalModelMenuModel* modelMenu READ modelMenu CONSTANT)
    Q_MOC_INCLUDE("TessalApp/Models/TessalModelMenuModel.h")
    Q_PROPERTY(tessal::TessalModelConnectionsModel* modelConnections READ modelConnections CONSTANT)
    Q_MOC_INCLUDE("TessalApp/Models/TessalModelConnectionsModel.h")
    Q_PROPERTY(tessal::TessalModelFeatureState* modelFeatures READ modelFeatures CONSTANT)
    Q_PROPERTY(tessal::TessalConnectionBalancesModel* connectionBalances READ connectionBalances CONSTANT)
    Q_PROPERTY(tessal::TessalLocalAuthenticationModel* localAuthentication READ localAuthentication CONSTANT)
    Q_PROPERTY(tessal::TessalKeyBackupModel* keyBackup READ keyBackup CONSTANT)
    Q_MOC_INCLUDE("TessalApp/Balances/TessalKeyBackupModel.h")
    Q_PROPERTY(tessal::MCPConnectionsModel* mcpConnections READ mcpConnections CONSTANT)
    Q_PROPERTY(tessal::TessalScheduledTasksModel* scheduledTasks READ scheduledTasks CONSTANT)
    Q_PROPERTY(tessal::TessalChatSchedulingModel* schedules READ schedules CONSTANT)
    Q_PROPERTY(tessal::TessalVoiceModel* voice READ voice CONSTANT)
    Q_PROPERTY(tessal::TessalLinkedChats* linkedChats READ linkedChats CONSTANT)
    Q_PROPERTY(qint64 physicalMemoryBytes READ physicalMemoryBytes CONSTANT)
    // Which responses run, with a change signal of its own (never for a token).
    Q_PROPERTY(tessal::TessalForegroundRunState* foregroundRunState READ foregroundRunState CONSTANT)
    // Sending (Sending/, Conversations/): the selected chat's rows and the send gate.
    Q_PROPERTY(tessal::TessalConversationMessagesModel* selectedMessages READ selectedMessages CONSTANT)
    // The send pipeline (Sending/TessalSendingModel.h).
    Q_PROPERTY(tessal::TessalSendingModel* sending READ sending CONSTANT)
    // The send, mode and inspector gates, the approval and the question on screen and
    // whether the history is writable are read from `gates`; the project tools and the
    // approval mode from `inspector`; whether MCP connections may change from
    // `mcpConnections`.
    // Queue (Queue/): the selected chat's queued follow-ups, steering and the suggestion.
    Q_PROPERTY(tessal::TessalQueueModel* queue READ queue CONSTANT)
    // The agent's approvals and questions (Activity/TessalAgentRequestsModel.cpp); what
    // is on screen is read from `gates`.
    Q_PROPERTY(tessal::TessalAgentRequestsModel* agentRequests READ agentRequests CONSTANT)
    // Chat menus and the actions on one chat (Conversations/TessalChatActions*.cpp).
    Q_PROPERTY(tessal::TessalChatActionsState* chatActions READ chatActions CONSTANT)

public:
    using Interactions = TessalConversationInteractions<TessalAgentQuestionPort>;
    // Reads the API key of a connection off the main thread; the reply comes on it.
    using KeyReader = TessalModelSelectionModel::KeyReader;

    // What tests replace: where the main thread lives, how it waits, and how the
    // engine this process started is stopped. Empty members take the defaults.
    struct Ports {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalAppSleeper> sleeper;
        std::function<void()> stopOwnedRuntime;
        // Starts the local engine on a worker (LocalRuntimeManager::startIfNeeded), and
        // finds its executable.
        std::function<bool()> startRuntime;
        std::function<bool()> engineExecutableFound;
    };

    // The storage initializer: builds what lives under the storage root (nothing is
    // read or written yet), then runs the main initializer.
    AppModel(const TessalAppStoragePaths& storagePaths, std::shared_ptr<UserDefaults> preferences,
             TessalAppModelOverrides modelOverrides, std::unique_ptr<TessalVoiceModel> voice = nullptr,
             Ports ports = {}, QObject* parent = nullptr);
    // The main initializer: the remaining sub-models, then the saved state (history,
    // workspace location, model selection) and the observers. Never fails.
    AppModel(std::shared_ptr<UserDefaults> preferences, TessalAppConversationDependencies conversation,
             TessalAppWorkspaceDependencies workspace, TessalAppModelDependencies models, Ports ports = {},
             QObject* parent = nullptr);
    ~AppModel() override;

    // Start-up: at most once successfully, shared by concurrent callers, retried after an
    // attempt that stopped early. `done` runs on the main thread when this call is
    // served. Without a key reader, keys come from the keyring, off the main thread.
    void start(std::optional<KeyReader> readKey, std::stop_token caller, std::function<void()> done);
    // The ordered shut-down; `done` runs once the history is saved (at least 1.2 s and
    // at most about 3.2 s after the runs were asked to stop). A second call returns at
    // once without calling `done`.
    void shutdownAsync(std::function<void()> done);

    // Chats.
    const std::vector<Conversation>& conversations() const { return conversations_; }
    int conversationCount() const { return static_cast<int>(conversations_.size()); }
    const std::optional<Uuid>& selectedConversationID() const { return selectedConversationID_; }
    // A different value clears the activity panel's selection; the same value does not.
    void setSelectedConversationID(std::optional<Uuid> id);
    QString selectedConversationIDText() const;
    // Saves the chats unless the file must be protected; a failure goes to the error
    // line. True when saved.
    bool saveHistory() override;

    // The error and status lines (TessalStatusLines), written on the main thread.
    TessalStatusLines* statusLines() const { return statusLines_; }
    const std::optional<TessalWorkspaceError>& workspaceError() const { return statusLines_->error(); }
    void setWorkspaceError(std::optional<TessalWorkspaceError> error) override;
    // Writes a plain error sentence (no context-budget hint), or clears the line.
    void setErrorMessage(std::optional<std::string> message) override;
    QString workspaceErrorMessage() const { return statusLines_->errorMessage(); }
    const std::optional<std::string>& statusMessage() const { return statusLines_->status(); }
    void setStatusMessage(std::optional<std::string> message) override;
    bool isRunningScheduledTask() const override { return isRunningScheduledTask_; }

    // Commands of the menus; each does nothing while quitting where its owner says so.
    Q_INVOKABLE void newConversation();
    // The foreground chat (Conversations/); the send is `sending`'s.
    Q_INVOKABLE void selectConversation(const QString& id) {
        selectConversationID(Uuid::parse(id.toStdString()), true);
    }
    void selectConversationID(std::optional<Uuid> id, bool loadProject);
    bool canSend() const override;
    bool canAcceptConversationMessage(ComposerMode mode) const;
    bool canRunInSelectedConversation(ComposerMode mode) const override;
    bool canAcceptCompactionCommand() const;
    bool canTransitionForegroundConversation() const;
    // Whether chat `id` may become the main window's selected chat now: it exists, is not
    // archived, and is selected already or nothing holds the main window (voice, a run
    // that cannot be left, a side chat's answer, an unsent draft, attachments, a load).
    bool canOpenSideChatInMain(const Uuid& id) const;
    bool canMoveConversationToProject() const;
    bool isConversationModeCompatible(ComposerMode mode) const override;
    const Conversation* selectedConversation() const override;
    bool setChatUnread(const Uuid& id, bool unread);
    // Writes at most once per 250 ms, always the latest state; a failure goes to the
    // error line. For callers that do not use the result of a save.
    void requestHistorySave() override;
    // Whether the message's reply is still being written, by whichever feature writes it
    // (Core/AppModelLiveResponses.cpp).
    bool isResponseActivityLive(const Uuid& conversationID, const Uuid& messageID) const;
    // Agent runs' activity (Activity/AppModelActivity.cpp): events into the response's
    // activity log, and the activity panel's target. Main thread.
    void recordDevelopmentActivity(const DevelopmentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    void recordSubagentEvent(const TessalSubagentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    // What the activity panel tracks: only in the selected chat.
    std::optional<ChatMessage> trackedMessage() const;
    std::optional<TessalSubagentActivity> trackedSubagent() const;
    std::optional<ResponseActivity> trackedActivity() const;
    // Hides the workspace panel, then points the activity panel at the target (a new
    // selection every time); nothing when the target is not in the selected chat.
    void openActivity(const Uuid& conversationID, const Uuid& messageID, const std::optional<Uuid>& subagentID,
                      const std::optional<Uuid>& entryID);
    // Empty texts stand for no sub-agent and no entry.
    Q_INVOKABLE void openActivity(const QString& conversationID, const QString& messageID, const QString& subagentID,
                                  const QString& entryID);
    // Development events (Projects/AppModelDevelopmentEvents.cpp): the inspector, the
    // status line of the selected chat and the activity log, in that order.
    void handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    // One drained batch of a run, in order: adjacent command output is one terminal append.
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                const Uuid& messageID) override;
    // Reverts one recorded change unless work runs; the result goes to the status or
    // error line.
    Q_INVOKABLE void revertChange(const QString& path) { revertChange(path.toStdString()); }
    void revertChange(const std::string& path);
    // The agent's desktop tools and computer work (AgentTools/AppModelComputerWork.cpp).
    TessalMacWorkRun makeMacWorkRun(const TessalMacWorkContext& context, const TessalResponseIdentity& response,
                                    std::stop_token cancel) override;
    void recordMacWorkScreenshot(const TessalImageAttachment& image, const TessalResponseIdentity& response);
    bool isMacWorkResponseLive(const TessalResponseIdentity& response) const;
    void startComputerWork(const std::string& prompt, AgentEffort effort,
                           const TessalResponseIdentity& response) override;
    bool canStartAgentGoal(const Uuid& id) const;
    void agentGoalStarted(const Uuid& id);
    void reportAgentProgress(const Uuid& requestID, const std::string& state, const std::vector<std::string>& trace,
                             bool finished);
    void finishComputerActivity(const Uuid& requestID, ResponseActivity::State state);
    // The user's stop of handed-over computer work.
    void stopComputerWork() override;
    static std::string computerWorkText(const std::string& state, const std::vector<std::string>& trace);
    // Makes the folder of `workspace`, which the agent created or chose, the project of
    // the chat whose response runs as `generationID`; answers through `reply` (main thread).
    void adoptCreatedProject(std::shared_ptr<DevelopmentWorkspace> workspace, const Uuid& generationID,
                             const Uuid& conversationID, OneShotReply<std::monostate> reply) override;
    // Project folders (Projects/AppModelProjectFolders.cpp). Opens a chosen folder as its
    // own project in a new chat, unless it is loaded already.
    void openChosenWorkspace(const std::filesystem::path& folder);
    // Prepares the folder's starter files on a worker, reports a failure in the banner,
    // then loads it; a newer selection ends it quietly.
    void loadAddedWorkspace(const std::filesystem::path& folder, const Uuid& expectedSelectionID);
    // Writes the starter files into folders just added to a project, on a worker.
    virtual void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders);
    bool canChangeProjectApprovalMode() const;
    QString projectApprovalModeName() const;
    // Projects (Projects/): the open folder, the sidebar's organisation and its changes.
    std::optional<std::string> sidebarActiveProjectPath() const override;
    bool selectedProjectBindingMatches() const;
    bool selectedProjectSourceFolderIsAttached() const;
    void clearWorkspace();
    Uuid prepareWorkspaceSelection(const std::filesystem::path& folder, const std::optional<std::string>& projectPath);
    // Opens `folder` unless a newer selection, another chat or the shut-down got there
    // first; `done` runs on the main thread when the load has ended.
    void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                             std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                             std::function<void()> done);
    void refreshProject();
    void refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>& project,
                                 const std::optional<std::filesystem::path>& expectedURL,
                                 std::function<void()> done = nullptr) override;
    void setCreatedProjectWorkspace(std::shared_ptr<ProjectWorkspace> workspace,
                                    std::shared_ptr<DevelopmentWorkspace> development);
    void loadSidebarOrganization();
    // Applies `change` to a copy of the organisation, saves a changed copy and publishes
    // it; a failure goes to the error line and changes nothing. True when applied.
    bool changeSidebar(const std::function<void(SidebarOrganization&)>& change);
    std::optional<Uuid> createSidebarFolder(const std::string& name, const std::optional<Uuid>& parentID);
    bool renameSidebarFolder(const Uuid& id, const std::string& name);
    bool removeSidebarFolder(const Uuid& id);
    bool moveSidebarFolder(const Uuid& id, const std::optional<Uuid>& parentID);
    bool moveSidebarItem(const SidebarItem& item, const std::optional<Uuid>& folderID);
    void toggleSidebarPin(const SidebarItem& item);
    void setSidebarFolderExpanded(const Uuid& id, bool expanded);
    void setSidebarProjectExpanded(const std::string& path, bool expanded);
    void registerSidebarConversation(const Uuid& id);
    void removeSidebarConversation(const Uuid& id);
    bool renameConversation(const Uuid& id, const std::string& title);
    // The sidebar's listings, projects, archive and source folders (Projects/AppModelSidebar*.cpp).
    // Listed chats point into `conversations()` and last until the next change of it.
    std::vector<std::string> sidebarProjects(const std::optional<Uuid>& folderID) const;
    std::vector<const Conversation*> sidebarChats(const std::optional<Uuid>& folderID) const;
    std::vector<const Conversation*> sidebarProjectChats(const std::string& path) const;
    std::vector<SidebarFolder> sidebarFolderMoveTargets(const Uuid& excluding) const;
    std::vector<const Conversation*> archivedSidebarConversations() const;
    bool restoreSidebarConversation(const Uuid& id);
    std::vector<const Conversation*> sidebarProjectConversations(const std::string& path) const;
    int sidebarProjectActiveChatCount(const std::string& path) const;
    bool isSidebarConversationActive(const Uuid& id) const;
    bool canRemoveSidebarProject(const std::string& path) const;
    bool removeSidebarProject(const std::string& path);
    bool canArchiveSidebarProject(const std::string& path) const;
    bool archiveSidebarProject(const std::string& path);
    void revealSidebarProject(const std::string& path);
    void restoreSidebarProjectSelection();
    bool canEditSidebarProjectFolders(const std::string& path) const;
    bool saveSidebarProject(const std::string& path, const std::string& name,
                            const std::vector<std::string>& sourceFolders);
    // Asks the folder chooser; `done` gets the chosen folders (none when cancelled) on
    // the main thread, and only when no later question replaced this one.
    // The chooser opens in `startFolder` (the project's folder) where it can.
    void chooseSidebarProjectSourceFolders(const std::string& startFolder,
                                           std::function<void(std::vector<std::string>)> done);
    // The desktop's side of the sidebar: showing folders in the file manager and the
    // folder chooser, whose answer goes to the given function (on the main thread).
    struct SidebarPorts {
        std::function<void(const std::vector<std::string>& folders)> revealFolders;
        std::function<void(const std::string& startFolder, std::function<void(std::vector<std::string>)> answer)>
            chooseFolders;
        // The editor for folders (the desktop entry `preferred` when it exists), whether
        // there is one, and its launch with one folder, whose failure text (empty on
        // success) comes back on the main thread.
        std::function<bool(const std::string& preferred)> hasEditor;
        std::function<void(const std::string& preferred, const std::string& folder,
                           std::function<void(std::string failure)> done)>
            openInEditor;
    };
    void setSidebarPorts(SidebarPorts ports) { sidebarPorts_ = std::move(ports); }
    // The actions on one chat and its menus (Conversations/TessalChatActionsState.h).
    TessalChatActionsState* chatActions() const { return chatActions_; }
    // Continuing a chat in a new one and handing it off to a project (Handoff/); main thread.
    bool canContinueChat(const Uuid& id) const;
    // Only Chat and Agent; the new chat's id, or none when nothing was created.
    std::optional<Uuid> continueChat(const Uuid& id, ComposerMode mode);
    void presentChatHandoff(const Uuid& id);
    std::vector<std::string> chatHandoffProjects() const;
    std::vector<std::string> chatHandoffSourceFolders(const std::string& projectPath) const;
    // Newest first; the pointers last until the next change of `conversations()`.
    std::vector<const Conversation*> chatHandoffConversations(const TessalChatHandoffSelection& selection) const;
    bool canPrepareChatHandoff(const TessalChatHandoffPresentation& presentation) const;
    std::string chatHandoffDefaultRequest(const TessalChatHandoffPresentation& presentation) const;
    std::optional<TessalChatHandoffTransaction> prepareChatHandoff(const TessalChatHandoffRequest& request);
    void restorePreparedChatHandoff(const TessalChatHandoffTransaction& transaction);
    // Selects the chat and loads its source folder; `done(true)` when it ends selected
    // and loaded. A chain of main-thread slices joined by the load's end.
    void activateChatHandoff(const Uuid& id, std::function<void(bool)> done);
    // Writes the destination, activates it and leaves the request as its draft; on
    // failure everything is put back and one banner shows. `done` on the main thread.
    void handOffChat(const TessalChatHandoffRequest& request, std::function<void(bool)> done);
    std::optional<TessalChatHandoffSelection> conversationMoveDestination(std::string_view prompt) const override;
    void prepareChatHandoffSend(const Uuid& destinationID, const std::string& request);
    std::optional<TessalChatHandoffIntent> chatHandoffIntent(std::string_view prompt) const override;
    // The agent's hand-off tools (Handoff/AppModelHandoffTools.cpp).
    TessalChatHandoffToolContext chatHandoffToolContext(const TessalResponseIdentity& response) const override;
    // Throws CancellationError when the response no longer owns the run.
    DevelopmentExternalResult executeChatHandoffTool(const DevelopmentToolCall& call,
                                                     const TessalChatHandoffToolContext& context) override;
    bool presentPendingChatHandoff(const Uuid& generationID, bool completed) override;
    void dismissPendingChatHandoff(const Uuid& generationID) override;
    // The hand-off sheet's state for the shown presentation, owned by the caller (the view).
    Q_INVOKABLE QObject* makeChatHandoffSheet();
    TessalConversationMessagesModel* selectedMessages() const { return selectedMessages_; }
    // The send pipeline: the mode choice, a new chat's title, a response's writes and the stop.
    TessalSendingModel* sending() const { return sending_; }
    // The chats linked from a prompt (LinkedChats/TessalLinkedChats.h).
    TessalLinkedChats* linkedChats() const { return linkedChats_; }

    // The side panel and the workspace tools (Projects/TessalWorkspacePanelModel).
    TessalWorkspacePanelModel* workspacePanel() const { return workspacePanel_; }
    // The task overview's snapshot and shortcuts (Projects/TessalTaskOverviewModel).
    TessalTaskOverviewModel* taskOverview() const { return taskOverview_; }
    // The projects' view operations: the folder chooser, opening projects and their
    // folders, the composer's project menu, the approval mode, the file preview
    // (Projects/TessalProjectsModel).
    TessalProjectsModel* projects() const { return projects_; }
    // Side chats and conversation windows (SideChats/): the operations are the side chats'
    // model's; whether one may be opened from chat `id` now is its gate, here as the seam
    // that the chat menus and the side panel read (Core/AppModelSideChatsHost.cpp).
    virtual bool canCreateSideChat(const Uuid& id) const;
    TessalSideChatsModel* sideChats() const { return sideChats_; }
    TessalConversationWindowsModel* conversationWindows() const { return conversationWindows_; }
    // Queued follow-ups, steering and the composer's suggestion (Queue/).
    TessalQueueModel* queue() const { return queue_; }
    // The agent's approvals and questions (Activity/).
    TessalAgentRequestsModel* agentRequests() const { return agentRequests_; }
    // Loads the skill context of a steered message on a worker; may throw. Empty: no
    // skills are named.
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillContextLoader;

    // Sub-models.
    TessalAppNavigationState* appNavigation() const { return appNavigation_; }
    TessalWorkspaceState* workspaceState() const { return workspaceState_; }
    TessalWorkspaceInspectorState* inspector() const { return inspector_; }
    TessalSidebarState* sidebarState() const { return sidebarState_; }
    TessalComposerModel* composer() const { return composer_; }
    TessalComposerControlsModel* composerControls() const { return composerControls_; }
    TessalComposerViewState* composerView() const { return composerView_; }
    // The values the window's controls derive from the whole state, each with its own signal.
    TessalAppGates* gates() const { return gates_; }
    TessalComposerAttachmentState* composerAttachments() const { return composerAttachments_; }
    TessalComposerAttachmentsModel* attachments() const { return attachments_; }
    TessalComposerSkillsModel* composerSkills() const { return composerSkills_; }
    TessalSkillsPresentation* skills() const { return skills_; }
    TessalNotificationsModel* notifications() const { return notifications_; }
    TessalNotificationFeedModel* notificationFeed() const { return notificationFeed_; }
    TessalChatHandoffFlow* handoff() const { return handoff_; }
    TessalComputerWorkState* computerWork() const { return computerWork_; }
    TessalForegroundRunState* foregroundRunState() const { return foregroundRunState_; }
    // The automation centre's model while it is open (Automation/TessalAutomationCentre.h).
    TessalAutomationCentre* automation() const { return automation_; }
    TessalModelSelectionModel* modelSelection() const { return modelSelection_; }
    TessalModelDownloads* modelDownloads() const { return modelDownloads_; }
    TessalModelManagerModel* modelManager() const { return modelManager_; }
    TessalModelMenuModel* modelMenu() const { return modelMenu_; }
    TessalModelConnectionsModel* modelConnections() const { return modelConnections_; }
    TessalModelFeatureChecks* modelFeatureChecks() const { return modelFeatureChecks_; }
    TessalModelFeatureState* modelFeatures() const { return modelFeatures_; }
    TessalConnectionBalancesModel* connectionBalances() const { return connectionBalances_; }
    TessalLocalAuthenticationModel* localAuthentication() const { return localAuthentication_; }
    TessalKeyBackupModel* keyBackup() const { return keyBackup_; }
    MCPConnectionsModel* mcpConnections() const { return mcpConnections_; }
    TessalScheduledTasksModel* scheduledTasks() const { return scheduledTasks_; }
    // The scheduled tasks' editors and a chat's scheduling (Schedules/TessalChatSchedulingModel.h).
    TessalChatSchedulingModel* schedules() const { return schedules_; }
    TessalVoiceModel* voice() const { return voice_; }
    // The conversation's side of voice, the voice model's collaborator (Voice/TessalVoiceTurns.h).
    TessalVoiceTurns* voiceTurns() const { return voiceTurns_.get(); }
    const std::shared_ptr<TessalForegroundRun>& foregroundRun() const { return foregroundRun_; }
    const std::shared_ptr<TessalConversationFollowUpRequests>& followUpQuestions() const { return followUpQuestions_; }
    const std::shared_ptr<Interactions>& interactions() const { return interactions_; }

    // Services and state the views do not observe.
    const TessalConversationHistoryStore& historyStore() const { return historyStore_; }
    const std::shared_ptr<ModelCredentialStore>& modelCredentialStore() const { return modelCredentialStore_; }
    const std::shared_ptr<TessalModelCredentialReader>& modelCredentialReader() const { return modelCredentialReader_; }
    const std::shared_ptr<LocalRuntimeManager>& runtime() const { return runtime_; }
    qint64 physicalMemoryBytes() const { return physicalMemoryBytes_; }
    const std::shared_ptr<TessalWebAccessing>& webAccess() const override { return webAccess_; }
    void setWebAccess(std::shared_ptr<TessalWebAccessing> access) { webAccess_ = std::move(access); }
    const std::shared_ptr<TessalChromeBridgeClient>& chromeBridge() const override { return chromeBridge_; }
    bool historyIsWritable() const { return historyIsWritable_; }
    bool isShuttingDown() const { return isShuttingDown_; }
    // After a change of the interface language: the sub-models whose texts are looked up
    // when a view reads them announce a change, and every value derived from the whole
    // state (sidebar footer, composer buttons, gates) is built again in the new language.
    void interfaceLanguageChanged();
    bool shutdownTasksSettled() const { return shutdownTasksSettled_; }
    const std::shared_ptr<TessalAppStartup>& startup() const { return startup_; }
    bool forceConversationNextSend() const override { return forceConversationNextSend_; }
    // One-shot: the next send that starts a response makes a plain request and clears it.
    void setForceConversationNextSend(bool force) override { forceConversationNextSend_ = force; }
    const std::shared_ptr<MainExecutor>& executor() const { return executor_; }
    bool isGenerating() const;
    int revision() const { return revision_; }

    // Scheduled tasks (Schedules/): the context a new task takes from the composer and the
    // open project, and the answer of a scheduled agent run with its command blocks. An
    // approval of a scheduled run nobody answers within `scheduledReviewLimit` is declined.
    struct ScheduledRunJob;
    TessalScheduledTaskContext scheduledTaskContext() const;
    static std::string scheduledAnswer(const DevelopmentResult& result);
    static inline std::chrono::milliseconds scheduledReviewLimit = std::chrono::minutes(15);
    // Notifications (Notifications/AppModelNotifications.cpp). The feed as it is now, all
    // groups' entries in order; an entry is found again by its identity only.
    std::vector<TessalNotificationItem> notificationItems() const;
    // The grouped feed over the chats that are not archived and what runs now.
    std::vector<TessalNotificationGroup> notificationGroups(Date now) const;
    TessalNotificationRuntime notificationRuntime() const;
    // Unread entries that are not running: the bell's dot.
    int unreadNotificationCount() const;
    // The live agent-task responses a plug-in review may belong to.
    std::unordered_set<TessalNotificationResponseID> notificationDevelopmentOwners() const;
    // Whether the entry counts as read afterwards: false for one that left the feed or
    // during the shut-down; true without storing for one read already or still running.
    bool markNotificationRead(const TessalNotificationID& id);
    // Goes to what the entry is about (the reply and its activity, the scheduled tasks,
    // the plug-ins page) and marks it read; false when it cannot.
    bool openNotification(const TessalNotificationItem& item);
    // The chat a response entry opens in a window of its own, marking the entry read;
    // none for other entries, a deleted chat, an entry that left the feed, or at quit.
    std::optional<Uuid> notificationWindowTarget(const TessalNotificationItem& item);
    // The composer's effort.
    virtual AgentEffort composerEffort() const { return composer_->effort(); }

signals:
    void conversationsChanged();
    void screenshotImagesChooserRequested(const QString& token);
    void selectedConversationIDChanged();
    void newSideChatSessionsChanged();
    void isRunningScheduledTaskChanged();
    // The change tick after each change of the model's state (one for a whole send): the
    // gates and the other derived values refresh on it. Not a property; no view follows it.
    void revisionChanged();
    // A steered message's skill context installed skills.
    void skillsInstalled();

protected:
    // Operations of other feature folders, which tests replace. They run on the main
    // thread and call `done` there.
    virtual void loadWorkspace(const std::filesystem::path& folder, std::optional<std::string> projectPath,
                               std::function<void()> done);
    // The model manager's engine start, list refresh and periodic refresh, as start-up
    // runs them (Core/AppModelModelsHost.cpp).
    virtual void startEngine(std::function<void()> done);
    virtual void refreshModels(bool quiet, std::function<void()> done);
    virtual void startRefreshingModels();
    // The key backup's synchronisation, as start-up and the connection operations ask for
    // it (Core/AppModelKeyBackupHost.cpp).
    virtual void requestLocalCredentialSynchronization();
    // Side chats stopped at quit, with the tasks to wait for.
    virtual std::vector<TessalRunHandle> stopSideChatsForShutdown();
    // Ends a reply's activity as stopped with `title`; a development reply's text is
    // replaced by `developmentText` when given.
    virtual void finishStoppedResponse(const TessalResponseIdentity& identity, const std::string& title,
                                       const std::optional<std::string>& developmentText);
    // Whether an image or folder import runs.
    virtual bool isImportingAttachments() const { return composerAttachments_->isImporting(); }
    // The scheduled run that may put approvals up (its id is the generation its agent's
    // hooks carry), with its output chat.
    struct ReviewableScheduledRun {
        Uuid id;
        std::optional<Uuid> conversationID;
    };
    virtual std::optional<ReviewableScheduledRun> reviewableScheduledRun() const;
    // A last report of `goal` that ends it (stop and quit paths).
    virtual void reportAgentProgress(const PendingAgentGoal& goal, const std::string& state);
    // Whether the selected chat's mode is fixed (it holds a user message), and the mode
    // it was saved with.
    bool isConversationModeLocked() const override;
    std::optional<ComposerMode> restoredConversationMode() const;
    // Publishes refresh `sequence` unless a later one was published or another
    // workspace is loaded now.
    void publishDevelopmentState(std::uint64_t sequence, const std::shared_ptr<DevelopmentWorkspace>& project,
                                 const std::optional<std::filesystem::path>& expectedURL,
                                 const std::vector<DevelopmentFile>& files,
                                 const std::vector<DevelopmentChange>& changes, const std::exception_ptr& failure);
    // Sending seam: the hand-off of a later feature (null so far).
    virtual bool routeChatHandoffIfRequested() override;
    // Whether a side chat's answer streams in chat `id`.
    virtual bool isSideChatGenerating(const Uuid& id) const;

private:
    // Whether the application quits: every feature's host asks it by this one name.
    bool isQuitting() const override;
    // What the chat actions ask of the application (Core/AppModelChatActionsHost.cpp);
    // the calls both hosts name are the schedules' too.
    const std::vector<Conversation>& chats() const override;
    std::optional<Uuid> selectedChatID() const override;
    bool hasWorkspaceError() const override;
    void showChatActionError(std::optional<std::string> message) override;
    void showChatActionStatus(std::optional<std::string> message) override;
    bool canLeaveForegroundChat() const override;
    bool isSideChatAnswering(const Uuid& id) const override;
    bool isChatActiveInSidebar(const Uuid& id) const override;
    bool isImportingComposerAttachments() const override;
    bool canOpenSideChatFrom(const Uuid& id) const override;
    bool canContinueChatElsewhere(const Uuid& id) const override;
    bool canScheduleChatNow(const Uuid& id) const override;
    void openChatHandoff(const Uuid& id) override;
    void continueChatIn(const Uuid& id, ComposerMode mode) override;
    void toggleSidebarItemPin(const SidebarItem& item) override;
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) override;
    bool moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) override;
    bool setChatUnreadMark(const Uuid& id, bool unread) override;
    void startNewChat() override;
    void selectChatWithProject(const Uuid& id) override;
    bool eraseChat(const Uuid& id) override;
    void forgetSidebarChat(const Uuid& id) override;
    void sendNextAsPlainChat() override;
    void revealFolder(const std::string& folder) override;
    bool hasFolderEditor(const std::string& preferred) const override;
    void openFolderInEditor(const std::string& preferred, const std::string& folder,
                            std::function<void(std::string failure)> done) override;
    // What the schedules ask of it besides (Core/AppModelSchedulesHost.cpp); the mode
    // check is the chat actions' too.
    bool isModeCompatibleWithSelectedChat(ComposerMode mode) const override;
    bool isSelectedChatProjectBound() const override;
    TessalScheduledTaskContext newTaskContext() const override;
    // What the automation centre asks of it (Core/AppModelAutomationHost.cpp).
    void bindAutomationModel(AutomationModel& model) override;
    Conversation* conversation(const Uuid& id) override;
    ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) override;
    void conversationChanged(const Uuid& conversationID) override;
    // One message's look changed: the selected chat's rows and any window showing it.
    void tellMessageChanged(const Uuid& conversationID, const Uuid& messageID) override;
    void sortConversationsNewestFirst() override;
    void seedHistorySnapshots();
    void selectConversationProject(const Uuid& id, bool loadProject);
    // Scheduled runs (Schedules/): the can-run checks, one run in a new chat, its worker
    // and the main-thread hops it makes while the run is still the scheduler's current one.
    void configureScheduledTasks();
    bool canRunScheduledTask() const;
    void runScheduledTask(const TessalScheduledTask& task, const TessalRunHandle& run,
                          TessalScheduledTasksModel::Finish finish);
    bool isScheduledRunCurrent(const ScheduledRunJob& job) const;
    static void onScheduledMain(const ScheduledRunJob& job, std::function<void(AppModel&)> slice);
    static std::shared_ptr<ModelProvider> scheduledProvider(const ScheduledRunJob& job);
    static std::string runScheduledWork(const ScheduledRunJob& job);
    static std::string runScheduledDevelopment(const ScheduledRunJob& job,
                                               const std::shared_ptr<ModelProvider>& provider);
    void reviewScheduledCommand(const CommandApproval& approval, const TessalScheduledResponseIdentity& identity,
                                const TessalRunHandle& run, OneShotReply<bool> reply);
    TessalScheduledTaskRunResult finishScheduledResponse(const TessalScheduledResponseIdentity& identity,
                                                         const std::string& content,
                                                         TessalScheduledTaskRunResult result);
    void endScheduledRun(const std::optional<Uuid>& connectionID);
    void setRunningScheduledTask(bool running);
    // Agent-run internals (Activity/).
    std::optional<TessalActivityContent> localizedActivityContent(const DevelopmentEvent& event) const;
    // Notifications internals (Notifications/): whether a question or approval of the
    // running agent task may pull the main window to its chat although the window may
    // not switch chats otherwise.
    bool canOpenWorkAttention(const TessalNotificationResponseID& target) const;
    bool isInNotificationFeed(const TessalNotificationID& id) const;
    std::vector<TessalNotificationItem> scheduledNotifications() const;
    void configureNotificationObservers();
    TessalNotificationFeedModel* makeNotificationFeed();
    bool isNotificationSelected(const TessalNotificationItem& item) const;
    // What the attachments ask of the application (Core/AppModelAttachmentsHost.cpp).
    bool attachmentsModeCompatible(ComposerMode mode) const override;
    bool attachmentsIsRunningScheduledTask() const override;
    const std::optional<std::string>& attachmentsStatusMessage() const override;
    void attachmentsSetStatusMessage(std::optional<std::string> message) override;
    void attachmentsSetErrorMessage(std::optional<std::string> message) override;
    void attachmentsClearError() override;
    // What the conversation's side of voice asks of the application (Core/AppModelVoiceHost.cpp).
    bool voiceModeCompatible(ComposerMode mode) const override;
    bool voiceIsRunningScheduledTask() const override;
    bool voiceScheduledTaskActive() const override;
    const Conversation* voiceSelectedConversation() const override;
    bool voiceCanAcceptConversationMessage(ComposerMode mode) const override;
    void voiceSend() override;
    void voiceStopGeneration() override;
    std::string voiceErrorLine() const override;
    // What the integrations ask of the application (Core/AppModelIntegrationsHost.cpp).
    bool integrationsResponseIsOnScreen(const TessalResponseIdentity& response) const override;
    // What the linked chats ask of the application (Core/AppModelLinkedChatsHost.cpp).
    const std::vector<Conversation>& linkedChatsConversations() const override;
    const std::optional<Uuid>& linkedChatsSelectedConversationID() const override;
    bool linkedChatsOwnsWorkResponse(const TessalResponseIdentity& response) const override;
    // What the queue asks of the application (Core/AppModelQueueHost.cpp).
    const std::optional<Uuid>& queueSelectedConversationID() const override;
    const Conversation* queueSelectedConversation() const override;
    Conversation* queueConversation(const Uuid& id) override;
    void queueConversationChanged(const Uuid& id) override;
    void queueStateChanged() override;
    void queueRequestHistorySave() override;
    bool queueSaveHistory() override;
    bool queueIsRunningScheduledTask() const override;
    bool queueScheduledTaskExecuting() const override;
    bool queueCanAcceptCompactionCommand() const override;
    bool queueCanAcceptConversationMessage(ComposerMode mode) const override;
    void queueSend(const std::string& prompt) override;
    void queueStopGeneration() override;
    std::string queueDraftPrompt() const override;
    std::optional<std::string> queuePromptLengthError(const std::string& prompt,
                                                      const std::string& fallback) const override;
    void queueForceConversationNextSend(bool force) override;
    void queueSetErrorMessage(std::optional<std::string> message) override;
    void queueSetStatusMessage(std::optional<std::string> message) override;
    std::optional<std::string> queueLinkedChatContext(std::string_view text,
                                                      const Uuid& excludingConversationID) const override;
    TessalSkillContextRequest queueSkillContextRequest(const std::string& prompt, ComposerMode mode) const override;
    SkillContextLoader queueSkillContextLoader() const override;
    void queueSkillsInstalled() override;
    // What the agent's approvals and questions ask of the application (Core/AppModelAgentRequestsHost.cpp).
    const std::optional<Uuid>& agentRequestsSelectedConversationID() const override;
    bool agentRequestsIsRunningScheduledTask() const override;
    std::optional<TessalAgentRequestsHost::ScheduledRun> agentRequestsScheduledRun() const override;
    void agentRequestsHideScheduledTasks() override;
    std::optional<std::string> agentRequestsFallbackWorkspacePath() const override;
    const std::vector<Conversation>& agentRequestsConversations() const override;
    Conversation* agentRequestsConversation(const Uuid& id) override;
    void agentRequestsConversationChanged(const Uuid& id) override;
    void agentRequestsSaveHistory() override;
    void agentRequestsSetStatusMessage(std::optional<std::string> message) override;
    // What the side chats ask of the application (Core/AppModelSideChatsHost.cpp).
    const std::optional<Uuid>& sideChatsSelectedConversationID() const override;
    const std::vector<Conversation>& sideChatsConversations() const override;
    Conversation* sideChatsConversation(const Uuid& id) override;
    ChatMessage* sideChatsMessage(const Uuid& conversationID, const Uuid& messageID) override;
    void sideChatsInsertConversation(const Conversation& conversation) override;
    void sideChatsWithdrawConversation(const Uuid& id) override;
    bool sideChatsChangeSidebar(const std::function<void(SidebarOrganization&)>& change) override;
    bool sideChatsSaveHistory() override;
    std::optional<std::string> sideChatsErrorMessage() const override;
    void sideChatsSetErrorMessage(const std::string& message) override;
    void sideChatsConversationsChanged() override;
    void sideChatsConversationChanged(const Uuid& id) override;
    void sideChatsMessageChanged(const Uuid& conversationID, const Uuid& messageID) override;
    void sideChatsSelectedContentChanged(const Uuid& messageID) override;
    void sideChatsSelectedLivenessChanged() override;
    void sideChatsInputChanged() override;
    std::optional<std::string> sideChatsLinkedChatContext(std::string_view text,
                                                          const Uuid& excludingConversationID) const override;
    // Projects internals (Projects/).
    void reportProjectSetupFailures(const std::vector<std::string>& failures);
    void publishAdoptedProject(const std::shared_ptr<DevelopmentWorkspace>& workspace,
                               const std::filesystem::path& folder, const TessalResponseIdentity& owner,
                               const std::shared_ptr<ProjectWorkspace>& listed, const std::vector<WorkspaceFile>& files,
                               const std::vector<DevelopmentFile>& developmentFiles,
                               const std::vector<DevelopmentChange>& changes);
    struct WorkspaceLoad {
        std::shared_ptr<ProjectWorkspace> workspace;
        std::string rootPath;
        std::vector<WorkspaceFile> files;
        std::shared_ptr<DevelopmentWorkspace> development;
        std::vector<DevelopmentFile> developmentFiles;
        std::vector<DevelopmentChange> changes;
    };
    void stopForegroundOnlyResponse();
    void resetInspector(bool keepSelectedChange);
    void failWorkspaceLoad(const Uuid& token, const std::string& description);
    void commitWorkspaceLoad(const Uuid& token, const WorkspaceLoad& load, const std::filesystem::path& folder,
                             const std::optional<std::string>& projectPath, const std::string& resolved,
                             const std::optional<Uuid>& expectedConversationID);
    void reportSidebarError(const std::string& message);
    void clearSidebarError();
    SidebarOrganization migratedSidebarOrganization();
    static void expandSidebarAncestors(const std::optional<Uuid>& folderID, SidebarOrganization& organization);
    void placeSidebarConversation(const Uuid& id, SidebarOrganization& organization);
    // What the composer's controls ask of the application (Core/AppModelComposerControlsHost.cpp).
    bool composerMayChangeModelSelection() const override;
    TessalModelSelectionModel::KeyReader composerKeyReader() override;
    void composerRetainFeatureChecks(const TessalModelFeatureSelection& previous,
                                     const ModelConnectionProfile& updated) override;
    std::optional<std::string> composerDraftTaskFilename() const override;

    // What the model manager and the model menu ask of the application
    // (Core/AppModelModelsHost.cpp).
    bool modelChangesBlocked() const override;
    void startModelEngine(std::function<void()> done) override;
    void refreshInstalledModels(bool quiet, std::function<void()> done) override;
    bool periodicRefreshBlocked() const override;
    std::optional<std::string> modelStatus() const override;
    void showModelError(std::optional<std::string> message) override;
    void showModelStatus(std::optional<std::string> message) override;
    void verifySelectedModelFeatures() override;
    void retrySelectedModelFeatures() override;
    TessalModelFeatureReport selectedModelFeatures() const override;
    AgentEffort selectedEffort() const override;
    bool canChooseComposerMode(ComposerMode mode) const override;
    void chooseComposerMode(ComposerMode mode) override;
    void activateModelConnection(std::optional<Uuid> id, std::function<void()> done) override;
    void deleteModelConnection(Uuid id, std::function<void()> done) override;
    void endVoiceMode() override;
    bool hasProjectFolder() const override;
    // The key backup's question (Core/AppModelKeyBackupHost.cpp).
    bool isAnswering() const override;
    void synchronizeLocalCredentials() override;
    void checkConnectionFeatures(std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection,
                                 std::stop_token stop,
                                 std::function<void(std::optional<TessalNativeToolVerification>)> done) override;
    void carryConnectionFeatures(const TessalModelFeatureSelection& source) override;
    TessalModelFeatureReport connectionFeatureReport(const ModelConnectionProfile& connection,
                                                     const LocalModel& model) const override;

    void prepareStartup(KeyReader readKey, std::stop_token token, TessalAppStartup::Finished finished);
    void observeFeatureChanges();
    Q_SLOT void bumpRevision();
    // While one lives, revision bumps are held and sent as one when the last goes: a send
    // changes the draft, the selection, the chats and the run in one turn, and each bump
    // refreshes every view's derived values.
    class RevisionHold {
    public:
        explicit RevisionHold(AppModel& model) : model_(model) { ++model_.revisionHolds_; }
        ~RevisionHold();
        RevisionHold(const RevisionHold&) = delete;
        RevisionHold& operator=(const RevisionHold&) = delete;

    private:
        AppModel& model_;
    };
    KeyReader keyringReader();
    // The shut-down after the runs were asked to stop: polls, the final pause, the
    // engine and the history.
    void settleAfterShutdown(std::vector<TessalRunHandle> tasks, int polls, std::function<void()> done);
    void finishShutdown(std::function<void()> done);

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalAppSleeper> sleeper_;
    std::shared_ptr<UserDefaults> preferences_;

    std::vector<Conversation> conversations_;
    std::optional<Uuid> selectedConversationID_;
    TessalStatusLines* statusLines_ = nullptr;
    bool isRunningScheduledTask_ = false;

    TessalAppNavigationState* appNavigation_ = nullptr;
    TessalWorkspaceState* workspaceState_ = nullptr;
    TessalWorkspaceInspectorState* inspector_ = nullptr;
    TessalTaskOverviewModel* taskOverview_ = nullptr;
    TessalWorkspacePanelModel* workspacePanel_ = nullptr;
    TessalProjectsModel* projects_ = nullptr;
    // TessalProjectsHost (Core/AppModelProjectsHost.cpp).
    void openChosenProjectFolder(const std::filesystem::path& folder) override;
    void loadProjectSourceFolder(const std::string& folder, const std::string& projectPath) override;
    std::optional<std::string> projectsActiveProjectPath() const override;
    bool canEditProjectSourceFolders(const std::string& projectPath) const override;
    bool canChangeProjectsApprovalMode() const override;
    void applyProjectApprovalMode(TessalProjectApprovalModeSetting::Mode mode) override;
    // TessalWorkspacePanelHost (Core/AppModelWorkspacePanelHost.cpp).
    const std::optional<Uuid>& panelSelectedConversationID() const override;
    bool canOpenPanelSideChat(const Uuid& conversationID) const override;
    // TessalTaskOverviewHost (Core/AppModelTaskOverviewHost.cpp).
    const std::optional<Uuid>& overviewSelectedConversationID() const override;
    const Conversation* overviewSelectedConversation() const override;
    void openOverviewFilePreview(const std::string& path) override;
    void openOverviewActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                                   const std::optional<Uuid>& subagentID) override;
    TessalSidebarState* sidebarState_ = nullptr;
    TessalComposerModel* composer_ = nullptr;
    TessalComposerControlsModel* composerControls_ = nullptr;
    TessalComposerAttachmentState* composerAttachments_ = nullptr;
    TessalComposerAttachmentsModel* attachments_ = nullptr;
    TessalComposerSkillsModel* composerSkills_ = nullptr;
    TessalSkillsPresentation* skills_ = nullptr;
    TessalComposerViewState* composerView_ = nullptr;
    TessalAppGates* gates_ = nullptr;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalForegroundRunState* foregroundRunState_ = nullptr;
    std::shared_ptr<TessalConversationFollowUpRequests> followUpQuestions_;
    std::shared_ptr<Interactions> interactions_;
    TessalNotificationsModel* notifications_ = nullptr;
    TessalNotificationFeedModel* notificationFeed_ = nullptr;
    TessalChatHandoffFlow* handoff_ = nullptr;
    TessalComputerWorkState* computerWork_ = nullptr;
    TessalAutomationCentre* automation_ = nullptr;
    TessalModelSelectionModel* modelSelection_ = nullptr;
    TessalModelDownloads* modelDownloads_ = nullptr;
    TessalModelManagerModel* modelManager_ = nullptr;
    TessalModelMenuModel* modelMenu_ = nullptr;
    TessalModelConnectionsModel* modelConnections_ = nullptr;
    TessalModelFeatureChecks* modelFeatureChecks_ = nullptr;
    TessalModelFeatureState* modelFeatures_ = nullptr;
    TessalConnectionBalancesModel* connectionBalances_ = nullptr;
    TessalLocalAuthenticationModel* localAuthentication_ = nullptr;
    TessalKeyBackupModel* keyBackup_ = nullptr;
    MCPConnectionsModel* mcpConnections_ = nullptr;
    TessalScheduledTasksModel* scheduledTasks_ = nullptr;
    TessalChatSchedulingModel* schedules_ = nullptr;
    TessalVoiceModel* voice_ = nullptr;
    std::shared_ptr<TessalVoiceTurns> voiceTurns_;
    TessalConversationHistoryStore historyStore_;
    std::shared_ptr<ModelCredentialStore> modelCredentialStore_;
    std::shared_ptr<TessalModelCredentialReader> modelCredentialReader_;
    std::shared_ptr<TessalKeyWorker> keyWorker_;
    std::shared_ptr<TessalLocalCredentialBackup> credentialBackup_;
    std::shared_ptr<LocalRuntimeManager> runtime_;
    qint64 physicalMemoryBytes_ = 0;
    std::shared_ptr<TessalWebAccessing> webAccess_;
    std::shared_ptr<TessalChromeBridgeClient> chromeBridge_;
    bool historyIsWritable_ = true;
    bool isShuttingDown_ = false;
    // Requested with `isShuttingDown_`: agent runs check it before each model request.
    std::stop_source quitting_;
    bool shutdownTasksSettled_ = false;
    std::shared_ptr<TessalAppStartup> startup_;
    bool forceConversationNextSend_ = false;
    // A new chat opened in Chat only because other work was still running in the
    // background: it returns to Work when that work ends, unless the user chose a mode.
    bool newChatHeldInChat_ = false;
    void releaseNewChatMode() override;
    // TessalSendingHost (Core/AppModelSendingHost.cpp).
    void keepChosenComposerMode() override;
    void suggestedQuestionsChanged() override;
    std::stop_token quitToken() const override;
    void openNewChat(const Conversation& chat) override;
    std::shared_ptr<void> holdRevisionBumps() override;
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillLoader() const override;
    void announceInstalledSkills() override;
    std::function<void()> stopOwnedRuntime_;
    std::function<bool()> startRuntime_;
    std::function<bool()> engineExecutableFound_;
    int revision_ = 0;
    int revisionHolds_ = 0;
    bool revisionHeld_ = false;
    // Sending state.
    TessalConversationMessagesModel* selectedMessages_ = nullptr;
    TessalConversationWindowsModel* conversationWindows_ = nullptr;
    TessalSideChatsModel* sideChats_ = nullptr;
    TessalQueueModel* queue_ = nullptr;
    TessalSendingModel* sending_ = nullptr;
    TessalLinkedChats* linkedChats_ = nullptr;
    TessalAgentRequestsModel* agentRequests_ = nullptr;
    TessalChatActionsState* chatActions_ = nullptr;
    std::shared_ptr<TessalHistoryWriter> historyWriter_;
    bool historySaveScheduled_ = false;
    // Immutable copies of the chats for coalesced saves, seeded from a second read of
    // the file: a chat is copied again only after it was reached for writing
    // (conversation(id) marks it).
    std::map<Uuid, std::shared_ptr<const TessalHistorySnapshotChat>> snapshotCache_;
    std::set<Uuid> dirtyConversations_;
    std::uint64_t refreshSequence_ = 0;
    std::uint64_t publishedRefreshSequence_ = 0;
    // Development refreshes per workspace: one in flight, at most one pending behind it.
    struct DevelopmentRefreshSlot {
        bool pending = false;
        std::optional<std::filesystem::path> expectedURL;
        std::vector<std::function<void()>> done;
    };
    std::map<const DevelopmentWorkspace*, DevelopmentRefreshSlot> developmentRefreshes_;
    SidebarPorts sidebarPorts_;
    std::uint64_t sidebarFolderQuestion_ = 0;
    // The re-read of the history at start (seedHistorySnapshots): stopped and joined
    // first when the model goes, so it never outlives what it uses.
    TessalRunHandle historySeedHandle_;
    Task historySeed_;
};

}  // namespace tessal
