/*
 * Builds the application's main model and hands out its parts. The first constructor turns storage
 * paths into stores and sub-models, and the second wires them: shared state first, then the
 * features that take it, then the saved chats, and last the models that need restored chats or a
 * response writer. Parts receive their collaborators as pointers, so the order of construction is
 * the order of dependency, and a part needed earlier is reached through the hosts or through a
 * hook read at call time. QObject parts belong to this object as children, while shared services
 * are held by shared pointers. The remaining methods forward to the part that owns the state, and
 * the setters assert the main thread.
 */
#include <unistd.h>

#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "Platform/Clock.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Core/AppModelParts.h"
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

// Used in both places that can build a ModelCredentialStore, so the fallback in the main
// initializer opens the same service as the store made from storage paths. Changing the text makes
// keys saved under the old name unreachable through either store.
constexpr const char* kModelCredentialService = "com.tessal.model-connections";

// Installed memory in bytes, the unsigned system value clamped to a signed one.
qint64 installedMemoryBytes() {
    // sysconf returns -1 for a value it cannot tell, and a product with that would be nonsense, so
    // zero or less in either number gives 0, which stands for an unknown size.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // The product is taken in 128 bits, where two positive longs cannot overflow, and only then
    // clamped. With 4,194,304 pages of 4,096 bytes it is 17,179,869,184, far below the limit, and
    // is returned unchanged.
    const auto bytes = static_cast<unsigned __int128>(pages) * static_cast<unsigned __int128>(pageSize);
    constexpr auto largest = static_cast<unsigned __int128>(std::numeric_limits<qint64>::max());
    return static_cast<qint64>(std::min(bytes, largest));
}

// Moves an object from a unique pointer to Qt's parent ownership and returns it for use as a
// collaborator. The object must not be null, must have no other owner, and must live on the
// parent's thread, as setParent requires.
template <typename T>
T* adopt(std::unique_ptr<T> object, QObject* parent) {
    // The unique pointer lets go before the parent takes over, so the object has one owner and is
    // deleted once, with its parent.
    T* raw = object.release();
    raw->setParent(parent);
    return raw;
}

// Makes the model side's stores and sub-models from the paths, before any executor or host exists.
// What needs those is attached later by the main initializer, so nothing built here may count on
// posting work yet. Overrides replace the built-in client and the balance services; the rest is
// standard.
TessalAppModelDependencies modelDependencies(const TessalAppStoragePaths& storagePaths,
                                             const std::shared_ptr<UserDefaults>& preferences,
                                             const TessalAppModelOverrides& overrides) {
    TessalAppModelDependencies models;
    models.credentialBackup = std::make_shared<TessalLocalCredentialBackup>(storagePaths.localAuthDirectory());
    models.localAuthentication = std::make_unique<TessalLocalAuthenticationModel>();
    auto providers = TessalModelProviderBuilders::standard();
    std::shared_ptr<ModelProvider> builtinClient = overrides.builtinClient;
    // The standard client is made only when no override came, so a replaced client means that no
    // OllamaClient for the built-in address is created here.
    if (!builtinClient) builtinClient = std::make_shared<OllamaClient>(std::string(OllamaClient::builtInBaseURL));
    models.modelSelection = std::make_unique<TessalModelSelectionModel>(
        TessalModelSelectionModel::Dependencies{preferences, ModelConnectionStore(storagePaths.connectionsFile()),
                                                std::move(builtinClient), std::move(providers)});
    models.modelDownloads = std::make_unique<TessalModelDownloads>(TessalPausedModelDownloadsStore{preferences},
                                                                   TessalModelDownloads::engineModelsDirectory());
    models.connectionBalances =
        std::make_unique<TessalBalancesModel>(TessalEstimatedBalanceStore(storagePaths.estimatedBalancesFile()));
    // The balance client and the continuous clock's wall time unless replaced; the rest
    // is filled in by the main initializer.
    models.balanceServices = overrides.balances ? *overrides.balances : TessalConnectionBalanceDependencies{};
    // An override may replace some balance services and leave the repository empty. Filling only
    // the empty field keeps whatever else the override brought.
    if (!models.balanceServices->repository)
        models.balanceServices->repository = std::make_shared<TessalConnectionBalanceClient>();
    models.modelCredentialStore = std::make_shared<ModelCredentialStore>(kModelCredentialService);
    return models;
}

}  // namespace

// The constructor for a real start: it only gathers dependencies and delegates. Several arguments
// read `preferences`, and C++ does not fix the order in which arguments are evaluated, so it is
// copied rather than moved; a move could leave another argument with a null pointer. A missing
// voice model is replaced by the desktop one.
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

