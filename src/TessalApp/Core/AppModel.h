#pragma once

// The application's composition root: it builds the engine objects and every feature's
// sub-model, wires them, runs start-up and the ordered shut-down, and holds the chats, the
// selected chat and the status lines. Views reach a feature through its constant property;
// features reach the application through their own host interface (`Hosts`), never through
// this class. It lives on the main thread for the life of the process.

#include <QObject>
#include <QString>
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
#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Core/TessalAppDependencies.h"
#include "TessalApp/Core/TessalAppStartup.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"
#include "TessalApp/Integrations/TessalSkillContext.h"
#include "TessalApp/Queue/TessalQueueRecords.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class AutomationModel;
class LocalRuntimeManager;
class MainExecutor;
class ModelCredentialStore;
class TessalActivityModel;
struct TessalAgentQuestionPort;
class TessalAgentRequestsModel;
class TessalAppNavigationState;
class TessalAppSleeper;
class TessalAutomationCentre;
class TessalChatActionsState;
class TessalChatHandoffModel;
class TessalChatSchedulingModel;
class TessalChromeBridgeClient;
class TessalComposerAttachmentState;
class TessalComposerAttachmentsModel;
class TessalComposerModel;
class TessalComposerSkillsModel;
class TessalComputerWorkRuns;
class TessalComputerWorkState;
class TessalConversationFollowUpRequests;
class TessalConversationMessagesModel;
class TessalConversationWindowsModel;
class TessalConversationsModel;
class TessalForegroundRun;
class TessalIntegrations;
class TessalKeyBackupModel;
class TessalKeyWorker;
class TessalLinkedChats;
class TessalLocalCredentialBackup;
class TessalModelConnectionsModel;
class TessalModelCredentialReader;
class TessalModelFeatureChecks;
class TessalModelFeatureState;
class TessalModelManagerModel;
class TessalModels;
class TessalNotificationCentre;
class TessalProjectsModel;
class TessalQueueModel;
struct TessalResponseIdentity;
class TessalScheduledRuns;
class TessalSendingModel;
class TessalSideChatsModel;
class TessalSidebarModel;
class TessalSkillsPresentation;
class TessalVoiceTurns;
class TessalWebAccessing;
class TessalWorkspaceInspectorState;
class TessalWorkspaceModel;
template <class Port>
class TessalConversationInteractions;

