#include <unistd.h>

#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "Platform/Clock.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Balances/TessalConnectionBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"
#include "TessalApp/Integrations/TessalIntegrations.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Integrations/TessalSkillsPresentation.h"
#include "TessalApp/Models/TessalKeyBackupModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelMenuModel.h"
#include "TessalApp/Models/TessalModels.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Voice/TessalDesktopSpeechService.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/History/TessalConversationHistoryRestoration.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Credentials/TessalLocalCredentialBackup.h"
#include "TessalCore/MCP/MCPCredentialStore.h"
#include "TessalCore/Web/TessalWebClient.h"
#include "TessalModelData/Balances/TessalConnectionBalanceClient.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalRuntime/LocalRuntimeManager.h"

namespace tessal {
namespace {

constexpr const char* kModelCredentialService = "com.tessal.model-connections";

// Installed memory in bytes, the unsigned system value clamped to a signed one.
qint64 installedMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    const auto bytes = static_cast<unsigned __int128>(pages) * static_cast<unsigned __int128>(pageSize);
    constexpr auto largest = static_cast<unsigned __int128>(std::numeric_limits<qint64>::max());
    return static_cast<qint64>(std::min(bytes, largest));
}

template <typename T>
T* adopt(std::unique_ptr<T> object, QObject* parent) {
    T* raw = object.release();
    raw->setParent(parent);
    return raw;
}

TessalAppModelDependencies modelDependencies(const TessalAppStoragePaths& storagePaths,
                                             const std::shared_ptr<UserDefaults>& preferences,
                                             const TessalAppModelOverrides& overrides) {
    TessalAppModelDependencies models;
    models.credentialBackup = std::make_shared<TessalLocalCredentialBackup>(storagePaths.localAuthDirectory());
    models.localAuthentication = std::make_unique<TessalLocalAuthenticationModel>();
    auto providers = TessalModelProviderBuilders::standard();
    std::shared_ptr<ModelProvider> builtinClient = overrides.builtinClient;
    if (!builtinClient) builtinClient = std::make_shared<OllamaClient>(std::string(OllamaClient::builtInBaseURL));
    models.modelSelection = std::make_unique<TessalModelSelectionModel>(
        TessalModelSelectionModel::Dependencies{preferences, ModelConnectionStore(storagePaths.connectionsFile()),
                                                std::move(builtinClient), std::move(providers)});
    models.modelDownloads = std::make_unique<TessalModelDownloads>(TessalPausedModelDownloadsStore{preferences},
                                                                   TessalModelDownloads::engineModelsDirectory());
    models.connectionBalances = std::make_unique<TessalConnectionBalancesModel>(
        TessalEstimatedBalanceStore(storagePaths.estimatedBalancesFile()));
    // The balance client and the continuous clock's wall time unless replaced; the rest
    // is filled in by the main initializer.
    models.balanceServices = overrides.balances ? *overrides.balances : TessalConnectionBalanceDependencies{};
    if (!models.balanceServices->repository)
        models.balanceServices->repository = std::make_shared<TessalConnectionBalanceClient>();
    models.modelCredentialStore = std::make_shared<ModelCredentialStore>(kModelCredentialService);
    return models;
}

}  // namespace

AppModel::AppModel(const TessalAppStoragePaths& storagePaths, std::shared_ptr<UserDefaults> preferences,
                   TessalAppModelOverrides modelOverrides, std::unique_ptr<TessalVoiceModel> voice, Ports ports,
                   QObject* parent)
    : AppModel(preferences,
               TessalAppConversationDependencies{TessalConversationHistoryStore{storagePaths.historyFile()},
                                                 std::make_unique<TessalNotificationsModel>(
                                                     TessalNotificationReadStore(storagePaths.notificationReadFile())),
                                                 voice ? std::move(voice) : makeDesktopVoiceModel(preferences)},
               TessalAppWorkspaceDependencies{
                   std::make_unique<TessalSidebarState>(storagePaths.sidebarFile()),
                   std::make_unique<MCPConnectionsModel>(MCPConnectionsModel::Dependencies{
                       MCPConnectionStore(storagePaths.mcpConnectionsFile()), std::make_shared<MCPCredentialStore>()}),
                   std::make_unique<TessalScheduledTasksModel>(
                       TessalScheduledTaskStore(storagePaths.scheduledTasksFile()), Clock::system())},
               modelDependencies(storagePaths, preferences, modelOverrides), std::move(ports), parent) {}