// The main initializer. The hosts receive this model while it is still being built, so a part that
// asks its host from its own constructor can reach only parts assigned above it. When adding a
// part, place it after each collaborator in its list: the raw pointers are read when the list is
// made, and a later assignment does not reach a list already passed.
AppModel::AppModel(std::shared_ptr<UserDefaults> preferences, TessalAppConversationDependencies conversation,
                   TessalAppWorkspaceDependencies workspace, TessalAppModelDependencies models, Ports ports,
                   QObject* parent)
    : QObject(parent), hosts_(std::make_unique<Hosts>(*this)), parts_(std::make_unique<Parts>()) {
    parts_->preferences = std::move(preferences);
    // Executor and sleeper come before the parts because nearly each list below copies one of
    // them. A port replaces the default; the defaults are tied to this object.
    parts_->executor = ports.executor ? std::move(ports.executor) : std::make_shared<QtMainExecutor>(this);
    parts_->sleeper = ports.sleeper ? std::move(ports.sleeper) : TessalAppSleeper::timers(this);
    const auto clock = Clock::system();

    parts_->statusLines = new TessalStatusLines(this);
    parts_->chats = new TessalChatList(this);
    // The chat list owns the chats and the selection. Its signals are passed on as this model's
    // own, so that listeners need only know the model; the quit state below is relayed in the same
    // way.
    connect(parts_->chats, &TessalChatList::changed, this, &AppModel::conversationsChanged);
    connect(parts_->chats, &TessalChatList::selectionChanged, this, &AppModel::selectedConversationIDChanged);
    parts_->quitState = new TessalQuitState(this);
    connect(parts_->quitState, &TessalQuitState::quitStarted, this, &AppModel::shutdownStarted);
    parts_->appNavigation = new TessalAppNavigationState(this);
    parts_->inspector = new TessalWorkspaceInspectorState(this);
    parts_->composerAttachments = new TessalComposerAttachmentState(this);
    parts_->composerSkills = new TessalComposerSkillsModel({parts_->executor, StoragePaths::homeDirectory()}, this);
    parts_->skills = new TessalSkillsPresentation({parts_->executor,
                                                   StoragePaths::homeDirectory(),
                                                   {},
                                                   [this](const std::vector<std::string>& items) {
                                                       // The sidebar is built much further down, so the
                                                       // hook looks it up when it is called and does
                                                       // nothing while there is none. Capturing the pointer
                                                       // here would capture it before it is set.
                                                       if (parts_->sidebar) parts_->sidebar->revealFolders(items);
                                                   }},
                                                  this);
    skillContextLoader = &TessalSkillContextLoader::load;
    parts_->foregroundRun = TessalForegroundRun::create(parts_->executor);
    // The model-change gate hears each of its inputs before anyone else does, so that a
    // reader following the same signal already sees the new value.
    // Whether a scheduled run executes: the runs set it, and each feature it holds back
    // follows it itself.
    auto* scheduledRun = new TessalScheduledRunState(this);
    // The scheduled-run state and the gate have no field of their own in the parts. Their parent
    // keeps them alive, and the local names pass them on to the models below.
    auto* modelChangesGate = new TessalModelChangesGate(scheduledRun, this);
    // The run holds this callback, so a strong pointer to the run inside it would form a cycle and
    // the run would never be freed. The gate is a QObject that may go first, hence the second
    // guard. Placing the subscription before foregroundRunState is built lets the gate hear a
    // change ahead of it.
    parts_->foregroundRun->subscribe(
        [gate = QPointer(modelChangesGate), weakRun = std::weak_ptr(parts_->foregroundRun)](auto) {
            const auto run = weakRun.lock();
            // Stopping counts as responding: when generation has ended but the development
            // commands are still being stopped, the values are false and true, and the gate stays
            // told that a response is under way.
            if (gate && run) gate->setResponding(run->isGenerating() || run->isStoppingDevelopment());
        });
    // This follows the relayed quit signal. Qt runs direct slots in the order of their connection,
    // so connecting here puts the gate ahead of the models built below. Nothing here sets the flag
    // back to false.
    connect(this, &AppModel::shutdownStarted, modelChangesGate,
            [gate = modelChangesGate] { gate->setShuttingDown(true); });
    auto* foregroundRunState = new TessalForegroundRunState(parts_->foregroundRun, this);
    parts_->followUpQuestions = TessalConversationFollowUpRequests::create(parts_->executor, clock);
    auto* handoff = new TessalChatHandoffFlow(this);
    parts_->computerWork = new TessalAgentToolsModel(this);
    // Either state alone counts as computer work. Both are read anew at each change, so the end of
    // planning does not clear the flag while work is still active.
    connect(parts_->computerWork, &TessalAgentToolsModel::changed, modelChangesGate, [this, modelChangesGate] {
        modelChangesGate->setComputerWorking(parts_->computerWork->isPlanningControls() ||
                                             parts_->computerWork->isComputerWorkActive());
    });
    parts_->modelFeatures = new TessalModelFeatureState(this);
    parts_->runtime = std::make_shared<LocalRuntimeManager>();
    parts_->webAccess = std::make_shared<TessalWebClient>();
    parts_->chromeBridge = std::make_shared<TessalChromeBridgeClient>();
    parts_->startup = TessalAppStartup::create(parts_->executor);
    // Each runtime port falls back on LocalRuntimeManager. This default captures the shared
    // pointer itself and not this model, so the function stays callable even if it outlives the
    // parts.
    parts_->stopOwnedRuntime =
        ports.stopOwnedRuntime ? std::move(ports.stopOwnedRuntime)
                               : std::function<void()>([runtime = parts_->runtime] { runtime->stopOwnedRuntime(); });
    parts_->startRuntime =
        ports.startRuntime ? std::move(ports.startRuntime)
                           : std::function<bool()>([runtime = parts_->runtime] { return runtime->startIfNeeded(); });
    // The search for the engine runs at each call and is not answered once here, so the answer is
    // not frozen at start.
    parts_->engineExecutableFound =
        ports.engineExecutableFound
            ? std::move(ports.engineExecutableFound)
            : std::function<bool()>([] { return LocalRuntimeManager::executableURL().has_value(); });

    parts_->workspaceState = new TessalWorkspaceState(parts_->preferences, this);
    parts_->composer = new TessalComposerModel(parts_->preferences, this);
    // Reached only through the workspace model, which is built further down.
    auto* taskOverview = new TessalTaskOverviewModel(*hosts_,
                                                     {parts_->executor, parts_->appNavigation, parts_->workspaceState,
                                                      parts_->inspector, parts_->composer, parts_->chats},
                                                     this);
    // The panel and the task overview above it are locals because the workspace model takes them
    // further down. They are built this early since their own lists need only state that already
    // exists.
    auto* workspacePanel = new TessalWorkspacePanelModel(
        *hosts_, {parts_->executor, parts_->appNavigation, parts_->composer, parts_->chats, parts_->quitState}, this);
    parts_->interactions = Interactions::create(parts_->executor, parts_->preferences, clock);
    parts_->agentRequests =
        new TessalAgentRequestsModel(*hosts_,
                                     {parts_->executor, parts_->foregroundRun, parts_->interactions, parts_->chats,
                                      parts_->quitState, parts_->statusLines, scheduledRun},
                                     this);

    // Saves are set up before the chats are loaded, because the load below reads through the same
    // store. Chats, quit state, status lines and the run must exist by now, as the list takes
    // their pointers.
    history_ = std::make_unique<TessalHistorySaves>(
        *hosts_,
        TessalHistorySaves::Collaborators{parts_->executor, parts_->sleeper, conversation.historyStore, parts_->chats,
                                          parts_->quitState, parts_->statusLines, parts_->foregroundRun});
    // The chat list calls back into the saves through these three hooks, which breaks the circle
    // between the two: the saves already hold the chats. The hooks keep a raw pointer, so history_
    // must not be replaced while the chat list can still call them.
    parts_->chats->setSaves({[history = history_.get()](const Uuid& id) { history->markChanged(id); },
                             [history = history_.get()] { history->requestSave(); },
                             [history = history_.get()] { return history->saveInBackground(); }});
    // The messages model knows nothing of this class and asks through four functions: the messages
    // to show, whether a message is still being written, how to post work, and which folders were
    // attached. Three of them hold the model weakly and answer with null, false or an empty list
    // once it is gone.
    parts_->selectedMessages = new TessalConversationMessagesModel(
        {[weak = QPointer<AppModel>(this)]() -> const std::vector<ChatMessage>* {
             if (!weak) return nullptr;
             // The returned pointer refers into the live chat, not to a copy, so it holds only
             // until the chat or the list changes. No selected chat gives null.
             const auto* selected = weak->selectedConversation();
             return selected ? &selected->messages : nullptr;
         },
         [weak = QPointer<AppModel>(this)](const ChatMessage& message) {
             // Liveness is asked for the selected chat together with the message, so the selection
             // is checked before it is dereferenced. No selection means that no row is live.
             return weak && weak->parts_->chats->selectedID() &&
                    weak->isResponseActivityLive(*weak->parts_->chats->selectedID(), message.id);
         },
         [executor = parts_->executor](std::function<void()> work) { executor->post(std::move(work)); },
         [weak = QPointer<AppModel>(this)](const ChatMessage& message) -> std::vector<std::string> {
             const auto* selected = weak ? weak->selectedConversation() : nullptr;
             if (!selected || !selected->contextByMessageID) return {};
             // The context map is keyed by the text form of the message's id. A chat without a
             // map, or a message without an entry, gives no folder names.
             const auto entry = selected->contextByMessageID->find(message.id.text());
             if (entry == selected->contextByMessageID->end()) return {};
             return TessalAttachmentsModel::attachedFolderNames(entry->second);
         }},
        this);
    // The selected chat's rows follow its changes before anyone hears that the chats changed.
    connect(parts_->chats, &TessalChatList::chatChanged, parts_->selectedMessages, [this](const Uuid& id) {
        // A change in another chat leaves the shown rows alone, so a reply running in the
        // background does not make this list synchronize.
        if (parts_->chats->isSelected(id)) parts_->selectedMessages->synchronize();
    });
    parts_->activity = new TessalActivityModel(
        {parts_->executor, parts_->chats, parts_->appNavigation, parts_->selectedMessages, parts_->agentRequests},
        this);
    parts_->queue =
        new TessalQueueModel(*hosts_,
                             {parts_->executor, parts_->chats, parts_->quitState, parts_->statusLines, parts_->composer,
                              parts_->foregroundRun, handoff, parts_->computerWork, *scheduledRun},
                             this);
    parts_->linkedChats = new TessalLinkedChats(*hosts_, {parts_->chats, parts_->quitState}, this);
    // The dependencies arrive in unique pointers and change owner here, which leaves the fields of
    // `conversation` empty. Do not read them below this point.
    parts_->notifications = adopt(std::move(conversation.notifications), this);
    parts_->voice = adopt(std::move(conversation.voice), this);
    // The sidebar state stays a local: the projects, workspace, sidebar and later models share
    // this one object, and its parent keeps it alive.
    auto* sidebarState = adopt(std::move(workspace.sidebarState), this);
    parts_->projects = new TessalProjectsModel(
        *hosts_,
        {parts_->executor, parts_->workspaceState, parts_->inspector, sidebarState, parts_->quitState, parts_->composer,
         parts_->chats, parts_->foregroundRun, parts_->computerWork, scheduledRun},
        this);
    // Takes the panel, the task overview, the projects and the activity model, and so has to
    // follow all four. Its approval-mode gate needs the model manager, which does not exist yet; a
    // connection near the end makes up for that.
    parts_->workspace =
        new TessalWorkspaceModel(*hosts_,
                                 {parts_->executor, parts_->foregroundRun, parts_->workspaceState, parts_->inspector,
                                  workspacePanel, taskOverview, parts_->projects, parts_->activity, parts_->statusLines,
                                  parts_->chats, parts_->quitState, parts_->composer, parts_->composerAttachments,
                                  parts_->interactions, parts_->agentRequests, sidebarState, *scheduledRun},
                                 this);
    parts_->mcpConnections = adopt(std::move(workspace.mcpConnections), this);
    parts_->integrations = new TessalIntegrations({parts_->skills, parts_->composerSkills, parts_->mcpConnections,
                                                   parts_->agentRequests, parts_->quitState, parts_->foregroundRun},
                                                  this);
    connect(parts_->integrations, &TessalIntegrations::skillsInstalled, this, &AppModel::skillsInstalled);
    parts_->scheduledTasks = adopt(std::move(workspace.scheduledTasks), this);
    // From this assignment on, the folder hook given to the skills above has a sidebar to act on.
    parts_->sidebar =
        new TessalSidebarModel(*hosts_,
                               {parts_->executor, sidebarState, parts_->workspaceState, parts_->statusLines,
                                parts_->foregroundRun, parts_->computerWork, parts_->scheduledTasks, parts_->projects,
                                parts_->chats, parts_->quitState, scheduledRun},
                               this);
    // Built before there was an executor, the selection and the downloads can be handed to other
    // models from here on, but they get their executor only from the attach calls after the chats
    // are restored.
    parts_->modelSelection = adopt(std::move(models.modelSelection), this);
    parts_->modelDownloads = adopt(std::move(models.modelDownloads), this);
    parts_->modelFeatureChecks =
        new TessalModelFeatureChecks(*hosts_,
                                     {parts_->executor, parts_->modelSelection, parts_->modelFeatures, parts_->composer,
                                      parts_->quitState, parts_->foregroundRun},
                                     this);
    // The manager shares the start and lookup functions settled above, so a replaced port also
    // reaches it. Installed memory is measured once, here, and passed as a plain number.
    parts_->modelManager =
        new TessalModelManagerModel(*hosts_,
                                    {parts_->executor,
                                     parts_->modelSelection,
                                     parts_->modelDownloads,
                                     parts_->modelFeatures,
                                     parts_->composer,
                                     parts_->appNavigation,
                                     parts_->quitState,
                                     parts_->statusLines,
                                     modelChangesGate,
                                     {parts_->startRuntime, parts_->engineExecutableFound, installedMemoryBytes()}},
                                    this);
    auto* modelMenu =
        new TessalModelMenuModel(*hosts_,
                                 {parts_->executor, parts_->modelSelection, parts_->modelDownloads,
                                  parts_->modelFeatures, parts_->composer, parts_->modelManager, parts_->appNavigation},
                                 this);
    parts_->chatActions = new TessalChatActionsState(
        *hosts_,
        {parts_->executor, parts_->foregroundRun, parts_->preferences, parts_->chats, parts_->quitState,
         parts_->statusLines, sidebarState, parts_->composer, parts_->composerAttachments, parts_->workspaceState,
         parts_->computerWork, parts_->scheduledTasks, parts_->appNavigation, scheduledRun},
        this);
    // Needs the chat actions, the voice and the model selection, which fixes its place after them.
    // The queue and the model menu are older and cannot take it as a collaborator, so they follow
    // its signal instead.
    parts_->conversationsModel = new TessalConversationsModel(
        *hosts_,
        {parts_->executor, parts_->foregroundRun, parts_->chats, parts_->quitState, history_.get(),
         parts_->selectedMessages, parts_->chatActions, parts_->appNavigation, parts_->statusLines, sidebarState,
         parts_->composer, parts_->composerAttachments, parts_->workspaceState, parts_->computerWork, parts_->voice,
         parts_->modelSelection, parts_->modelDownloads, scheduledRun},
        this);
    // Built before the chats' gates, which they ask through their hosts: the queue's steer
    // gates and the model menu's Plan entry.
    connect(parts_->conversationsModel, &TessalConversationsModel::gateInputChanged, parts_->queue,
            &TessalQueueModel::refresh);
    // The menu's refresh is triggered by a change in what the gates read, so its entry does not
    // keep the answer it had when the menu was built.
    connect(parts_->conversationsModel, &TessalConversationsModel::gateInputChanged, modelMenu,
            &TessalModelMenuModel::refresh);
    parts_->connectionBalances = adopt(std::move(models.connectionBalances), this);
    // The constructor that works from paths always brings a store. The fallback serves callers of
    // this constructor who leave it empty, so the code below can dereference the store without a
    // check.
    parts_->modelCredentialStore = models.modelCredentialStore
                                       ? std::move(models.modelCredentialStore)
                                       : std::make_shared<ModelCredentialStore>(kModelCredentialService);
    // Made from the dereferenced store, so the fallback above has to be settled first.
    parts_->modelCredentialReader = std::make_shared<TessalModelCredentialReader>(*parts_->modelCredentialStore);
    auto* composerControls = new TessalComposerControlsModel(
        *hosts_,
        {parts_->executor, parts_->composer, parts_->modelSelection, parts_->modelDownloads, parts_->modelFeatures,
         modelChangesGate, parts_->quitState},
        this);
    // A change of development workspace alters what the composer controls should show, yet the
    // workspace state is not among their collaborators. This connection brings them the news.
    connect(parts_->workspaceState, &TessalWorkspaceState::developmentWorkspaceChanged, composerControls,
            &TessalComposerControlsModel::refresh);
    // One worker is shared by the MCP connections, the model connections, the key backup and the
    // scheduled runs, so their key work goes through the same object.
    parts_->keyWorker = std::make_shared<TessalKeyWorker>();
    // The MCP connections were built from storage paths alone. This second step gives them
    // executor, worker, quit state and hosts, and has to wait until the key worker exists.
    parts_->mcpConnections->attach(parts_->executor, parts_->keyWorker, parts_->quitState, hosts_.get());
    parts_->localAuthentication = adopt(std::move(models.localAuthentication), this);
    // Balances and local authentication arrive as separate dependencies. They are joined before
    // the connection and key models, which take both.
    parts_->connectionBalances->setLocalAuthentication(parts_->localAuthentication);
    parts_->credentialBackup = std::move(models.credentialBackup);
    parts_->modelConnections = new TessalModelConnectionsModel(
        *hosts_,
        {parts_->executor, parts_->modelSelection, parts_->modelDownloads, parts_->modelFeatures,
         parts_->modelFeatureChecks, parts_->modelManager, parts_->localAuthentication, parts_->connectionBalances,
         parts_->modelCredentialStore, parts_->keyWorker, parts_->quitState, parts_->statusLines},
        this);
    // Takes the model connections built just above. The balance services are moved here, their one
    // use in this constructor, and the field of `models` is not to be read afterwards.
    parts_->keyBackup = new TessalKeyBackupModel(
        {parts_->executor, parts_->modelSelection, parts_->modelDownloads, parts_->modelManager,
         parts_->modelConnections, parts_->localAuthentication, parts_->connectionBalances,
         parts_->modelCredentialStore, parts_->keyWorker, parts_->quitState, parts_->foregroundRun,
         TessalKeyBackupModel::Services{parts_->credentialBackup, std::move(models.balanceServices)}},
        this);
    // Groups the model parts for the accessor that hands them out together. It takes finished
    // pointers, so it stands after the last of its members has been built.
    parts_->models = new TessalModels(
        {parts_->modelSelection, parts_->modelDownloads, parts_->modelManager, modelMenu, parts_->modelConnections,
         parts_->modelFeatures, composerControls, parts_->keyBackup, parts_->modelFeatureChecks, modelChangesGate},
        this);

    // The hooks hold the model weakly: a sub-model never keeps it alive.
    QPointer<AppModel> weak(this);
    parts_->composer->isModeCompatible = [weak](ComposerMode mode) {
        // With the model gone there is nothing left to object to a mode, so the answer is true and
        // the composer is not locked.
        return !weak || weak->parts_->conversationsModel->isChatModeCompatible(mode);
    };
    // A voice conversation belongs to the mode it began in, so changing the mode ends it. The
    // voice is looked up when the hook runs.
    parts_->composer->didChangeMode = [weak] {
        if (weak) weak->parts_->voice->end(true);
    };
    // The voice and its turns need each other. The turns take the voice in their constructor, and
    // the link back is set right after it; until then the voice has no conversation to speak to.
    parts_->voiceTurns = std::make_shared<TessalVoiceTurns>(
        *hosts_, TessalVoiceTurns::Collaborators{parts_->composer, parts_->foregroundRun, parts_->computerWork,
                                                 parts_->voice, parts_->chats, parts_->quitState, parts_->statusLines,
                                                 parts_->scheduledTasks, *scheduledRun});
    parts_->voice->conversation = parts_->voiceTurns;

    // Loading goes through the store that the saves use, so reading and writing concern the same
    // file. The result carries four things, handled in turn below: the chats, whether the file may
    // be written, an error to show, and whether something was repaired.
    auto restoration = restoreConversationHistory(history_->store());
    parts_->chats->items() = std::move(restoration.conversations);
    // Set before the new chat is opened and before the repair is saved, so that neither can meet
    // the flag in its earlier state.
    history_->setWritable(restoration.historyIsWritable);
    // Called only when there is an error. Passing an empty value would overwrite a message that a
    // part built above may already have set.
    if (restoration.errorMessage) setErrorMessage(restoration.errorMessage);
    // Comes before the new chat is opened, because the mode of that chat depends on whether an
    // earlier start left a project.
    parts_->workspaceState->restoreWorkspaceLocation();
    // Every start opens on an empty chat, as every new chat does: in Work on the project of
    // an earlier start, else in Chat, where a first message can be sent at once, until a
    // project opens on it. The saved chats change nothing of that.
    parts_->conversationsModel->openNewChatInItsMode();
    // The selection gets its executor and sleeper here, and the downloads theirs next, before load
    // is called. Moving load above these calls would start it on a model that has no executor.
    parts_->modelSelection->attach(parts_->executor, parts_->sleeper);
    parts_->modelDownloads->attach(parts_->executor);
    parts_->sidebar->loadSidebarOrganization();
    parts_->sidebar->restoreSidebarProjectSelection();
    // Loaded after the sidebar and its project selection are back. The key backup starts to watch
    // the connection list only after this call, so it begins from the loaded list.
    parts_->modelSelection->load();
    parts_->keyBackup->observeConnectionList();
    // Assigned after load, so whatever load selects during its own call does not ask for a feature
    // check through this hook. Later changes of the selection do.
    parts_->modelSelection->selectionChanged = [weak] {
        if (weak) weak->parts_->modelFeatureChecks->requestModelFeatureVerification();
    };
    // Only subscribes here. The callback looks up the conversation windows when the run changes,
    // and they are assigned in the very next step.
    followReplyLiveness();
    // Takes the conversations model and the chat actions. It is also one of the views that
    // shownMessages tells about a written message, and so has to exist before the response writer
    // is put together.
    parts_->conversationWindows = new TessalConversationWindowsModel(
        *hosts_,
        {parts_->executor, parts_->chats, parts_->conversationsModel, parts_->chatActions, parts_->modelSelection},
        this);
    // Every response's message is written through one writer, which tells its views.
    parts_->shownMessages = std::make_unique<TessalShownMessages>(
        TessalShownMessages::Collaborators{parts_->chats, parts_->selectedMessages, parts_->conversationWindows});
    // The writer keeps a raw pointer to shownMessages, which the parts own. Whoever replaces or
    // resets shownMessages must do the same with the writer. The scheduled runs, computer work,
    // side chats and sending models below all receive this one writer.
    parts_->responseWriter = std::make_unique<TessalResponseWriter>(
        TessalResponseWriter::Collaborators{parts_->chats, parts_->shownMessages.get()});
    parts_->scheduledRuns =
        new TessalScheduledRuns(*hosts_,
                                {parts_->executor,
                                 parts_->sleeper,
                                 parts_->chats,
                                 parts_->quitState,
                                 parts_->scheduledTasks,
                                 parts_->foregroundRun,
                                 parts_->computerWork,
                                 parts_->composer,
                                 parts_->workspaceState,
                                 sidebarState,
                                 parts_->modelSelection,
                                 parts_->modelDownloads,
                                 parts_->voice,
                                 parts_->connectionBalances,
                                 parts_->keyWorker,
                                 parts_->modelCredentialStore,
                                 parts_->interactions,
                                 parts_->modelFeatureChecks,
                                 parts_->mcpConnections,
                                 parts_->appNavigation,
                                 parts_->agentRequests,
                                 [](const TessalAgentIntegrations& integrations) {
                                     // The tool table comes from a static function, since the
                                     // sending model is built much later and cannot be passed in.
                                     // The two null arguments stand where that call has no object
                                     // to give, and the integrations arrive with each call.
                                     return TessalSendingModel::agentToolTable(nullptr, nullptr, integrations);
                                 },
                                 parts_->responseWriter.get(),
                                 scheduledRun},
                                this);
    // The computer-work runs below take this model, so it is built ahead of them, while its own
    // list needs the run, the selection and the scheduled-run state from above.
    parts_->attachments = new TessalAttachmentsModel(
        *hosts_,
        {parts_->executor, parts_->composerAttachments, parts_->composer, parts_->foregroundRun, parts_->computerWork,
         parts_->modelSelection, parts_->statusLines, parts_->quitState, parts_->chats, scheduledRun},
        this);
    // Called once parts_->attachments is assigned and not from inside the constructor, so code
    // that reaches the attachments through the parts finds them in place.
    parts_->attachments->refreshGates();
    parts_->computerWorkRuns = new TessalComputerWorkRuns(
        *hosts_,
        {parts_->executor, parts_->chats, parts_->quitState, parts_->statusLines, parts_->computerWork,
         parts_->foregroundRun, parts_->modelSelection, parts_->voice, parts_->appNavigation, parts_->agentRequests,
         parts_->mcpConnections, parts_->attachments, parts_->responseWriter.get(), *scheduledRun},
        this);
    // Takes the computer-work runs as well as the computer-work state, so it follows both. Its
    // work is delayed through the same sleeper as the other parts, which lets a replaced port
    // control the time here too.
    parts_->automation = new TessalAutomation(
        *hosts_, {parts_->executor, parts_->sleeper, parts_->computerWork, parts_->computerWorkRuns}, this);
    // Works on the same scheduled tasks as the runs and takes the runs themselves, so it can only
    // be built after them.
    parts_->schedules = new TessalSchedulesModel(
        *hosts_,
        {parts_->executor, parts_->chats, parts_->scheduledTasks, parts_->scheduledRuns, parts_->chatActions,
         parts_->appNavigation, sidebarState, parts_->composer, parts_->composerAttachments, parts_->workspaceState,
         parts_->modelSelection, parts_->modelDownloads, parts_->voice},
        this);
    // The flow object was made near the top because the queue needed it. The model receives that
    // same object, so a handoff it starts is visible to the queue.
    parts_->chatHandoff = new TessalHandoffModel(
        *hosts_,
        {parts_->executor, parts_->chats, parts_->quitState, handoff, parts_->statusLines, sidebarState,
         parts_->workspaceState, parts_->composer, parts_->composerAttachments, parts_->foregroundRun,
         parts_->computerWork, parts_->scheduledTasks, parts_->voice, parts_->interactions, *scheduledRun},
        this);
    parts_->sideChats = new TessalSideChatsModel(
        *hosts_,
        {parts_->executor, parts_->foregroundRun, parts_->chats, parts_->quitState, parts_->statusLines,
         parts_->modelSelection, sidebarState, parts_->composer, parts_->computerWork, parts_->conversationWindows,
         parts_->selectedMessages, parts_->chatActions, parts_->responseWriter.get()},
        this);
    // Takes the conversations, queue, handoff and workspace models as finished objects and so
    // stands after all four. What an earlier part needs from sending has to go through its host.
    parts_->sending = new TessalSendingModel(*hosts_,
                                             {parts_->executor,
                                              parts_->chats,
                                              parts_->quitState,
                                              parts_->statusLines,
                                              history_.get(),
                                              parts_->foregroundRun,
                                              foregroundRunState,
                                              parts_->composer,
                                              parts_->computerWork,
                                              parts_->linkedChats,
                                              parts_->followUpQuestions,
                                              parts_->selectedMessages,
                                              parts_->responseWriter.get(),
                                              parts_->conversationsModel,
                                              parts_->integrations,
                                              parts_->agentRequests,
                                              parts_->queue,
                                              parts_->voice,
                                              parts_->voiceTurns,
                                              parts_->modelSelection,
                                              parts_->connectionBalances,
                                              parts_->inspector,
                                              parts_->workspaceState,
                                              parts_->composerAttachments,
                                              parts_->mcpConnections,
                                              parts_->appNavigation,
                                              parts_->chatHandoff,
                                              parts_->workspace,
                                              parts_->interactions,
                                              parts_->preferences,
                                              parts_->chromeBridge,
                                              scheduledRun},
                                             this);
    // The approval's project falls back on the open folder, which the requests (a folder
    // below the workspace's) read through their host.
    connect(parts_->workspaceState, &TessalWorkspaceState::changed, parts_->agentRequests,
            &TessalAgentRequestsModel::refresh);
    // The inspector's approval-mode gate asks whether the model may change, which is
    // built after the workspace model.
    connect(parts_->modelManager, &TessalModelManagerModel::canManageModelSelectionChanged, parts_->workspace,
            &TessalWorkspaceModel::refreshProjectGates);
    // The file holds what was loaded unless it was repaired: the repair is written, and its
    // snapshot stands for the chats as a re-read would.
    if (!restoration.errorMessage) {
        // Three outcomes: an error message skips both branches, so nothing here vouches for the
        // file; a repair is saved; and an intact load only seeds the saves, with no write asked
        // for. The test for the error must stay outside, as a repaired load can carry an error
        // too.
        if (restoration.repaired)
            saveHistory();
        else
            history_->seed();
    }
    // The restored replies are handed over before the read state is reloaded, so the read marks
    // are applied to a list that already knows them. The centre built next takes this model with
    // both steps done.
    parts_->notifications->commitResponses(parts_->chats->items());
    parts_->notifications->reloadReadState();
    parts_->notificationCentre = new TessalNotifications(
        *hosts_,
        {parts_->executor, parts_->foregroundRun, parts_->interactions, parts_->chats, parts_->quitState,
         parts_->agentRequests, parts_->notifications, sidebarState, parts_->mcpConnections, parts_->scheduledTasks,
         parts_->appNavigation, parts_->voice, parts_->composer, parts_->composerAttachments, parts_->workspaceState,
         parts_->computerWork, scheduledRun},
        this);
}