class AppModel : public QObject {
    Q_OBJECT
    // The sub-models' types, complete for the property system.
    Q_MOC_INCLUDE("TessalApp/Core/AppModelFeatures.h")
    // True once the ordered shut-down began.
    Q_PROPERTY(bool shuttingDown READ isShuttingDown NOTIFY shutdownStarted)
    // The error and status lines, which every feature writes.
    Q_PROPERTY(tessal::TessalStatusLines* statusLines READ statusLines CONSTANT)
    Q_PROPERTY(tessal::TessalAppNavigationState* navigation READ navigation CONSTANT)
    // The open project and, through it, its state, the inspector, the side panel, the task
    // overview and the projects' operations (Workspace/).
    Q_PROPERTY(tessal::TessalWorkspaceModel* workspace READ workspace CONSTANT)
    // The sidebar's organisation and every change to it, with its state (Sidebar/).
    Q_PROPERTY(tessal::TessalSidebarModel* sidebar READ sidebar CONSTANT)
    // The composer's draft, mode and effort, and its derived values (`view`).
    Q_PROPERTY(tessal::TessalComposerModel* composer READ composer CONSTANT)
    // The composer's attachments, with their drafts as `state` (Attachments/).
    Q_PROPERTY(tessal::TessalComposerAttachmentsModel* attachments READ attachments CONSTANT)
    Q_PROPERTY(tessal::TessalIntegrations* integrations READ integrations CONSTANT)
    Q_PROPERTY(tessal::TessalNotificationCentre* notifications READ notifications CONSTANT)
    Q_PROPERTY(tessal::TessalComputerWorkState* agentTools READ agentTools CONSTANT)
    // Handing a chat off to a project: the sheet, its operations and their flow (Handoff/).
    Q_PROPERTY(tessal::TessalChatHandoffModel* handoff READ handoff CONSTANT)
    Q_PROPERTY(tessal::TessalAutomationCentre* automation READ automation CONSTANT)
    // The selection, the transfers, the manager, the model menu, the connections, the
    // feature checks, the effort and speed controls and the key backup (Models/).
    Q_PROPERTY(tessal::TessalModels* models READ models CONSTANT)
    // What each connection has left, with the key backup's status (Balances/).
    Q_PROPERTY(tessal::TessalConnectionBalancesModel* balances READ balances CONSTANT)
    // The scheduled tasks, their runs and a chat's scheduling (Schedules/).
    Q_PROPERTY(tessal::TessalChatSchedulingModel* schedules READ schedules CONSTANT)
    Q_PROPERTY(tessal::TessalVoiceModel* voice READ voice CONSTANT)
    // The chats linked from a prompt (LinkedChats/).
    Q_PROPERTY(tessal::TessalLinkedChats* linkedChats READ linkedChats CONSTANT)
    // Side chats and their windows (SideChats/TessalSideChatsModel.h).
    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats READ sideChats CONSTANT)
    // The send pipeline (Sending/TessalSendingModel.h), with which responses run as `run`.
    Q_PROPERTY(tessal::TessalSendingModel* sending READ sending CONSTANT)
    // The send and mode gates and whether the history is writable are read from
    // `conversations`; the inspector's gates from `workspace.panel`; the project tools and the approval mode
    // from `workspace.inspector`; whether MCP connections may change from `integrations.mcpConnections`.
    // Queue (Queue/): the selected chat's queued follow-ups, steering and the suggestion.
    Q_PROPERTY(tessal::TessalQueueModel* queue READ queue CONSTANT)
    // The activity log of agent responses and the activity panel's target (Activity/).
    Q_PROPERTY(tessal::TessalActivityModel* activity READ activity CONSTANT)
    // The chats (Conversations/TessalConversationsModel.h): their count, the selected chat's
    // id and rows, a new chat, choosing a chat and the composer's mode, the chat menus.
    Q_PROPERTY(tessal::TessalConversationsModel* conversations READ conversations CONSTANT)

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
    const std::optional<Uuid>& selectedConversationID() const { return chats_->selectedID(); }
    // The chats and the selection, shared with the features (Basics/TessalChatList.h).
    TessalChatList* chatList() const { return chats_; }
    // Whether Tessal quits (Basics/TessalQuitState.h).
    TessalQuitState* quitState() const { return quitState_; }
    // A different value clears the activity panel's selection; the same value does not.
    void setSelectedConversationID(std::optional<Uuid> id);
    // Saves the chats unless the file must be protected; a failure goes to the error
    // line. True when saved.
    bool saveHistory();

    // The error and status lines (TessalStatusLines), written on the main thread.
    TessalStatusLines* statusLines() const { return statusLines_; }
    const std::optional<TessalWorkspaceError>& workspaceError() const { return statusLines_->error(); }
    void setWorkspaceError(std::optional<TessalWorkspaceError> error);
    // Writes a plain error sentence (no context-budget hint), or clears the line.
    void setErrorMessage(std::optional<TessalShownText> message);
    QString workspaceErrorMessage() const { return statusLines_->errorMessage(); }
    std::optional<std::string> statusMessage() const { return statusLines_->status(); }
    void setStatusMessage(std::optional<TessalShownText> message);
    bool isRunningScheduledTask() const;

    // The foreground chat (Conversations/); the send is `sending`'s.
    void selectConversationID(std::optional<Uuid> id, bool loadProject);
    const Conversation* selectedConversation() const;
    // Writes at most once per 250 ms, always the latest state; a failure goes to the
    // error line. For callers that do not use the result of a save.
    void requestHistorySave();
    // Whether the message's reply is still being written, by whichever feature writes it
    // (Core/AppModelLiveResponses.cpp).
    bool isResponseActivityLive(const Uuid& conversationID, const Uuid& messageID) const;
    // A scheduled run's drained events go where a foreground run's go.
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                const Uuid& messageID);
    // The open folder, the workspace model's (Core/AppModelWorkspaceHost.cpp).
    std::optional<std::string> sidebarActiveProjectPath() const;
    // The chats' feature: its count, selection, rows (`messages`) and menus (`actions`).
    TessalConversationsModel* conversations() const { return conversationsModel_; }
    // The chats linked from a prompt (LinkedChats/TessalLinkedChats.h).
    TessalLinkedChats* linkedChats() const { return linkedChats_; }

    // The open project's development events and the revert of a change, and the workspace's
    // other objects (Workspace/TessalWorkspaceModel).
    TessalWorkspaceModel* workspace() const { return workspace_; }
    // Side chats and their windows (SideChats/, `windows`): the operations are the side
    // chats' model's; whether one may be opened from chat `id` now is its gate, here as the
    // seam that the chat menus and the side panel read (Core/AppModelSideChatsHost.cpp).
    virtual bool canCreateSideChat(const Uuid& id) const;
    TessalSideChatsModel* sideChats() const { return sideChats_; }
    // Queued follow-ups, steering and the composer's suggestion (Queue/).
    TessalQueueModel* queue() const { return queue_; }
    // The activity log, the activity panel's target and the agent's requests (Activity/).
    TessalActivityModel* activity() const { return activity_; }
    // Loads the skill context of a steered message on a worker; may throw. Empty: no
    // skills are named.
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillContextLoader;

    // Sub-models.
    TessalAppNavigationState* navigation() const { return appNavigation_; }
    TessalSidebarModel* sidebar() const { return sidebar_; }
    TessalComposerModel* composer() const { return composer_; }
    TessalComposerAttachmentsModel* attachments() const { return attachments_; }
    TessalIntegrations* integrations() const { return integrations_; }
    // The feed, its panel's list and the read set (Notifications/TessalNotificationCentre.h).
    TessalNotificationCentre* notifications() const { return notificationCentre_; }
    TessalComputerWorkState* agentTools() const { return computerWork_; }
    // The hand-off (Handoff/TessalChatHandoffModel.h); its flow is `handoff()->flow()`.
    TessalChatHandoffModel* handoff() const { return chatHandoff_; }
    // The send pipeline: a response's writes, its routes and the stop.
    TessalSendingModel* sending() const { return sending_; }
    // The automation centre's model while it is open (Automation/TessalAutomationCentre.h).
    TessalAutomationCentre* automation() const { return automation_; }
    // Configures an automation model over the application's collaborators, as the centre
    // does with each model it opens.
    void bindAutomationModel(AutomationModel& model);
    // The models feature's objects (Models/TessalModels.h).
    TessalModels* models() const { return models_; }
    TessalConnectionBalancesModel* balances() const { return connectionBalances_; }
    // The scheduled tasks (`tasks`), their runs (`runs`), the tasks' editors and a chat's
    // scheduling (Schedules/TessalChatSchedulingModel.h).
    TessalChatSchedulingModel* schedules() const { return schedules_; }
    TessalVoiceModel* voice() const { return voice_; }
    // The conversation's side of voice, the voice model's collaborator (Voice/TessalVoiceTurns.h).
    TessalVoiceTurns* voiceTurns() const { return voiceTurns_.get(); }
    const std::shared_ptr<TessalForegroundRun>& foregroundRun() const { return foregroundRun_; }
    const std::shared_ptr<TessalConversationFollowUpRequests>& followUpQuestions() const { return followUpQuestions_; }
    const std::shared_ptr<Interactions>& interactions() const { return interactions_; }

    // Services and state the views do not observe.
    const TessalConversationHistoryStore& historyStore() const { return history_->store(); }
    const std::shared_ptr<ModelCredentialStore>& modelCredentialStore() const { return modelCredentialStore_; }
    const std::shared_ptr<TessalModelCredentialReader>& modelCredentialReader() const { return modelCredentialReader_; }
    const std::shared_ptr<LocalRuntimeManager>& runtime() const { return runtime_; }
    const std::shared_ptr<TessalWebAccessing>& webAccess() const { return webAccess_; }
    void setWebAccess(std::shared_ptr<TessalWebAccessing> access) { webAccess_ = std::move(access); }
    const std::shared_ptr<TessalChromeBridgeClient>& chromeBridge() const { return chromeBridge_; }
    bool historyIsWritable() const { return history_->isWritable(); }
    bool isShuttingDown() const { return quitState_->isQuitting(); }
    // After a change of the interface language: the sub-models whose texts are looked up
    // when a view reads them announce a change, and every value derived from the whole
    // state (sidebar footer, composer buttons, gates) is built again in the new language.
    void interfaceLanguageChanged();
    bool shutdownTasksSettled() const { return shutdownTasksSettled_; }
    const std::shared_ptr<TessalAppStartup>& startup() const { return startup_; }
    bool forceConversationNextSend() const { return forceConversationNextSend_; }
    // One-shot: the next send that starts a response makes a plain request and clears it.
    void setForceConversationNextSend(bool force) { forceConversationNextSend_ = force; }
    const std::shared_ptr<MainExecutor>& executor() const { return executor_; }
    bool isGenerating() const;

