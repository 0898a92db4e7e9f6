#pragma once

// The application's composition root: it builds the engine objects, the shared state (the
// chats and the selection, the quit, the status lines) and every feature's sub-model, wires
// them, and runs start-up and the ordered shut-down. Views reach a feature through its one
// constant property; a feature reaches the shared state as collaborators and the rest of the
// application through its own host interface (`Hosts`), never through this class. It lives
// on the main thread for the life of the process.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Core/TessalAppDependencies.h"
#include "TessalApp/Core/TessalAppStartup.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"
#include "TessalApp/Integrations/TessalSkillContext.h"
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
class TessalAppNavigationState;
class TessalAppSleeper;
class TessalAutomation;
class TessalHandoffModel;
class TessalSchedulesModel;
class TessalChromeBridgeClient;
class TessalAttachmentsModel;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalConversationFollowUpRequests;
class TessalConversationsModel;
class TessalForegroundRun;
class TessalIntegrations;
class TessalLinkedChats;
class TessalModelCredentialReader;
class TessalModels;
class TessalNotifications;
class TessalQueueModel;
struct TessalResponseIdentity;
class TessalSendingModel;
class TessalSideChatsModel;
class TessalSidebarModel;
class TessalVoiceTurns;
class TessalWebAccessing;
class TessalWorkspaceModel;
template <class Port>
class TessalConversationInteractions;