// Defined in this file because the unique pointers need Hosts and Parts as complete types to
// delete them. Members are destroyed before the QObject base deletes its children, so a child's
// destructor must not reach back into the parts, the hosts or the history saves.
AppModel::~AppModel() = default;

// The selection lives in the chat list; this model keeps no copy that could differ. The reference
// shows the current value at any later read, so copy it if the old selection is needed after a
// change.
const std::optional<Uuid>& AppModel::selectedConversationID() const { return parts_->chats->selectedID(); }

TessalChatList* AppModel::chatList() const { return parts_->chats; }

TessalQuitState* AppModel::quitState() const { return parts_->quitState; }

TessalStatusLines* AppModel::statusLines() const { return parts_->statusLines; }

// The error, its text and the status are three readings of the same status lines. The setters at
// the end of the file write to that object too, so a value set there is what these return.
const std::optional<TessalWorkspaceError>& AppModel::workspaceError() const { return parts_->statusLines->error(); }

QString AppModel::workspaceErrorMessage() const { return parts_->statusLines->errorMessage(); }

std::optional<std::string> AppModel::statusMessage() const { return parts_->statusLines->status(); }

TessalConversationsModel* AppModel::conversations() const { return parts_->conversationsModel; }

TessalLinkedChats* AppModel::linkedChats() const { return parts_->linkedChats; }