signals:
    void conversationsChanged();
    void screenshotImagesChooserRequested(const QString& token);
    void selectedConversationIDChanged();
    // The ordered shut-down began: `isShuttingDown()` is true from now on.
    void shutdownStarted();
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
    // it (Core/AppModelModelsHost.cpp).
    virtual void requestLocalCredentialSynchronization();
    // Side chats stopped at quit, with the tasks to wait for.
    virtual std::vector<TessalRunHandle> stopSideChatsForShutdown();
    // Ends a reply's activity as stopped with `title`; a development reply's text is
    // replaced by `developmentText` when given.
    virtual void finishStoppedResponse(const TessalResponseIdentity& identity, const std::string& title,
                                       const std::optional<std::string>& developmentText);
    // Writes the starter files into folders just added to a project, on a worker.
    virtual void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders);
    // Whether an image or folder import runs.
    virtual bool isImportingAttachments() const;
    // The mode the selected chat was saved with.
    std::optional<ComposerMode> restoredConversationMode() const;
    // A draft that asks to move the chat or hand its work to another project opens the
    // hand-off sheet instead of being sent (Handoff/TessalChatHandoffModel); true when it did.
    virtual bool routeChatHandoffIfRequested();
    // Whether a side chat's answer streams in chat `id`.
    virtual bool isSideChatGenerating(const Uuid& id) const;