class AppModel : public QObject {
    Q_OBJECT
    // The sub-models' types, complete for the property system.
    Q_MOC_INCLUDE("TessalApp/Core/AppModelFeatures.h")
    // The shell's own: whether the ordered shut-down began, the error and status lines that
    // every feature writes, and where the window is.
    Q_PROPERTY(bool shuttingDown READ isShuttingDown NOTIFY shutdownStarted)
    Q_PROPERTY(tessal::TessalStatusLines* statusLines READ statusLines CONSTANT)
    Q_PROPERTY(tessal::TessalAppNavigationState* navigation READ navigation CONSTANT)
    // One property a feature, named after its folder; the feature's other objects are
    // reached through it (`workspace.state`, `models.manager`, `schedules.runs`, ...).
    Q_PROPERTY(tessal::TessalConversationsModel* conversations READ conversations CONSTANT)
    Q_PROPERTY(tessal::TessalLinkedChats* linkedChats READ linkedChats CONSTANT)
    Q_PROPERTY(tessal::TessalSideChatsModel* sideChats READ sideChats CONSTANT)
    Q_PROPERTY(tessal::TessalWorkspaceModel* workspace READ workspace CONSTANT)
    Q_PROPERTY(tessal::TessalSidebarModel* sidebar READ sidebar CONSTANT)
    Q_PROPERTY(tessal::TessalComposerModel* composer READ composer CONSTANT)
    Q_PROPERTY(tessal::TessalAttachmentsModel* attachments READ attachments CONSTANT)
    Q_PROPERTY(tessal::TessalIntegrations* integrations READ integrations CONSTANT)
    Q_PROPERTY(tessal::TessalNotifications* notifications READ notifications CONSTANT)
    Q_PROPERTY(tessal::TessalHandoffModel* handoff READ handoff CONSTANT)
    Q_PROPERTY(tessal::TessalAgentToolsModel* agentTools READ agentTools CONSTANT)
    Q_PROPERTY(tessal::TessalAutomation* automation READ automation CONSTANT)
    Q_PROPERTY(tessal::TessalModels* models READ models CONSTANT)
    Q_PROPERTY(tessal::TessalBalancesModel* balances READ balances CONSTANT)
    Q_PROPERTY(tessal::TessalSchedulesModel* schedules READ schedules CONSTANT)
    Q_PROPERTY(tessal::TessalVoiceModel* voice READ voice CONSTANT)
    Q_PROPERTY(tessal::TessalSendingModel* sending READ sending CONSTANT)
    Q_PROPERTY(tessal::TessalQueueModel* queue READ queue CONSTANT)
    Q_PROPERTY(tessal::TessalActivityModel* activity READ activity CONSTANT)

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
        // Starts the local engine on a worker, and finds its executable.
        std::function<bool()> startRuntime;
        std::function<bool()> engineExecutableFound;
    };

    // Builds what lives under the storage root (nothing is read yet), then the main one.
    AppModel(const TessalAppStoragePaths& storagePaths, std::shared_ptr<UserDefaults> preferences,
             TessalAppModelOverrides modelOverrides, std::unique_ptr<TessalVoiceModel> voice = nullptr,
             Ports ports = {}, QObject* parent = nullptr);
    // The sub-models, then the saved state (history, workspace, model selection). Never fails.
    AppModel(std::shared_ptr<UserDefaults> preferences, TessalAppConversationDependencies conversation,
             TessalAppWorkspaceDependencies workspace, TessalAppModelDependencies models, Ports ports = {},
             QObject* parent = nullptr);
    ~AppModel() override;

    // Start-up: at most once successfully, shared by concurrent callers, retried after an
    // attempt that stopped early. `done` runs on the main thread when this call is
    // served. Without a key reader, keys come from the keyring, off the main thread.
    void start(std::optional<KeyReader> readKey, std::stop_token caller, std::function<void()> done);
    // The ordered shut-down; `done` runs once the history is saved, as soon as the runs
    // asked to stop have ended (at most about 3.2 s after, for one that never ends). A
    // second call returns at once without calling `done`.
    void shutdownAsync(std::function<void()> done);

    // The features, one accessor each as their properties (see there).
    TessalAppNavigationState* navigation() const;
    TessalConversationsModel* conversations() const;
    TessalLinkedChats* linkedChats() const;
    TessalSideChatsModel* sideChats() const;
    TessalWorkspaceModel* workspace() const;
    TessalSidebarModel* sidebar() const;
    TessalComposerModel* composer() const;
    TessalAttachmentsModel* attachments() const;
    TessalIntegrations* integrations() const;
    TessalNotifications* notifications() const;
    TessalHandoffModel* handoff() const;
    TessalAgentToolsModel* agentTools() const;
    TessalAutomation* automation() const;
    TessalModels* models() const;
    TessalBalancesModel* balances() const;
    TessalSchedulesModel* schedules() const;
    TessalVoiceModel* voice() const;
    TessalSendingModel* sending() const;
    TessalQueueModel* queue() const;
    TessalActivityModel* activity() const;
    // The conversation's side of voice, the voice model's collaborator (Voice/TessalVoiceTurns.h).
    TessalVoiceTurns* voiceTurns() const;

    // The shared state every feature reads: the chats and the selection, the quit, the
    // error and status lines (Basics/), the runs and the agent's pending interactions.
    TessalChatList* chatList() const;
    TessalQuitState* quitState() const;
    TessalStatusLines* statusLines() const;
    const std::shared_ptr<TessalForegroundRun>& foregroundRun() const;
    const std::shared_ptr<TessalConversationFollowUpRequests>& followUpQuestions() const;
    const std::shared_ptr<Interactions>& interactions() const;
    const std::shared_ptr<MainExecutor>& executor() const;

    // The chats: the selection (a different value clears the activity panel's selection),
    // choosing a chat as the sidebar does, and the history's saves, both on a worker
    // (`saveHistory` writes at once and is false when the history takes no writes, a failed
    // write is on the error line; `requestHistorySave` writes at most every 250 ms, always
    // the latest state).
    const std::optional<Uuid>& selectedConversationID() const;
    const Conversation* selectedConversation() const;
    void setSelectedChatID(std::optional<Uuid> id);
    void selectChatID(std::optional<Uuid> id, bool loadProject);
    bool saveHistory();
    void requestHistorySave();
    const TessalConversationHistoryStore& historyStore() const { return history_->store(); }
    bool historyIsWritable() const { return history_->isWritable(); }
    TessalHistorySaves& historySaves() const { return *history_; }

    // The error and status lines, written on the main thread; `setErrorMessage` writes a
    // plain sentence (no context-budget hint) or clears the line.
    const std::optional<TessalWorkspaceError>& workspaceError() const;
    void setWorkspaceError(std::optional<TessalWorkspaceError> error);
    void setErrorMessage(std::optional<TessalShownText> message);
    QString workspaceErrorMessage() const;
    std::optional<std::string> statusMessage() const;
    void setStatusMessage(std::optional<TessalShownText> message);

    // Whether a reply runs, a scheduled task runs, Tessal quits.
    bool isGenerating() const;
    bool isRunningScheduledTask() const;
    bool isShuttingDown() const;
    bool shutdownTasksSettled() const;
    // Whether the message's reply is still being written, by whichever feature writes it.
    bool isResponseActivityLive(const Uuid& conversationID, const Uuid& messageID) const;
    // A scheduled run's drained events go where a foreground run's go.
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                const Uuid& messageID);
    // Whether a side chat may be opened from chat `id` now: the seam that the chat menus
    // and the side panel read.
    virtual bool canCreateSideChat(const Uuid& id) const;
    // Configures an automation model over the application's collaborators, as the centre
    // does with each model it opens.
    void bindAutomationModel(AutomationModel& model);
    // After a change of the interface language: every kept text announces a change and is
    // made again in the new language when read.
    void interfaceLanguageChanged();
    // Loads the skill context of a steered message on a worker; may throw. Empty: no
    // skills are named.
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillContextLoader;

    // Services the views do not observe.
    const std::shared_ptr<ModelCredentialStore>& modelCredentialStore() const;
    const std::shared_ptr<TessalModelCredentialReader>& modelCredentialReader() const;
    const std::shared_ptr<LocalRuntimeManager>& runtime() const;
    const std::shared_ptr<TessalWebAccessing>& webAccess() const;
    void setWebAccess(std::shared_ptr<TessalWebAccessing> access);
    const std::shared_ptr<TessalChromeBridgeClient>& chromeBridge() const;
    const std::shared_ptr<TessalAppStartup>& startup() const;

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
    // The engine's start and the model list's refreshes, as start-up runs them.
    virtual void startEngine(std::function<void()> done);
    virtual void refreshModels(bool quiet, std::function<void()> done);
    virtual void startRefreshingModels();
    // The key backup's synchronisation, as start-up and the connections ask for it.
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
    // A draft asking to move the chat or its work opens the hand-off sheet; true when it did.
    virtual bool routeChatHandoffIfRequested();
    // Whether a side chat's answer streams in chat `id`.
    virtual bool isSideChatGenerating(const Uuid& id) const;