TessalWorkspaceModel* AppModel::workspace() const { return parts_->workspace; }

TessalSideChatsModel* AppModel::sideChats() const { return parts_->sideChats; }

TessalQueueModel* AppModel::queue() const { return parts_->queue; }

TessalActivityModel* AppModel::activity() const { return parts_->activity; }

TessalAppNavigationState* AppModel::navigation() const { return parts_->appNavigation; }

TessalSidebarModel* AppModel::sidebar() const { return parts_->sidebar; }

TessalComposerModel* AppModel::composer() const { return parts_->composer; }

TessalAttachmentsModel* AppModel::attachments() const { return parts_->attachments; }

TessalIntegrations* AppModel::integrations() const { return parts_->integrations; }

// Returns the centre built last in the constructor, not parts_->notifications, which is the
// read-state model underneath it. Keep the two apart when adding calls.
TessalNotifications* AppModel::notifications() const { return parts_->notificationCentre; }

TessalAgentToolsModel* AppModel::agentTools() const { return parts_->computerWork; }

// Returns the model, not the flow object that the queue shares with it. The flow has no accessor
// here.
TessalHandoffModel* AppModel::handoff() const { return parts_->chatHandoff; }

TessalSendingModel* AppModel::sending() const { return parts_->sending; }

TessalAutomation* AppModel::automation() const { return parts_->automation; }