private:
    // A chat or a message reached for writing: marked for copying into the next save.
    Conversation* conversation(const Uuid& id);
    ChatMessage* message(const Uuid& conversationID, const Uuid& messageID);
    void conversationChanged(const Uuid& conversationID);
    // Every new chat goes in here: first in the list, marked for the next save, and told to
    // the views, the sidebar and the notifications now, or (a side chat) once it is saved.
    enum class ChatAnnouncement { now, afterSave };
    void insertChat(const Conversation& chat, ChatAnnouncement announcement);
    // Every chat taken back out goes through here: out of the list and the next save's
    // marks, and told to the views, the sidebar and the notifications.
    void withdrawChat(const Uuid& id);
    void selectConversationProject(const Uuid& id, bool loadProject);

    void prepareStartup(KeyReader readKey, std::stop_token token, TessalAppStartup::Finished finished);
    void observeFeatureChanges();
    KeyReader keyringReader();
    // The shut-down after the runs were asked to stop: polls, the final pause, the
    // engine and the history.
    void settleAfterShutdown(std::vector<TessalRunHandle> tasks, int polls, std::function<void()> done);
    void finishShutdown(std::function<void()> done);

    // Every feature's host, over this model's state (Core/AppModelHosts.h). Made first,
    // so that each sub-model gets it as it is built.
    class Hosts;
    std::unique_ptr<Hosts> hosts_;

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalAppSleeper> sleeper_;
    std::shared_ptr<UserDefaults> preferences_;

    TessalChatList* chats_ = nullptr;
    TessalQuitState* quitState_ = nullptr;
    TessalStatusLines* statusLines_ = nullptr;

    TessalAppNavigationState* appNavigation_ = nullptr;
    TessalWorkspaceState* workspaceState_ = nullptr;
    TessalWorkspaceInspectorState* inspector_ = nullptr;
    TessalProjectsModel* projects_ = nullptr;
    TessalWorkspaceModel* workspace_ = nullptr;
    TessalSidebarModel* sidebar_ = nullptr;
    TessalComposerModel* composer_ = nullptr;
    TessalComposerAttachmentState* composerAttachments_ = nullptr;
    TessalComposerAttachmentsModel* attachments_ = nullptr;
    TessalComposerSkillsModel* composerSkills_ = nullptr;
    TessalSkillsPresentation* skills_ = nullptr;
    TessalIntegrations* integrations_ = nullptr;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalSendingModel* sending_ = nullptr;
    std::shared_ptr<TessalConversationFollowUpRequests> followUpQuestions_;
    std::shared_ptr<Interactions> interactions_;
    TessalNotificationsModel* notifications_ = nullptr;
    TessalNotificationCentre* notificationCentre_ = nullptr;
    TessalChatHandoffModel* chatHandoff_ = nullptr;
    TessalComputerWorkState* computerWork_ = nullptr;
    TessalComputerWorkRuns* computerWorkRuns_ = nullptr;
    TessalAutomationCentre* automation_ = nullptr;
    TessalModelSelectionModel* modelSelection_ = nullptr;
    TessalModelDownloads* modelDownloads_ = nullptr;
    TessalModelManagerModel* modelManager_ = nullptr;
    TessalModelConnectionsModel* modelConnections_ = nullptr;
    TessalModelFeatureChecks* modelFeatureChecks_ = nullptr;
    TessalModelFeatureState* modelFeatures_ = nullptr;
    TessalConnectionBalancesModel* connectionBalances_ = nullptr;
    TessalLocalAuthenticationModel* localAuthentication_ = nullptr;
    TessalKeyBackupModel* keyBackup_ = nullptr;
    TessalModels* models_ = nullptr;
    MCPConnectionsModel* mcpConnections_ = nullptr;
    TessalScheduledTasksModel* scheduledTasks_ = nullptr;
    TessalScheduledRuns* scheduledRuns_ = nullptr;
    TessalChatSchedulingModel* schedules_ = nullptr;
    TessalVoiceModel* voice_ = nullptr;
    std::shared_ptr<TessalVoiceTurns> voiceTurns_;
    std::shared_ptr<ModelCredentialStore> modelCredentialStore_;
    std::shared_ptr<TessalModelCredentialReader> modelCredentialReader_;
    std::shared_ptr<TessalKeyWorker> keyWorker_;
    std::shared_ptr<TessalLocalCredentialBackup> credentialBackup_;
    std::shared_ptr<LocalRuntimeManager> runtime_;
    std::shared_ptr<TessalWebAccessing> webAccess_;
    std::shared_ptr<TessalChromeBridgeClient> chromeBridge_;
    bool shutdownTasksSettled_ = false;
    std::shared_ptr<TessalAppStartup> startup_;
    bool forceConversationNextSend_ = false;
    std::function<void()> stopOwnedRuntime_;
    std::function<bool()> startRuntime_;
    std::function<bool()> engineExecutableFound_;
    // Sending state.
    TessalConversationMessagesModel* selectedMessages_ = nullptr;
    TessalConversationWindowsModel* conversationWindows_ = nullptr;
    TessalSideChatsModel* sideChats_ = nullptr;
    TessalQueueModel* queue_ = nullptr;
    TessalLinkedChats* linkedChats_ = nullptr;
    TessalAgentRequestsModel* agentRequests_ = nullptr;
    TessalActivityModel* activity_ = nullptr;
    TessalChatActionsState* chatActions_ = nullptr;
    TessalConversationsModel* conversationsModel_ = nullptr;
    // The history's saves; made before anything can change a chat, and gone first, so
    // that its re-read never outlives what it uses.
    std::unique_ptr<TessalHistorySaves> history_;
};

}  // namespace tessal