private:
    // Every new chat goes in here: first in the list, marked for the next save, and told to
    // the views, the sidebar and the notifications now, or (a side chat) once it is saved.
    enum class ChatAnnouncement { now, afterSave };
    void insertChat(const Conversation& chat, ChatAnnouncement announcement);
    // Every chat taken back out goes through here: out of the list and the next save's
    // marks, and told to the views, the sidebar and the notifications.
    void withdrawChat(const Uuid& id);
    void selectConversationProject(const Uuid& id, bool loadProject);

    void prepareStartup(KeyReader readKey, std::stop_token token, TessalAppStartup::Finished finished);
    // Which replies are still being written follows the run.
    void followReplyLiveness();
    KeyReader keyringReader();
    // After the runs were asked to stop: the polls while one still runs, the final pause for
    // one that never ends, the engine, the history.
    void settleAfterShutdown(std::vector<TessalRunHandle> tasks, int polls, std::function<void()> done);
    void finishShutdown(std::function<void()> done);
    void leaveOnceWritten(std::function<void()> done);

    // Every feature's host (Core/AppModelHosts.h), made first for the sub-models to take.
    class Hosts;
    std::unique_ptr<Hosts> hosts_;

    // Everything the model holds (Core/AppModelParts.h).
    struct Parts;
    std::unique_ptr<Parts> parts_;
    // The history's saves; made before anything can change a chat, and gone first, so
    // that its re-read never outlives what it uses.
    std::unique_ptr<TessalHistorySaves> history_;
};

}  // namespace tessal