TessalModels* AppModel::models() const { return parts_->models; }

TessalBalancesModel* AppModel::balances() const { return parts_->connectionBalances; }

TessalSchedulesModel* AppModel::schedules() const { return parts_->schedules; }

TessalVoiceModel* AppModel::voice() const { return parts_->voice; }

// A borrowed pointer: the parts keep ownership, so it is valid only as long as this model.
TessalVoiceTurns* AppModel::voiceTurns() const { return parts_->voiceTurns.get(); }

const std::shared_ptr<TessalForegroundRun>& AppModel::foregroundRun() const { return parts_->foregroundRun; }

const std::shared_ptr<TessalConversationFollowUpRequests>& AppModel::followUpQuestions() const {
    return parts_->followUpQuestions;
}

const std::shared_ptr<AppModel::Interactions>& AppModel::interactions() const { return parts_->interactions; }

const std::shared_ptr<ModelCredentialStore>& AppModel::modelCredentialStore() const {
    return parts_->modelCredentialStore;
}

const std::shared_ptr<TessalModelCredentialReader>& AppModel::modelCredentialReader() const {
    return parts_->modelCredentialReader;
}

const std::shared_ptr<LocalRuntimeManager>& AppModel::runtime() const { return parts_->runtime; }

const std::shared_ptr<TessalWebAccessing>& AppModel::webAccess() const { return parts_->webAccess; }