AppModel::AppModel(std::shared_ptr<UserDefaults> preferences, TessalAppConversationDependencies conversation,
                   TessalAppWorkspaceDependencies workspace, TessalAppModelDependencies models, Ports ports,
                   QObject* parent)
    : QObject(parent), hosts_(std::make_unique<Hosts>(*this)), preferences_(std::move(preferences)) {
    executor_ = ports.executor ? std::move(ports.executor) : std::make_shared<QtMainExecutor>(this);
    sleeper_ = ports.sleeper ? std::move(ports.sleeper) : TessalAppSleeper::timers(this);
    const auto clock = Clock::system();

    statusLines_ = new TessalStatusLines(this);
    chats_ = new TessalChatList(this);
    connect(chats_, &TessalChatList::changed, this, &AppModel::conversationsChanged);
    connect(chats_, &TessalChatList::selectionChanged, this, &AppModel::selectedConversationIDChanged);
    quitState_ = new TessalQuitState(this);
    connect(quitState_, &TessalQuitState::quitStarted, this, &AppModel::shutdownStarted);
    appNavigation_ = new TessalAppNavigationState(this);
    inspector_ = new TessalWorkspaceInspectorState(this);
    composerAttachments_ = new TessalComposerAttachmentState(this);
    composerSkills_ = new TessalComposerSkillsModel({executor_, StoragePaths::homeDirectory()}, this);
    QObject::connect(this, &AppModel::skillsInstalled, composerSkills_, &TessalComposerSkillsModel::refresh);
    skills_ = new TessalSkillsPresentation({executor_,
                                            StoragePaths::homeDirectory(),
                                            {},
                                            [this](const std::vector<std::string>& items) {
                                                if (sidebar_) sidebar_->revealFolders(items);
                                            }},
                                           this);
    QObject::connect(this, &AppModel::skillsInstalled, skills_, &TessalSkillsPresentation::refresh);
    skillContextLoader = &TessalSkillContextLoader::load;
    foregroundRun_ = TessalForegroundRun::create(executor_);
    // The model-change gate hears each of its inputs before anyone else does, so that a
    // reader following the same signal already sees the new value.
    auto* modelChangesGate = new TessalModelChangesGate(this);
    foregroundRun_->subscribe([gate = QPointer(modelChangesGate), weakRun = std::weak_ptr(foregroundRun_)](auto) {
        const auto run = weakRun.lock();
        if (gate && run) gate->setResponding(run->isGenerating() || run->isStoppingDevelopment());
    });
    connect(this, &AppModel::shutdownStarted, modelChangesGate,
            [gate = modelChangesGate] { gate->setShuttingDown(true); });
    auto* foregroundRunState = new TessalForegroundRunState(foregroundRun_, this);
    followUpQuestions_ = TessalConversationFollowUpRequests::create(executor_, clock);
    auto* handoff = new TessalChatHandoffFlow(this);
    computerWork_ = new TessalComputerWorkState(this);
    connect(computerWork_, &TessalComputerWorkState::changed, modelChangesGate, [this, modelChangesGate] {
        modelChangesGate->setComputerWorking(computerWork_->isPlanningControls() ||
                                             computerWork_->isComputerWorkActive());
    });
    modelFeatures_ = new TessalModelFeatureState(this);
    runtime_ = std::make_shared<LocalRuntimeManager>();
    webAccess_ = std::make_shared<TessalWebClient>();
    chromeBridge_ = std::make_shared<TessalChromeBridgeClient>();
    startup_ = TessalAppStartup::create(executor_);
    stopOwnedRuntime_ = ports.stopOwnedRuntime
                            ? std::move(ports.stopOwnedRuntime)
                            : std::function<void()>([runtime = runtime_] { runtime->stopOwnedRuntime(); });
    startRuntime_ = ports.startRuntime
                        ? std::move(ports.startRuntime)
                        : std::function<bool()>([runtime = runtime_] { return runtime->startIfNeeded(); });
    engineExecutableFound_ =
        ports.engineExecutableFound
            ? std::move(ports.engineExecutableFound)
            : std::function<bool()>([] { return LocalRuntimeManager::executableURL().has_value(); });

    workspaceState_ = new TessalWorkspaceState(preferences_, this);
    composer_ = new TessalComposerModel(preferences_, this);
    // Reached only through the workspace model, which is built further down.
    auto* taskOverview = new TessalTaskOverviewModel(
        *hosts_, {executor_, appNavigation_, workspaceState_, inspector_, composer_, chats_}, this);
    auto* workspacePanel =
        new TessalWorkspacePanelModel(*hosts_, {executor_, appNavigation_, composer_, chats_, quitState_}, this);
    interactions_ = Interactions::create(executor_, preferences_, clock);
    agentRequests_ = new TessalAgentRequestsModel(
        *hosts_, {executor_, foregroundRun_, interactions_, chats_, quitState_, statusLines_}, this);

    history_ = std::make_unique<TessalHistorySaves>(
        *hosts_, TessalHistorySaves::Collaborators{executor_, sleeper_, conversation.historyStore, chats_, quitState_,
                                                   statusLines_});
    chats_->setSaves({[history = history_.get()](const Uuid& id) { history->markChanged(id); },
                      [history = history_.get()] { history->requestSave(); },
                      [history = history_.get()] { return history->save(); }});
    selectedMessages_ = new TessalConversationMessagesModel(
        {[weak = QPointer<AppModel>(this)]() -> const std::vector<ChatMessage>* {
             if (!weak) return nullptr;
             const auto* selected = weak->selectedConversation();
             return selected ? &selected->messages : nullptr;
         },
         [weak = QPointer<AppModel>(this)](const ChatMessage& message) {
             return weak && weak->chats_->selectedID() &&
                    weak->isResponseActivityLive(*weak->chats_->selectedID(), message.id);
         },
         [executor = executor_](std::function<void()> work) { executor->post(std::move(work)); },
         [weak = QPointer<AppModel>(this)](const ChatMessage& message) -> std::vector<std::string> {
             const auto* selected = weak ? weak->selectedConversation() : nullptr;
             if (!selected || !selected->contextByMessageID) return {};
             const auto entry = selected->contextByMessageID->find(message.id.text());
             if (entry == selected->contextByMessageID->end()) return {};
             return TessalComposerAttachmentsModel::attachedFolderNames(entry->second);
         }},
        this);
    // The selected chat's rows follow its changes before anyone hears that the chats changed.
    connect(chats_, &TessalChatList::chatChanged, selectedMessages_, [this](const Uuid& id) {
        if (chats_->isSelected(id)) selectedMessages_->synchronize();
    });
    activity_ = new TessalActivityModel({executor_, chats_, appNavigation_, selectedMessages_, agentRequests_}, this);
    queue_ = new TessalQueueModel(
        *hosts_, {executor_, chats_, quitState_, statusLines_, composer_, foregroundRun_, handoff, computerWork_},
        this);
    // The queue's rows and suggestion follow its own saved changes at once.
    connect(queue_, &TessalQueueModel::savedStateChanged, queue_, &TessalQueueModel::refresh);
    linkedChats_ = new TessalLinkedChats(*hosts_, {chats_, quitState_}, this);
    notifications_ = adopt(std::move(conversation.notifications), this);
    voice_ = adopt(std::move(conversation.voice), this);
    auto* sidebarState = adopt(std::move(workspace.sidebarState), this);
    projects_ =
        new TessalProjectsModel(*hosts_, {executor_, workspaceState_, inspector_, sidebarState, quitState_}, this);
    workspace_ =
        new TessalWorkspaceModel(*hosts_,
                                 {executor_, foregroundRun_, workspaceState_, inspector_, workspacePanel, taskOverview,
                                  projects_, activity_, statusLines_, chats_, quitState_, composer_,
                                  composerAttachments_, interactions_, agentRequests_, sidebarState},
                                 this);
    mcpConnections_ = adopt(std::move(workspace.mcpConnections), this);
    integrations_ = new TessalIntegrations({skills_, composerSkills_, mcpConnections_}, this);
    scheduledTasks_ = adopt(std::move(workspace.scheduledTasks), this);
    sidebar_ = new TessalSidebarModel(*hosts_,
                                      {executor_, sidebarState, workspaceState_, statusLines_, foregroundRun_,
                                       computerWork_, scheduledTasks_, projects_, chats_, quitState_},
                                      this);
    connect(this, &AppModel::conversationsChanged, sidebar_, &TessalSidebarModel::workChanged);
    connect(this, &AppModel::selectedConversationIDChanged, sidebar_, &TessalSidebarModel::workChanged);
    modelSelection_ = adopt(std::move(models.modelSelection), this);
    modelDownloads_ = adopt(std::move(models.modelDownloads), this);
    chatActions_ = new TessalChatActionsState(
        *hosts_,
        {executor_, foregroundRun_, preferences_, chats_, quitState_, statusLines_, sidebarState, composer_,
         composerAttachments_, workspaceState_, computerWork_, scheduledTasks_, appNavigation_},
        this);
    conversationsModel_ = new TessalConversationsModel(
        *hosts_,
        {executor_, foregroundRun_, chats_, quitState_, history_.get(), selectedMessages_, chatActions_, appNavigation_,
         statusLines_, sidebarState, composer_, composerAttachments_, workspaceState_, computerWork_, voice_,
         modelSelection_, modelDownloads_},
        this);
    modelFeatureChecks_ = new TessalModelFeatureChecks(
        *hosts_, {executor_, modelSelection_, modelFeatures_, composer_, quitState_, foregroundRun_}, this);
    modelManager_ = new TessalModelManagerModel(*hosts_,
                                                {executor_,
                                                 modelSelection_,
                                                 modelDownloads_,
                                                 modelFeatures_,
                                                 composer_,
                                                 appNavigation_,
                                                 quitState_,
                                                 statusLines_,
                                                 modelChangesGate,
                                                 {startRuntime_, engineExecutableFound_, installedMemoryBytes()}},
                                                this);
    auto* modelMenu = new TessalModelMenuModel(
        *hosts_,
        {executor_, modelSelection_, modelDownloads_, modelFeatures_, composer_, modelManager_, appNavigation_}, this);
    // The manager's gates and its page follow what they read: the selection, the transfers,
    // the feature checks, the composer's effort and the model-change gate (below).
    connect(modelSelection_, &TessalModelSelectionModel::changed, modelManager_, &TessalModelManagerModel::refresh);
    connect(modelDownloads_, &TessalModelDownloads::activeChanged, modelManager_, &TessalModelManagerModel::refresh);
    connect(modelFeatures_, &TessalModelFeatureState::changed, modelManager_, &TessalModelManagerModel::refresh);
    connect(composer_, &TessalComposerModel::changed, modelManager_, &TessalModelManagerModel::refresh);
    connectionBalances_ = adopt(std::move(models.connectionBalances), this);
    modelCredentialStore_ = models.modelCredentialStore
                                ? std::move(models.modelCredentialStore)
                                : std::make_shared<ModelCredentialStore>(kModelCredentialService);
    modelCredentialReader_ = std::make_shared<TessalModelCredentialReader>(*modelCredentialStore_);
    auto* composerControls = new TessalComposerControlsModel(
        *hosts_, {executor_, composer_, modelSelection_, modelDownloads_, modelFeatures_, modelChangesGate, quitState_},
        this);
    connect(workspaceState_, &TessalWorkspaceState::developmentWorkspaceChanged, composerControls,
            &TessalComposerControlsModel::refresh);
    keyWorker_ = std::make_shared<TessalKeyWorker>();
    mcpConnections_->attach(executor_, keyWorker_, quitState_, hosts_.get());
    localAuthentication_ = adopt(std::move(models.localAuthentication), this);
    connectionBalances_->setLocalAuthentication(localAuthentication_);
    credentialBackup_ = std::move(models.credentialBackup);
    modelConnections_ = new TessalModelConnectionsModel(
        *hosts_,
        {executor_, modelSelection_, modelDownloads_, modelFeatures_, modelFeatureChecks_, modelManager_,
         localAuthentication_, connectionBalances_, modelCredentialStore_, keyWorker_, quitState_, statusLines_},
        this);
    keyBackup_ = new TessalKeyBackupModel(
        {executor_, modelSelection_, modelDownloads_, modelManager_, modelConnections_, localAuthentication_,
         connectionBalances_, modelCredentialStore_, keyWorker_, quitState_, foregroundRun_,
         TessalKeyBackupModel::Services{credentialBackup_, std::move(models.balanceServices)}},
        this);
    models_ = new TessalModels({modelSelection_, modelDownloads_, modelManager_, modelMenu, modelConnections_,
                                modelFeatures_, composerControls, keyBackup_, modelFeatureChecks_, modelChangesGate},
                               this);

    // The hooks hold the model weakly: a sub-model never keeps it alive.
    QPointer<AppModel> weak(this);
    composer_->isModeCompatible = [weak](ComposerMode mode) {
        return !weak || weak->conversationsModel_->isConversationModeCompatible(mode);
    };
    composer_->didChangeMode = [weak] {
        if (weak) weak->voice_->end(true);
    };
    voiceTurns_ = std::make_shared<TessalVoiceTurns>(
        *hosts_, TessalVoiceTurns::Collaborators{composer_, foregroundRun_, computerWork_, voice_, chats_, quitState_,
                                                 statusLines_, scheduledTasks_});
    voice_->conversation = voiceTurns_;

    auto restoration = restoreConversationHistory(history_->store());
    chats_->items() = std::move(restoration.conversations);
    history_->setWritable(restoration.historyIsWritable);
    if (restoration.errorMessage) setErrorMessage(restoration.errorMessage);
    workspaceState_->restoreWorkspaceLocation();
    modelSelection_->attach(executor_, sleeper_);
    modelDownloads_->attach(executor_);
    sidebar_->loadSidebarOrganization();
    sidebar_->restoreSidebarProjectSelection();
    modelSelection_->load();
    keyBackup_->observeConnectionList();
    modelSelection_->selectionChanged = [weak] {
        if (weak) weak->modelFeatureChecks_->requestModelFeatureVerification();
    };
    observeFeatureChanges();
    // The queue list follows the selection and any change of the chats (a restore, a
    // deletion); a token batch changes neither.
    connect(this, &AppModel::selectedConversationIDChanged, queue_, &TessalQueueModel::followSelection);
    connect(this, &AppModel::conversationsChanged, queue_, &TessalQueueModel::followSelection);
    queue_->followSelection();
    scheduledRuns_ =
        new TessalScheduledRuns(*hosts_,
                                {executor_,
                                 sleeper_,
                                 chats_,
                                 quitState_,
                                 scheduledTasks_,
                                 foregroundRun_,
                                 computerWork_,
                                 composer_,
                                 workspaceState_,
                                 sidebarState,
                                 modelSelection_,
                                 modelDownloads_,
                                 voice_,
                                 connectionBalances_,
                                 keyWorker_,
                                 modelCredentialStore_,
                                 interactions_,
                                 modelFeatureChecks_,
                                 mcpConnections_,
                                 appNavigation_,
                                 agentRequests_,
                                 [](const TessalAgentIntegrations& integrations) {
                                     return TessalSendingModel::agentToolTable(nullptr, nullptr, integrations);
                                 }},
                                this);
    connect(
        scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, modelChangesGate,
        [this, modelChangesGate] { modelChangesGate->setScheduledRunning(scheduledRuns_->isRunningScheduledTask()); });
    connect(scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, sidebar_,
            &TessalSidebarModel::workChanged);
    attachments_ = new TessalComposerAttachmentsModel(*hosts_,
                                                      {executor_, composerAttachments_, composer_, foregroundRun_,
                                                       computerWork_, modelSelection_, statusLines_, quitState_},
                                                      this);
    // The attach gates follow their collaborators themselves; the foreground run's changes,
    // the quit and what they ask the host (the selected chat's mode lock, a scheduled run),
    // from here.
    connect(foregroundRunState, &TessalForegroundRunState::changed, attachments_,
            &TessalComposerAttachmentsModel::refreshGates);
    for (const auto signal :
         {&AppModel::conversationsChanged, &AppModel::selectedConversationIDChanged, &AppModel::shutdownStarted})
        connect(this, signal, attachments_, &TessalComposerAttachmentsModel::refreshGates);
    connect(scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, attachments_,
            &TessalComposerAttachmentsModel::refreshGates);
    attachments_->refreshGates();
    computerWorkRuns_ = new TessalComputerWorkRuns(
        *hosts_,
        {executor_, chats_, quitState_, statusLines_, computerWork_, foregroundRun_, modelSelection_, voice_,
         appNavigation_, agentRequests_, mcpConnections_, attachments_},
        this);
    connect(scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, chatActions_,
            &TessalChatActionsState::inputChanged);
    automation_ = new TessalAutomationCentre(*hosts_, {executor_, sleeper_, computerWork_, computerWorkRuns_}, this);
    schedules_ = new TessalChatSchedulingModel(
        *hosts_,
        {executor_, chats_, scheduledTasks_, scheduledRuns_, chatActions_, appNavigation_, sidebarState, composer_,
         composerAttachments_, workspaceState_, modelSelection_, modelDownloads_, voice_},
        this);
    chatHandoff_ = new TessalChatHandoffModel(
        *hosts_,
        {executor_, chats_, quitState_, handoff, statusLines_, sidebarState, workspaceState_, composer_,
         composerAttachments_, foregroundRun_, computerWork_, scheduledTasks_, voice_, interactions_},
        this);
    conversationWindows_ = new TessalConversationWindowsModel(
        *hosts_, {executor_, chats_, conversationsModel_, chatActions_, modelSelection_}, this);
    connect(this, &AppModel::conversationsChanged, conversationWindows_, &TessalConversationWindowsModel::chatsChanged);
    sideChats_ = new TessalSideChatsModel(
        *hosts_,
        {executor_, foregroundRun_, chats_, quitState_, statusLines_, modelSelection_, sidebarState, composer_,
         computerWork_, conversationWindows_, selectedMessages_, chatActions_},
        this);
    sending_ = new TessalSendingModel(*hosts_,
                                      {executor_,
                                       chats_,
                                       quitState_,
                                       statusLines_,
                                       history_.get(),
                                       foregroundRun_,
                                       foregroundRunState,
                                       composer_,
                                       computerWork_,
                                       linkedChats_,
                                       followUpQuestions_,
                                       selectedMessages_,
                                       conversationWindows_,
                                       agentRequests_,
                                       queue_,
                                       voice_,
                                       voiceTurns_,
                                       modelSelection_,
                                       connectionBalances_,
                                       inspector_,
                                       workspaceState_,
                                       composerAttachments_,
                                       mcpConnections_,
                                       appNavigation_,
                                       chatHandoff_,
                                       workspace_,
                                       interactions_,
                                       preferences_,
                                       chromeBridge_},
                                      this);
    // Whatever the chats' send, mode and queue gates read. A value derived from them is
    // computed again on each, in the same turn, and announced only when it changed.
    const auto followChatInputs = [this, sidebarState, foregroundRunState](auto* receiver, auto refresh) {
        connect(this, &AppModel::conversationsChanged, receiver, refresh);
        connect(this, &AppModel::selectedConversationIDChanged, receiver, refresh);
        connect(this, &AppModel::shutdownStarted, receiver, refresh);
        connect(composer_, &TessalComposerModel::changed, receiver, refresh);
        connect(composerAttachments_, &TessalComposerAttachmentState::changed, receiver, refresh);
        connect(composerAttachments_, &TessalComposerAttachmentState::foldersChanged, receiver, refresh);
        connect(composerAttachments_, &TessalComposerAttachmentState::imagesChanged, receiver, refresh);
        connect(composerAttachments_, &TessalComposerAttachmentState::importingChanged, receiver, refresh);
        connect(composerAttachments_, &TessalComposerAttachmentState::attachedFilesChanged, receiver, refresh);
        connect(composerAttachments_, &TessalComposerAttachmentState::pendingAttachmentsChanged, receiver, refresh);
        connect(workspaceState_, &TessalWorkspaceState::changed, receiver, refresh);
        connect(workspaceState_, &TessalWorkspaceState::developmentWorkspaceChanged, receiver, refresh);
        connect(sidebarState, &TessalSidebarState::changed, receiver, refresh);
        connect(modelSelection_, &TessalModelSelectionModel::changed, receiver, refresh);
        connect(modelDownloads_, &TessalModelDownloads::activeChanged, receiver, refresh);
        connect(foregroundRunState, &TessalForegroundRunState::changed, receiver, refresh);
        connect(computerWork_, &TessalComputerWorkState::changed, receiver, refresh);
        connect(scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, receiver, refresh);
    };
    // The model menu's Plan entry asks the chats' mode gate.
    followChatInputs(modelMenu, &TessalModelMenuModel::refresh);
    // The composer's project menu (the sidebar, the open folder, whether its folders may
    // change while work runs) and its model label (the selection, the effort).
    composer_->view()->setSources(
        {[this] { return projects_->composerProjectMenu(); }, [modelMenu] { return modelMenu->inferenceSelection(); }});
    followChatInputs(composer_->view(), &TessalComposerViewState::refresh);
    // The queue's rows and the suggestion: the selected chat's queue and last reply, the
    // composer, the run and the send gate (and the queue's own saved changes, above).
    followChatInputs(queue_, &TessalQueueModel::refresh);
    // The chats' send and mode gates and whether the history may be written.
    followChatInputs(conversationsModel_, &TessalConversationsModel::refresh);
    // The approval and the question on screen: the interactions, the run, the chats (the
    // approval's title), the selection and the quit.
    followChatInputs(agentRequests_, &TessalAgentRequestsModel::refresh);
    interactions_->subscribe([requests = QPointer(agentRequests_)](auto) {
        if (requests) requests->refresh();
    });
    // The gates that the inspector and the MCP connections show, on them.
    const auto refreshOwnedGates = [this, workspacePanel] {
        inspector_->setProjectGates(workspacePanel->projectToolsEnabled(), workspace_->projectApprovalModeName(),
                                    workspace_->canChangeProjectApprovalMode());
        mcpConnections_->setCanManage(agentRequests_->canManageMCPConnections());
    };
    refreshOwnedGates();
    // Their inputs: the composer's mode, the quit, the run, the approval mode (an
    // interactions event), what may change the model, the workspace's loading and the
    // attachment imports.
    followChatInputs(this, refreshOwnedGates);
    connect(modelManager_, &TessalModelManagerModel::canManageModelSelectionChanged, this, refreshOwnedGates);
    interactions_->subscribe([weak = QPointer<AppModel>(this), refreshOwnedGates](auto) {
        if (weak) refreshOwnedGates();
    });
    // What may change the model follows the one gate; the manager's value goes first, as
    // the menu reads it.
    connect(modelChangesGate, &TessalModelChangesGate::blockedChanged, modelManager_,
            &TessalModelManagerModel::refresh);
    connect(modelChangesGate, &TessalModelChangesGate::blockedChanged, modelMenu, &TessalModelMenuModel::refresh);
    connect(modelChangesGate, &TessalModelChangesGate::blockedChanged, this, refreshOwnedGates);
    // The file holds what was loaded unless a repair could not be saved.
    if (!restoration.errorMessage && (!restoration.repaired || saveHistory())) history_->seed();
    notifications_->commitResponses(chats_->items());
    notifications_->reloadReadState();
    notificationCentre_ =
        new TessalNotificationCentre(*hosts_,
                                     {executor_, foregroundRun_, interactions_, chats_, quitState_, agentRequests_,
                                      notifications_, sidebarState, mcpConnections_, scheduledTasks_, appNavigation_,
                                      voice_, composer_, composerAttachments_, workspaceState_, computerWork_},
                                     this);
    auto* feed = notificationCentre_->feed();
    connect(this, &AppModel::conversationsChanged, feed, &TessalNotificationFeedModel::invalidate);
    connect(this, &AppModel::selectedConversationIDChanged, feed, &TessalNotificationFeedModel::invalidate);
    connect(scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, feed,
            &TessalNotificationFeedModel::invalidate);
}