// Replaces the service for later readers of webAccess(). Whoever copied the shared pointer before
// this call keeps the old object alive and goes on using it.
void AppModel::setWebAccess(std::shared_ptr<TessalWebAccessing> access) { parts_->webAccess = std::move(access); }

const std::shared_ptr<TessalChromeBridgeClient>& AppModel::chromeBridge() const { return parts_->chromeBridge; }

// Asks the quit state directly, so the answer changes with that object and no second flag has to
// be kept in step. shutdownTasksSettled below is a separate flag in the parts: quitting can have
// begun while the tasks are still unsettled.
bool AppModel::isShuttingDown() const { return parts_->quitState->isQuitting(); }

bool AppModel::shutdownTasksSettled() const { return parts_->shutdownTasksSettled; }

const std::shared_ptr<TessalAppStartup>& AppModel::startup() const { return parts_->startup; }

const std::shared_ptr<MainExecutor>& AppModel::executor() const { return parts_->executor; }

void AppModel::followReplyLiveness() {
    // Which replies are still being written follows the run.
    QPointer<AppModel> weak(this);
    // Both views are told on each change of the run, whatever the new state is, because the
    // callback ignores its argument. The weak pointer covers a run that outlives this model, since
    // the run is shared.
    parts_->foregroundRun->subscribe([weak](auto) {
        if (!weak) return;
        weak->parts_->selectedMessages->livenessChanged();
        weak->parts_->conversationWindows->livenessChanged();
    });
}