AppModel::~AppModel() = default;

void AppModel::observeFeatureChanges() {
    // Which replies are still being written follows the run.
    QPointer<AppModel> weak(this);
    foregroundRun_->subscribe([weak](auto) {
        if (!weak) return;
        weak->selectedMessages_->livenessChanged();
        weak->conversationWindows_->livenessChanged();
    });
}

void AppModel::interfaceLanguageChanged() {
    TessalLanguageChanges::instance().announce();
    emit connectionBalances_->changed();
    emit localAuthentication_->changed();
    emit composerSkills_->changed();
    emit skills_->changed();
}

bool AppModel::isGenerating() const { return foregroundRun_->isGenerating(); }

bool AppModel::isRunningScheduledTask() const { return scheduledRuns_->isRunningScheduledTask(); }

bool AppModel::isImportingAttachments() const { return composerAttachments_->isImporting(); }

void AppModel::setSelectedConversationID(std::optional<Uuid> id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const bool different = id != chats_->selectedID();
    chats_->setSelectedID(id);
    if (different) selectedMessages_->reload();
    inspector_->setDisplayedConversationID(id);
    if (different) appNavigation_->setTrackingSelection(std::nullopt);
}

std::optional<ComposerMode> AppModel::restoredConversationMode() const {
    const auto* selected = chats_->selected();
    if (!selected || !selected->mode) return std::nullopt;
    return composerModeFromRaw(*selected->mode);
}

void AppModel::setWorkspaceError(std::optional<TessalWorkspaceError> error) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    statusLines_->setError(std::move(error));
}

void AppModel::setErrorMessage(std::optional<TessalShownText> message) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    statusLines_->setErrorMessage(std::move(message));
}

void AppModel::setStatusMessage(std::optional<TessalShownText> message) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    statusLines_->setStatus(std::move(message));
}

void AppModel::finishStoppedResponse(const TessalResponseIdentity& identity, const std::string& title,
                                     const std::optional<std::string>& developmentText) {
    sending_->finishResponseActivity(ResponseActivity::State::stopped, title, std::nullopt, identity);
    if (developmentText) sending_->updateMessage(identity.conversationID, identity.messageID, *developmentText);
}

}  // namespace tessal