// The language change is announced first, then four models emit their own change signals, so views
// bound to them read their texts again. The signals are emitted from outside because the data of
// these models has not changed, only its wording.
void AppModel::interfaceLanguageChanged() {
    TessalLanguageChanges::instance().announce();
    emit parts_->connectionBalances->changed();
    emit parts_->localAuthentication->changed();
    emit parts_->composerSkills->changed();
    emit parts_->skills->changed();
}

bool AppModel::isGenerating() const { return parts_->foregroundRun->isGenerating(); }

// Forwards without a null check. The scheduled runs are built late in the constructor, so a part
// built earlier must not ask this from its own constructor.
bool AppModel::isRunningScheduledTask() const { return parts_->scheduledRuns->isRunningScheduledTask(); }

bool AppModel::isImportingAttachments() const { return parts_->composerAttachments->isImporting(); }

// The way to change the selected chat together with what depends on it. Going from chat A to chat
// B takes all four steps; selecting A again still passes the id to the chat list and the
// inspector, but keeps the loaded rows and the tracking selection. An empty id deselects.
void AppModel::setSelectedChatID(std::optional<Uuid> id) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    // Compared before the list is changed. After setSelectedID the two would normally be equal,
    // and the reload would be skipped.
    const bool different = id != parts_->chats->selectedID();
    parts_->chats->setSelectedID(id);
    // The messages model asks the chat list for the selected chat, so the reload has to follow the
    // new selection; run earlier, it would load the old chat's rows.
    if (different) parts_->selectedMessages->reload();
    // Not tied to a real change, so the inspector is brought into line with the selection even
    // when the same id is set again.
    parts_->inspector->setDisplayedConversationID(id);
    if (different) parts_->appNavigation->setTrackingSelection(std::nullopt);
}

// Like the two setters below, it runs on the main thread, asserts that, and hands the optional on
// as it is, so an empty value also reaches the status lines and is not filtered out here.
void AppModel::setWorkspaceError(std::optional<TessalWorkspaceError> error) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    parts_->statusLines->setError(std::move(error));
}

void AppModel::setErrorMessage(std::optional<TessalShownText> message) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    parts_->statusLines->setErrorMessage(std::move(message));
}

void AppModel::setStatusMessage(std::optional<TessalShownText> message) {
    TESSAL_ASSERT_ON_MAIN(*parts_->executor);
    parts_->statusLines->setStatus(std::move(message));
}

// Closes a reply that was stopped. The activity is ended under the same identity that names the
// chat and the message, so a stop that arrives late concerns its own reply and not whichever chat
// is selected now.
void AppModel::finishStoppedResponse(const TessalResponseIdentity& identity, const std::string& title,
                                     const std::optional<std::string>& developmentText) {
    parts_->sending->finishResponseActivity(ResponseActivity::State::stopped, title, std::nullopt, identity);
    // Without a text the message keeps what was written so far. The test is for presence, not
    // content: an empty string counts as given and replaces the message's text with nothing.
    if (developmentText) parts_->sending->updateMessage(identity.conversationID, identity.messageID, *developmentText);
}

}  // namespace tessal
