/*
 * Drives the application model through its model work over scripted providers: starting the
 * engine, refreshing the catalogue, choosing by hand or through Auto, and checking what a model
 * can do. `ModelsFixture` holds the scripted answers, such as `runtimeError`, `executableFound`
 * and the providers' `listed`, which a test sets before it triggers the work. Completions can
 * arrive later, so the helpers run the loop with `runUntil` until a flag is set. Several tables
 * call `SetUp` again for a fresh application model per row. The last test puts the real Ollama
 * client in front of a scripted HTTP engine.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"
#include "TessalModelData/Catalog/TessalModelFeaturePolicy.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalRuntime/LocalRuntimeError.h"
#include "support/OllamaScriptedEngine.h"

namespace tessal::test {
namespace {

class ModelOperations : public ::testing::Test, public ModelsFixture {
public:
    // Also called by table rows in the middle of a test. The new application model is made before
    // the assignment destroys the old one, so for a moment both exist.
    void SetUp() override { model = makeAppModel(); }
    TessalModelSelectionModel& selection() { return *model->models()->selection(); }
    // The completion writes to a local through a reference, so this must not return before it has
    // run. The same holds for `refresh` below.
    void startEngine() {
        bool done = false;
        model->startEngine([&] { done = true; });
        runUntil([&] { return done; });
    }
    void refresh(bool quiet) {
        bool done = false;
        model->refreshModels(quiet, [&] { done = true; });
        runUntil([&] { return done; });
    }
    // Makes a configured connection active with its provider.
    void useConfiguredConnection() {
        ModelConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = "Lab";
        profile.endpoint = "https://api.example.com/v1";
        profile.selectedModel = "gpt-5";
        // The profile is saved first, with no provider, and then activated by its id with the
        // scripted one. Callers set `configured->listed` or `listError` afterwards and then
        // refresh or start, so the first answer is the one they chose.
        selection().replaceConfiguredProvider(nullptr, {profile});
        selection().activate({profile.id, configured, "gpt-5", false});
    }
    // The stored status, which is not always what the window shows: with no engine and no
    // connection, `line()` gives the sentence about the missing engine even when another status
    // was written later.
    std::string status() const { return model->statusMessage().value_or(""); }
    // The status line as the window shows it, and whether it offers Manage Models….
    std::string line() const { return model->statusLines()->statusMessage().toStdString(); }
    bool lineOffersModels() const { return model->statusLines()->statusOffersModels(); }
    // An empty string stands for no banner, so a table can hold the expected text without an
    // optional.
    std::string banner() const { return model->workspaceError() ? model->workspaceError()->message : ""; }
    // A refresh that finds models can start a feature check of the selected one. Waiting for it
    // here keeps that check from running on into the next row, where the application model is
    // replaced.
    void settle() {
        runUntil([&] { return !model->models()->features()->isVerifying(); });
    }
    // The line when there is no engine to start and no connection to switch to.
    static constexpr const char* noEngine =
        "No model engine is installed. Get Ollama to run models on this computer, or add a model connection in "
        "Manage Models.";
    // A start that fails with no engine installed, which leaves `noEngine` on the line.
    void startWithoutEngine() {
        // Both settings stay on the fixture, so a later `startEngine` in the same test fails in
        // the same way. The row that starts the engine again depends on this.
        executableFound = false;
        runtimeError = std::make_exception_ptr(LocalRuntimeError(LocalRuntimeError::Kind::didNotStart));
        startEngine();
    }

    // An application model started over one saved chat in Chat (`savedChat`).
    void startWithSavedChat() {
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = "Saved";
        chat.mode = "Chat";
        chat.updatedAt = Date::now();
        chat.messages = {ChatMessage::make("user", "Earlier")};
        savedChat = chat.id;
        // The old application model goes before the file is written, so it cannot touch the file
        // after the save, and the one made next finds the saved chat.
        model.reset();
        TessalConversationHistoryStore{folder / "conversations.json"}.save({chat});
        model = makeAppModel();
    }
    // A project open in the workspace, as a chosen folder's load leaves it.
    void openProject() {
        const auto root = folder / "project";
        std::filesystem::create_directories(root);
        // `canonical` fails on a path that does not exist, so the folder is created first. The URL
        // and the workspace object then get the same resolved path.
        const auto canonical = std::filesystem::canonical(root);
        auto& workspace = *model->workspace()->state();
        workspace.setWorkspaceURL(canonical);
        // This is a plain field without a setter, so assigning it tells nobody. The signal has to
        // be emitted by hand, after the new value is in place.
        workspace.developmentWorkspace = std::make_shared<DevelopmentWorkspace>(canonical);
        emit workspace.developmentWorkspaceChanged();
    }

    std::unique_ptr<ModelsAppModel> model;
    Uuid savedChat;
};

TEST_F(ModelOperations, StartEngine) {
    // `status` is compared with the line the window shows, not with the stored status. `starts`
    // counts how often the runtime was asked to start.
    struct Row {
        const char* what;
        bool alreadyStarting;
        bool executable;
        std::exception_ptr error;
        bool modelsInstalled;
        std::string status;
        std::string banner;
        bool connected;
        int starts;
        bool savedConnection = false;
        bool offersModels = false;
    };
    const auto notReady = std::make_exception_ptr(LocalRuntimeError(LocalRuntimeError::Kind::didNotStart));
    const std::string notReadyText = LocalRuntimeError::sentence(LocalRuntimeError::Kind::didNotStart);
    const auto refused = std::make_exception_ptr(OllamaUntrustedEngineError(11434));
    const std::string refusedText = OllamaUntrustedEngineError(11434).message();
    // What a failed start says depends on its cause. `didNotStart` with an executable present
    // gives both a line and a banner; without one it gives the line alone. A refused listener
    // gives the banner alone. A cancelled start says nothing, though it still counts as one start.
    const Row rows[] = {
        {"started with models", false, true, nullptr, true, "", "", true, 1},
        {"started without models", false, true, nullptr, false, "Download a model to begin.", "", true, 1},
        {"fails, executable present", false, true, notReady, true, "Start Ollama to connect your local models.",
         notReadyText, false, 1},
        // Nothing to start and nothing to switch to: the line says what to get, and where.
        {"fails, no executable", false, false, notReady, true, noEngine, "", false, 1, false, true},
        {"fails, no executable, a connection saved", false, false, notReady, true,
         "Start Ollama to connect your local models.", "", false, 1, true, false},
        {"cancelled", false, true, std::make_exception_ptr(CancellationError()), true, "", "", false, 1},
        // Another user's program on the port: no engine to start, whether one is installed or not.
        {"refused listener, no executable", false, false, refused, true, "", refusedText, false, 1},
        {"refused listener, executable present", false, true, refused, true, "", refusedText, false, 1},
        {"already starting", true, true, nullptr, true, "", "", false, 0},
    };
    for (const auto& row : rows) {
        SetUp();
        // The counter belongs to the fixture and adds up across starts, while each row expects its
        // own number.
        runtimeStarts = 0;
        executableFound = row.executable;
        runtimeError = row.error;
        builtin->listed = row.modelsInstalled ? std::vector<LocalModel>{named("qwen3:4b")} : std::vector<LocalModel>{};
        // Stands for a start that is already under way. The second request must still complete,
        // but without a runtime start, a status or a banner.
        if (row.alreadyStarting) selection().setIsStarting(true);
        if (row.savedConnection) {
            ModelConnectionProfile profile;
            profile.id = Uuid::random();
            profile.name = "Lab";
            profile.endpoint = "https://api.example.com/v1";
            selection().setConnectionProfiles({profile});
        }
        startEngine();
        EXPECT_EQ(line(), row.status) << row.what;
        EXPECT_EQ(banner(), row.banner) << row.what;
        EXPECT_EQ(selection().isConnected(), row.connected) << row.what;
        // A start that ran has to clear the flag on success, failure and cancellation alike. In
        // the "already starting" row the flag belongs to the other start, so it must still be set.
        EXPECT_EQ(selection().isStarting(), row.alreadyStarting) << row.what;
        EXPECT_EQ(runtimeStarts, row.starts) << row.what;
        EXPECT_EQ(model->statusLines()->statusOffersModels(), row.offersModels) << row.what;
        settle();
    }
}

// With no engine to start and no connection, every chat's line says what to get, with
// Manage Models…, however the chat was reached and whatever its mode or project; nothing
// can be sent meanwhile.
TEST_F(ModelOperations, TheLineSaysThereIsNoEngineInEveryChat) {
    struct Way {
        const char* what;
        std::function<void(ModelOperations&)> reach;
    };
    const auto newChat = [](ModelOperations& t) { t.model->conversations()->newConversation(); };
    const Way ways[] = {
        {"the first chat", [](ModelOperations&) {}},
        // Ctrl+N, the sidebar's "New task", the composer's "New chat" and the chat menus.
        {"a new chat", newChat},
        {"a second new chat", [&](ModelOperations& t) { newChat(t), newChat(t); }},
        {"a new chat after another status",
         [&](ModelOperations& t) {
             t.model->setStatusMessage("Saved Lab.");
             newChat(t);
         }},
        {"a saved chat selected", [](ModelOperations& t) { t.model->conversations()->selectChat(t.savedChat); }},
        {"a saved chat, then a new chat",
         [&](ModelOperations& t) {
             t.model->conversations()->selectChat(t.savedChat);
             newChat(t);
         }},
        {"a status written after the new chat",
         [&](ModelOperations& t) {
             newChat(t);
             t.model->setStatusMessage("Open this project to enable local edits.");
         }},
    };
    // Two project states, seven ways and two modes make 28 runs. Each gets its own application
    // model, because a way leaves chats and a status behind.
    for (const bool project : {false, true})
        for (const auto& way : ways)
            for (const auto mode : {ComposerMode::chat, ComposerMode::agent}) {
                SCOPED_TRACE(std::string(way.what) + (project ? ", on a project, " : ", no project, ") +
                             std::string(toRaw(mode)));
                startWithSavedChat();
                if (project) openProject();
                // The start fails before the way is taken, so the line has to survive the change
                // of chat and not merely appear after it. The mode is selected afterwards, so that
                // it applies to the chat the way ended on.
                startWithoutEngine();
                way.reach(*this);
                model->conversations()->selectComposerMode(mode);
                // With an empty draft there would be nothing to send anyway. The text makes the
                // missing engine the reason that `canSend` is false.
                model->composer()->setDraft("Hello");
                EXPECT_EQ(line(), noEngine);
                EXPECT_TRUE(lineOffersModels());
                EXPECT_FALSE(model->conversations()->canSend());
                settle();
            }
}

// The line's sentence lasts while it holds: it goes when the engine or a connection answers,
// says to start the engine once a connection is saved, and comes back with a failed start.
TEST_F(ModelOperations, TheNoEngineLineGoesWhenSomethingCanAnswer) {
    struct Row {
        const char* what;
        std::function<void(ModelOperations&)> change;
        std::string line;
        bool offersModels;
    };
    // A row passes when the sentence fits what is now known: an engine or a connection that
    // answers removes it, a saved but unused connection turns it into the advice to start the
    // engine, and another failed start brings it back.
    const Row rows[] = {
        {"the engine answers a periodic refresh",
         [](ModelOperations& t) {
             t.builtin->listed = {named("qwen3:4b")};
             t.refresh(true);
         },
         "", false},
        {"a connection is used",
         [](ModelOperations& t) {
             t.useConfiguredConnection();
             t.configured->listed = {named("gpt-5")};
             t.refresh(false);
         },
         "", false},
        {"a connection is saved, not used",
         [](ModelOperations& t) {
             t.selection().setConnectionProfiles({connectionProfile("Lab", ModelProviderKind::openAICompatible, "x")});
         },
         "Start Ollama to connect your local models.", false},
        {"the engine is started again", [](ModelOperations& t) { t.startEngine(); }, noEngine, true},
        {"the engine is starting",
         [](ModelOperations& t) {
             // Only the flag is set and no real start runs behind it. While it is set the line
             // stays empty, even though the last start failed.
             t.selection().setIsStarting(true);
             t.model->conversations()->newConversation();
         },
         "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        startWithoutEngine();
        // The sentence has to be there first; otherwise the rows that expect an empty line would
        // pass without anything having been cleared.
        ASSERT_EQ(line(), noEngine);
        row.change(*this);
        // The line is read in yet another new chat, so the change has to hold beyond the chat in
        // which it happened.
        model->conversations()->newConversation();
        EXPECT_EQ(line(), row.line);
        EXPECT_EQ(lineOffersModels(), row.offersModels);
        settle();
        // The last row leaves this flag set, and no start is running that would clear it.
        selection().setIsStarting(false);
    }
}

// A connection that did not answer when asked is said in every chat until it answers.
TEST_F(ModelOperations, AConnectionThatDoesNotAnswerIsSaidInEveryChat) {
    useConfiguredConnection();
    configured->listError = std::make_exception_ptr(ModelProviderError::connectionFailed());
    // This has to be a refresh that is not quiet: a quiet one that fails leaves the status and the
    // connection error as they were.
    refresh(false);
    model->conversations()->newConversation();
    EXPECT_EQ(line(), "Lab is not responding.");
    EXPECT_FALSE(lineOffersModels());
    configured->listError = nullptr;
    configured->listed = {named("gpt-5")};
    // A quiet refresh is enough for the way back. It writes no failure, but an answer from the
    // connection must still remove the earlier sentence.
    refresh(true);
    EXPECT_EQ(line(), "");
    settle();
}

TEST_F(ModelOperations, AShutDownDuringTheStartWritesNothing) {
    // The closed gate holds the runtime's start, so the shutdown falls between the request and its
    // result. Once the gate opens, the completion still runs and the starting flag is cleared, but
    // no status is written and the engine is not asked for its models.
    runtimeGate->close();
    bool done = false;
    model->startEngine([&] { done = true; });
    EXPECT_TRUE(selection().isStarting());
    model->shutdownAsync([] {});
    runtimeGate->open();
    runUntil([&] { return done; });
    EXPECT_FALSE(selection().isStarting());
    EXPECT_EQ(status(), "");
    EXPECT_EQ(builtin->listCalls, 0);
}

TEST_F(ModelOperations, AConfiguredConnectionOnlyRefreshes) {
    useConfiguredConnection();
    configured->listed = {named("gpt-5")};
    // A configured connection has no local runtime to start, so the same call turns into a
    // refresh: `runtimeStarts` stays at 0 and the connection counts as up because its list
    // arrived.
    startEngine();
    EXPECT_EQ(runtimeStarts, 0);
    EXPECT_TRUE(selection().isConnected());
    settle();
}

TEST_F(ModelOperations, RefreshModels) {
    struct Row {
        bool quiet;
        bool configuredConnection;
        bool fails;
        std::string status;
        std::optional<std::string> connectionError;
    };
    const std::string failure = ModelProviderError::connectionFailed().message();
    // A failure that was asked for names the provider in the status. Only the configured
    // connection also stores the error; a failure of the built-in engine leaves `connectionError`
    // unset. Quiet failures store neither, yet `isConnected` becomes false in those rows too.
    const Row rows[] = {
        {false, false, false, "", std::nullopt},
        {false, false, true, "On this computer is not responding.", std::nullopt},
        {false, true, true, "Lab is not responding.", failure},
        {true, false, true, "", std::nullopt},
        {true, true, true, "", std::nullopt},
        {true, true, false, "kept", std::nullopt},
    };
    for (const auto& row : rows) {
        SetUp();
        // Quiet rows start from a status of their own, so a refresh that overwrites or clears it
        // is noticed.
        model->setStatusMessage(row.quiet ? std::optional<std::string>("kept") : std::nullopt);
        if (row.configuredConnection) useConfiguredConnection();
        auto& provider = row.configuredConnection ? *configured : *builtin;
        provider.listed = {named("gpt-5"), named("qwen3:4b")};
        provider.listError = row.fails ? std::make_exception_ptr(ModelProviderError::connectionFailed()) : nullptr;
        refresh(row.quiet);
        // Quiet failures have "" in the table but expect the seeded text. The row {true, false,
        // true, ""} therefore compares with "kept", while {false, false, true, ...} compares with
        // its own sentence.
        const std::string expectedStatus = row.quiet && row.fails ? "kept" : row.status;
        EXPECT_EQ(status(), expectedStatus) << row.quiet << row.configuredConnection << row.fails;
        EXPECT_EQ(selection().connectionError(), row.connectionError) << row.quiet << row.configuredConnection;
        EXPECT_EQ(selection().isConnected(), !row.fails);
        settle();
    }
}

// A quiet refresh that reaches the engine clears a status that only said it was away,
// and keeps every other.
TEST_F(ModelOperations, AQuietRefreshThatFindsTheEngineClearsItsAbsence) {
    // The first sentence is what a failed start leaves and the second what a failed refresh of the
    // built-in engine leaves. Both are out of date once the list arrives, while "Saved Lab." says
    // nothing about the engine and has to stay.
    const std::pair<std::string, std::string> rows[] = {
        {"Start Ollama to connect your local models.", ""},
        {"On this computer is not responding.", ""},
        {"Saved Lab.", "Saved Lab."},
    };
    for (const auto& [before, after] : rows) {
        SetUp();
        model->setStatusMessage(before);
        builtin->listed = {named("qwen3:4b")};
        refresh(true);
        EXPECT_EQ(status(), after) << before;
        settle();
    }
}

TEST_F(ModelOperations, ThePeriodicBodyStaysAwayFromLongWork) {
    // Each of these has to hold the refresh back alone, so every row sets one on a fresh
    // application model.
    const std::function<void(ModelOperations&)> blockers[] = {
        [](ModelOperations& t) { t.model->shutdownAsync([] {}); },
        [](ModelOperations& t) {
            t.model->foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
        },
        [](ModelOperations& t) { t.selection().setConnectionOperationInProgress(true); },
        [](ModelOperations& t) { t.model->agentTools()->setPlanningControls(true); },
        [](ModelOperations& t) { t.downloads->active = true; },
    };
    for (const auto& block : blockers) {
        SetUp();
        block(*this);
        bool done = false;
        model->models()->manager()->runPeriodicModelRefresh([&] { done = true; });
        // Checked without running the loop: a blocked refresh has to call its completion before it
        // returns. Its caller is told that it ended, not that it was skipped.
        EXPECT_TRUE(done);
        EXPECT_EQ(builtin->listCalls, 0);
    }
    // The counterpart without a blocker. It shows that the same call does list the models once,
    // without which the zeros above would prove little.
    SetUp();
    bool done = false;
    model->models()->manager()->runPeriodicModelRefresh([&] { done = true; });
    runUntil([&] { return done; });
    EXPECT_EQ(builtin->listCalls, 1);
    settle();
}

TEST_F(ModelOperations, ThePeriodicRefreshOfAnUnchangedListAnnouncesNothing) {
    builtin->listed = {named("qwen3:4b"), named("devstral-small-2:24b")};
    // The first refresh brings the list in and its feature check is waited for, so the handler
    // connected below hears the periodic run alone.
    refresh(true);
    settle();
    int bumps = 0;
    QObject::connect(model->models()->selection(), &TessalModelSelectionModel::changed, [&] { ++bumps; });
    bool done = false;
    model->models()->manager()->runPeriodicModelRefresh([&] { done = true; });
    runUntil([&] { return done; });
    settle();
    // One call for the first refresh and one for the periodic run: the list was fetched again and
    // compared, not skipped.
    EXPECT_EQ(builtin->listCalls, 2);
    EXPECT_EQ(bumps, 0);
}

// The one gate of what may change the model hears each input itself, and the manager's
// value follows the gate's signal.
TEST_F(ModelOperations, TheModelChangesGateFollowsEachInputAndTheManagerFollowsIt) {
    const std::function<void(ModelOperations&)> inputs[] = {
        [](ModelOperations& t) { t.model->shutdownAsync([] {}); },
        [](ModelOperations& t) {
            t.model->foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
        },
        [](ModelOperations& t) { t.model->agentTools()->setPlanningControls(true); },
        [](ModelOperations& t) { t.model->agentTools()->setComputerWorkActive(true); },
    };
    for (const auto& input : inputs) {
        SetUp();
        // Open at the start, so the single signal counted below is a real change from open to
        // blocked. The spies live inside the loop and are gone before the next `SetUp` destroys
        // the objects they watch.
        ASSERT_FALSE(model->models()->changesGate()->isBlocked());
        QSignalSpy gate(model->models()->changesGate(), &TessalModelChangesGate::blockedChanged);
        QSignalSpy manager(model->models()->manager(), &TessalModelManagerModel::canManageModelSelectionChanged);
        input(*this);
        EXPECT_TRUE(model->models()->changesGate()->isBlocked());
        // The manager has to pass on one change for one change of the gate. Neither `refresh` nor
        // a turn of the loop comes between the input and these counts, so both must follow at
        // once.
        EXPECT_EQ(gate.count(), 1);
        EXPECT_EQ(manager.count(), 1);
        EXPECT_FALSE(model->models()->manager()->canManageModelSelection());
    }
}

// The manager's gates follow the selection and the transfers as they announce a change.
TEST_F(ModelOperations, TheManagersGatesFollowTheSelectionAndTheTransfers) {
    // Brings the manager's values up to date before the spies are connected, so their counts start
    // at zero with both values true.
    model->models()->manager()->refresh();
    QSignalSpy manage(model->models()->manager(), &TessalModelManagerModel::canManageModelSelectionChanged);
    QSignalSpy change(model->models()->manager(), &TessalModelManagerModel::canChangeConnectionChanged);
    struct Row {
        const char* what;
        std::function<void()> input;
        bool canManage, canChange;
    };
    // The rows build on each other and share one application model, so their order matters. The
    // last one separates the two gates: during a download another model may still be chosen, but
    // the connection may not be changed.
    const Row rows[] = {
        {"the engine starts", [&] { selection().setIsStarting(true); }, false, false},
        {"it is up", [&] { selection().setIsStarting(false); }, true, true},
        {"a connection operation", [&] { selection().setConnectionOperationInProgress(true); }, false, false},
        {"it ends", [&] { selection().setConnectionOperationInProgress(false); }, true, true},
        {"a download",
         [&] {
             downloads->active = true;
             emit downloads->activeChanged();
         },
         true, false},
    };
    int manages = 0, changes = 0;
    bool canManage = true, canChange = true;
    for (const auto& row : rows) {
        row.input();
        // `std::exchange` stores the row's value and returns the one before it, so a sum grows by
        // one only where the value flips. Over the five rows `manages` runs 1, 2, 3, 4, 4 and
        // `changes` runs 1, 2, 3, 4, 5.
        manages += row.canManage != std::exchange(canManage, row.canManage);
        changes += row.canChange != std::exchange(canChange, row.canChange);
        EXPECT_EQ(model->models()->manager()->canManageModelSelection(), row.canManage) << row.what;
        EXPECT_EQ(model->models()->manager()->canChangeConnection(), row.canChange) << row.what;
        EXPECT_EQ(manage.count(), manages) << row.what;
        EXPECT_EQ(change.count(), changes) << row.what;
    }
}

TEST_F(ModelOperations, CanManageModelSelection) {
    // One condition per row, each enough to lock the choice. The starting flag and the connection
    // operation belong to the selection, while the other three also block the shared changes gate.
    const std::function<void(ModelOperations&)> inputs[] = {
        [](ModelOperations& t) { t.model->shutdownAsync([] {}); },
        [](ModelOperations& t) { t.selection().setIsStarting(true); },
        [](ModelOperations& t) { t.selection().setConnectionOperationInProgress(true); },
        [](ModelOperations& t) {
            t.model->foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
        },
        [](ModelOperations& t) { t.model->agentTools()->setPlanningControls(true); },
        [](ModelOperations& t) { t.model->agentTools()->setComputerWorkActive(true); },
    };
    EXPECT_TRUE(model->models()->manager()->canManageModelSelection());
    for (const auto& input : inputs) {
        SetUp();
        input(*this);
        EXPECT_FALSE(model->models()->manager()->canManageModelSelection());
    }
    // The last row left its application model locked, so the download is tried on a fresh one.
    SetUp();
    downloads->active = true;
    EXPECT_TRUE(model->models()->manager()->canManageModelSelection()) << "a download does not lock the choice";
}

TEST_F(ModelOperations, ManualChoiceWhileBusyShowsTheBanner) {
    builtin->listed = {named("qwen3:4b")};
    refresh(true);
    settle();
    // The model is installed and could be used, so the refusal below can only come from the
    // running operation.
    selection().setConnectionOperationInProgress(true);
    model->models()->manager()->useLocalModel("qwen3:4b", false);
    EXPECT_EQ(banner(), "Finish or stop the current task before changing models.");
    selection().setConnectionOperationInProgress(false);
    // The name is given with its "library/" prefix and must end up as the listed qwen3:4b, both in
    // the status and in the stored choice. The choice that succeeds also takes away the banner
    // left by the refused one.
    model->models()->manager()->useLocalModel("library/qwen3:4b", false);
    EXPECT_EQ(banner(), "");
    EXPECT_EQ(status(), "Using qwen3:4b · Manual selection");
    EXPECT_EQ(selection().selectedModel(), "qwen3:4b");
    EXPECT_FALSE(selection().automaticModelSelection());
    settle();
}

TEST_F(ModelOperations, AutoWithNothingEligibleKeepsTheChoice) {
    // In Agent, Auto needs a coding model, and the one installed model is a chat helper. Asking
    // for Auto still turns it on, but the stored choice stays as it was and the banner says what
    // can be done.
    model->composer()->setMode(ComposerMode::agent);
    builtin->listed = {named("qwen3:4b")};
    selection().setAutomaticModelSelection(false);
    selection().setSelectedModel("qwen3:4b");
    refresh(true);
    settle();
    model->models()->manager()->useAutomaticModels();
    EXPECT_TRUE(selection().automaticModelSelection());
    EXPECT_EQ(selection().selectedModel(), "qwen3:4b");
    EXPECT_EQ(banner(),
              "No installed model is eligible for Auto. Download a coding option, or use an installed "
              "model with manual selection.");
}

// The model button never names a model that is not installed as the one in use; while
// nothing installed is eligible for Auto in the composer's mode, the selection says why
// nothing can be sent and what to do in that mode. A chat goes to the model Auto chooses
// when it is sent, so there the stored choice need not be installed.
TEST_F(ModelOperations, AutoNamesOnlyAnInstalledModel) {
    const std::string recommended(ModelCatalog::recommendedCodingTag);
    const std::string noAutomaticModel =
        "No installed model is eligible for Auto. Download a coding option, or use an installed model with manual "
        "selection.";
    const std::string noAutomaticChatModel =
        "No installed model is eligible for Auto in Chat. Download a model, or use an installed model with manual "
        "selection.";
    // Where the installed models answer in Chat, Work's line says so.
    const std::string chatAnswersInstead =
        "No installed model is eligible for Auto in Work. Switch to Chat to use the installed models, download a "
        "coding option, or use an installed model with manual selection.";
    struct Row {
        const char* what;
        std::vector<std::string> installed;
        bool reachable;
        ComposerMode mode;
        std::string modelName;
        std::string problem;
        bool accepts;
    };
    const auto work = ComposerMode::plan;
    const auto chat = ComposerMode::chat;
    // The name after "Auto ·" is shown only for an installed model that Auto would take in that
    // mode; otherwise the label stays "Auto model". With qwen3:8b and llama3.2 installed, Chat
    // therefore names llama3.2 while Work names nothing. The advice to switch to Chat needs a
    // model that can answer there, so an embedding model alone does not bring it up.
    const Row rows[] = {
        {"nothing eligible", {"qwen3:8b", "llama3.2"}, true, work, "Auto model", chatAnswersInstead, false},
        {"nothing eligible, nothing for Chat either",
         {"nomic-embed-text"},
         true,
         work,
         "Auto model",
         noAutomaticModel,
         false},
        {"no models", {}, true, work, "Auto model", noAutomaticModel, false},
        {"the recommended model", {"llama3.2", recommended}, true, work, "Auto · " + recommended, "", true},
        {"engine not reached yet", {}, false, work, "Auto model", "", false},
        {"chat models in Chat", {"qwen3:8b", "llama3.2"}, true, chat, "Auto · llama3.2", "", true},
        {"no models in Chat", {}, true, chat, "Auto model", noAutomaticChatModel, false},
        {"only an embedding model in Chat",
         {"nomic-embed-text"},
         true,
         chat,
         "Auto model",
         noAutomaticChatModel,
         false},
        {"the recommended model in Chat", {recommended}, true, chat, "Auto · " + recommended, "", true},
        {"engine not reached yet in Chat", {}, false, chat, "Auto model", "", false},
        // The stored choice is not installed: Work takes the coding model Auto ranks first.
        {"a coding model that is not the stored one",
         {"llama3.2", "devstral-small-2:24b"},
         true,
         work,
         "Auto · devstral-small-2:24b",
         "",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        model->composer()->setMode(row.mode);
        builtin->listed.clear();
        for (const auto& name : row.installed) builtin->listed.push_back(named(name));
        // Without a refresh an empty list means that nothing is known yet, so no problem is
        // reported, although a message is not accepted either. The "no models" rows do refresh:
        // there the empty list is an answer, and the problem is told.
        if (row.reachable) refresh(true);
        settle();
        EXPECT_TRUE(selection().automaticModelSelection());
        EXPECT_EQ(model->models()->menu()->inferenceSelection().value("modelName").toString().toStdString(),
                  row.modelName);
        // Chat and Work have a problem text each, and they can differ for the same list: with
        // qwen3:8b and llama3.2 installed, Chat has none while Work reports one.
        const QString problem =
            row.mode == chat ? selection().automaticChatModelProblemText() : selection().automaticModelProblemText();
        EXPECT_EQ(problem.toStdString(), row.problem);
        // The effort summary must name the same model as the button. The full stop in the searched
        // text keeps a longer model name from matching.
        EXPECT_NE(model->models()->composerControls()->effortState().value("summary").toString().toStdString().find(
                      "Model: " + row.modelName + "."),
                  std::string::npos);
        // Plan without a project answers as a chat does, but keeps the stricter rule.
        EXPECT_EQ(model->conversations()->canAcceptChatMessage(row.mode), row.accepts);
    }
}

// A new user's first chat: Auto is on, the stored choice is the catalogue's recommended
// model, which is not installed, and the engine holds two chat models. The message goes
// to the one Auto chooses, without a choice by hand.
TEST_F(ModelOperations, AFirstChatWithAutoGoesToTheModelAutoChooses) {
    builtin->listed = {named("qwen3:8b"), named("llama3.2:latest")};
    refresh(true);
    settle();
    // These two are the premise: with the stored choice installed, the send below would not need
    // Auto to look for another model.
    ASSERT_EQ(selection().selectedModel(), std::string(ModelCatalog::recommendedCodingTag));
    ASSERT_FALSE(selection().modelIsAvailable());
    // No chat and no project: the first start opens in Chat, where "Hello" can be sent.
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
    model->composer()->setDraft("Hello there");
    ASSERT_TRUE(model->conversations()->canSend());
    model->sending()->send();
    runUntil([&] { return !model->isGenerating(); });
    // Exactly one request, so the message was not first tried on the stored model and then
    // repeated. The name sent is the listed one, with its tag.
    ASSERT_EQ(builtin->chatModels().size(), 1u);
    EXPECT_EQ(builtin->chatModels().front(), "llama3.2:latest");
}

// One rule for Work whichever mode Auto was chosen in: Auto chosen in Chat routes the
// chat, but leaves Work no model that Work's Auto would not choose.
TEST_F(ModelOperations, AutoChosenInChatGivesWorkNoOtherAnswer) {
    const std::string noAutomaticModel =
        "No installed model is eligible for Auto in Work. Switch to Chat to use the installed models, download a "
        "coding option, or use an installed model with manual selection.";
    builtin->listed = {named("qwen3:8b"), named("llama3.2:latest")};
    refresh(true);
    settle();
    // Switches the composer to Plan and reads both of Work's answers: the problem text and whether
    // a message is accepted. It leaves the mode at Plan, so the steps about Chat set theirs first.
    const auto work = [&] {
        model->composer()->setMode(ComposerMode::plan);
        return std::pair(selection().automaticModelProblemText().toStdString(),
                         model->conversations()->canAcceptChatMessage(ComposerMode::plan));
    };
    EXPECT_EQ(work(), std::pair(noAutomaticModel, false)) << "on a fresh home";
    model->composer()->setMode(ComposerMode::chat);
    model->models()->menu()->chooseModelMenuEntry("automatic", "");
    EXPECT_EQ(status(), "Auto can use compatible installed models.");
    EXPECT_TRUE(model->conversations()->canAcceptChatMessage(ComposerMode::chat));
    EXPECT_EQ(work(), std::pair(noAutomaticModel, false)) << "after Auto was chosen in Chat";
    // The composer is in Plan after the last call of `work`, so the label must not name the model
    // that Auto would take for a chat.
    EXPECT_EQ(model->models()->menu()->inferenceSelection().value("modelName").toString().toStdString(), "Auto model");
    settle();
}

// "Auto — choose an installed model" chooses again each time, also while it shows the
// checkmark: in Chat it takes the chat model Auto chooses; where nothing is eligible the
// status line says what to do in the composer's mode.
TEST_F(ModelOperations, TheAutoEntryAlwaysChoosesAgain) {
    struct Row {
        const char* what;
        ComposerMode mode;
        std::vector<std::string> installed;
        std::string selected;
        std::string status;
    };
    const std::string recommended(ModelCatalog::recommendedCodingTag);
    // Last, the row whose choice is stored.
    const Row rows[] = {
        {"nothing in Chat",
         ComposerMode::chat,
         {},
         recommended,
         "No installed model is eligible for Auto in Chat. Download a model, or use an installed model with manual "
         "selection."},
        {"chat models in Work",
         ComposerMode::agent,
         {"qwen3:8b", "llama3.2"},
         recommended,
         "No installed model is eligible for Auto. Download a coding option, or use an installed model with manual "
         "selection."},
        // The chat's pick is routed when sent, not stored for Work.
        {"chat models in Chat",
         ComposerMode::chat,
         {"qwen3:8b", "llama3.2"},
         recommended,
         "Auto can use compatible installed models."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        model->composer()->setMode(row.mode);
        builtin->listed.clear();
        for (const auto& name : row.installed) builtin->listed.push_back(named(name));
        refresh(true);
        settle();
        ASSERT_TRUE(selection().automaticModelSelection());
        const auto menu = model->models()->menu()->modelMenu().value("choices").toList();
        ASSERT_FALSE(menu.isEmpty());
        // Auto has to be the first entry and already checked, because the point here is choosing
        // it once more.
        ASSERT_EQ(menu.front().toMap().value("kind").toString(), "automatic");
        ASSERT_TRUE(menu.front().toMap().value("checked").toBool());
        model->models()->menu()->chooseModelMenuEntry("automatic", "");
        EXPECT_TRUE(selection().automaticModelSelection());
        // The stored choice stays at the recommended tag in all three rows, though none of them
        // has it installed. What differs is the status line.
        EXPECT_EQ(selection().selectedModel(), row.selected);
        EXPECT_EQ(status(), row.status);
        settle();
    }
}

// Starts every test in the middle of a check: the selected model's probe is held at a closed gate.
// A test changes something, opens the gate, waits with `settle` and then looks at what was
// recorded.
class Verification : public ModelOperations {
protected:
    void SetUp() override {
        ModelOperations::SetUp();
        // Auto is switched off before the model is named, so the check is about my-coder:7b
        // whatever Auto would rank first.
        selection().setAutomaticModelSelection(false);
        selection().setSelectedModel("my-coder:7b");
        builtin->listed = {named("my-coder:7b"), named("other:1b")};
        // The refresh asks for the check; its tool probe waits here.
        builtin->probeGate->close();
        refresh(true);
        ASSERT_TRUE(model->models()->features()->isVerifying());
    }
    std::optional<TessalNativeToolVerification> toolResult() {
        // The newest record, or nothing when no check was recorded. That is not the same as a
        // recorded `failed`, and the tests below tell the two apart.
        const auto& checks = model->models()->features()->toolChecks();
        if (checks.empty()) return std::nullopt;
        return checks.back().result;
    }
};

TEST_F(Verification, ANewRequestCancelsTheRunningOne) {
    // A handle to the running check is kept, because the state moves on to the new one and the old
    // one could not be asked about its cancellation afterwards.
    const auto first = model->models()->features()->verificationTask();
    ASSERT_TRUE(first);
    model->models()->featureChecks()->requestModelFeatureVerification();
    EXPECT_TRUE(first->isCancelled());
    builtin->probeGate->open();
    settle();
    EXPECT_EQ(toolResult(), TessalNativeToolVerification::verified);
    // One record and not two: the cancelled check left no result, although its probe was under
    // way.
    EXPECT_EQ(model->models()->features()->toolChecks().size(), 1u);
}

// A model chosen while another's check runs is checked in its place.
TEST_F(Verification, AModelChosenDuringAnotherCheckIsCheckedInstead) {
    const auto first = model->models()->features()->verificationTask();
    ASSERT_TRUE(first);
    selection().setSelectedModel("other:1b");
    // Nothing is asked for by hand here: the change of model alone cancels the running check and
    // starts the next, before the loop runs again.
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(model->models()->features()->isVerifying()) << "the chosen model's check";
    builtin->probeGate->open();
    settle();
    const auto& checks = model->models()->features()->toolChecks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks.back().selection.modelName, "other:1b");
    EXPECT_EQ(checks.back().selection, model->models()->featureChecks()->currentFeatureSelection());
}

TEST_F(Verification, AResultIsRecordedOnlyWhileTheSelectionStillMatches) {
    // Without this hook the new model starts no check of its own. The running probe then finishes
    // for my-coder:7b while other:1b is selected, and neither its tool result nor its thinking
    // result may be stored.
    selection().selectionChanged = nullptr;
    selection().setSelectedModel("other:1b");
    builtin->probeGate->open();
    settle();
    EXPECT_FALSE(toolResult());
    EXPECT_TRUE(model->models()->features()->thinkingChecks().empty());
}

TEST_F(Verification, AFailedToolProbeRecordsFailedAndThinkingUnverified) {
    // The errors can still be set here, because the probe is waiting at its gate. A failed probe
    // says nothing about the model itself, so thinking is recorded as unverified and Agent stays
    // open; the test of a model without tools shows the opposite outcome.
    builtin->toolError = std::make_exception_ptr(ModelProviderError::connectionFailed());
    builtin->thinkingError = std::make_exception_ptr(ModelProviderError::connectionFailed());
    builtin->probeGate->open();
    settle();
    EXPECT_EQ(toolResult(), TessalNativeToolVerification::failed);
    ASSERT_EQ(model->models()->features()->thinkingChecks().size(), 1u);
    EXPECT_EQ(model->models()->features()->thinkingChecks().back().support, TessalModelThinkingSupport::unverified());
    EXPECT_TRUE(model->models()->featureChecks()->isComposerModeAvailable(ComposerMode::agent))
        << "a failed check keeps the mode";
}

TEST_F(Verification, ARevisionChangeDuringAProbeRecordsNothing) {
    // The model's name stays the same, but applying settings gives the connection a new revision.
    // The probe began under the older one, so its result no longer belongs to the current
    // selection.
    selection().applyBuiltinSettings(ModelSettings{});
    builtin->probeGate->open();
    settle();
    EXPECT_FALSE(toolResult());
}

TEST_F(Verification, AModelWithoutToolsLosesAgentAndPlan) {
    // This error is an answer and not a failure: the provider says that the model has no tools. It
    // is recorded as unsupported, and that does take modes away.
    builtin->toolError = std::make_exception_ptr(ModelProviderError::unsupportedTools());
    builtin->probeGate->open();
    settle();
    EXPECT_EQ(toolResult(), TessalNativeToolVerification::unsupported);
    const std::string reason = "Native tool calling could not be verified for this model. Chat remains available.";
    EXPECT_FALSE(model->models()->featureChecks()->isComposerModeAvailable(ComposerMode::agent));
    EXPECT_EQ(model->models()->featureChecks()->composerModeAvailabilityDescription(ComposerMode::agent), reason);
    EXPECT_TRUE(model->models()->featureChecks()->isComposerModeAvailable(ComposerMode::plan)) << "no project is open";
    // An open project is what makes Plan depend on tools. The recorded result stays the same; only
    // the folder is new, and Plan becomes unavailable for the same reason as Agent.
    model->workspace()->state()->setWorkspaceURL(folder.path());
    EXPECT_FALSE(model->models()->featureChecks()->isComposerModeAvailable(ComposerMode::plan));
    EXPECT_EQ(model->models()->featureChecks()->composerModeAvailabilityDescription(ComposerMode::plan), reason);
    EXPECT_TRUE(model->models()->featureChecks()->isComposerModeAvailable(ComposerMode::chat));
}

// A connection that is tested or saved: its own checks, carried results and reports.
class ConnectionFeatures : public ModelOperations {
protected:
    // Only builds the profile. The selection does not know it until a test saves it, which suits
    // connections that are tested before they are saved.
    ModelConnectionProfile profile(ModelProviderKind kind, std::string selected) {
        ModelConnectionProfile result;
        result.id = Uuid::random();
        result.name = "Lab";
        result.kind = kind;
        result.endpoint = kind == ModelProviderKind::ollama ? "http://127.0.0.1:11434" : "https://api.example.com/v1";
        result.selectedModel = std::move(selected);
        return result;
    }
    // Waits for the answer and passes it on. An empty result means that the check ended without
    // one, as it does on cancellation. `stop` is a parameter, so its source lives as long as the
    // wait.
    std::optional<TessalNativeToolVerification> verify(const std::shared_ptr<ModelProvider>& provider,
                                                       const TessalModelFeatureSelection& wanted,
                                                       std::stop_source stop = {}) {
        bool done = false;
        std::optional<TessalNativeToolVerification> result;
        model->models()->featureChecks()->verifyConnectionFeatures(provider, wanted, stop.get_token(),
                                                                   [&](auto answer) {
                                                                       result = answer;
                                                                       done = true;
                                                                   });
        runUntil([&] { return done; });
        return result;
    }
};

TEST_F(ConnectionFeatures, VerifyingAConnectionRecordsToolsAndThinking) {
    struct Row {
        const char* what;
        std::exception_ptr toolError;
        std::exception_ptr thinkingError;
        bool sameRevision;
        std::optional<TessalNativeToolVerification> result;
        size_t toolRecords;
        std::optional<TessalModelThinkingSupport> thinking;
    };
    const auto failed = std::make_exception_ptr(ModelProviderError::connectionFailed());
    // The two probes are judged apart: thinking is recorded even when the tool probe fails or
    // finds no tools. Cancellation ends both, with no answer and no record. With an older revision
    // the caller still gets its answer, but nothing is stored, since the result would describe a
    // connection that has changed since.
    const Row rows[] = {
        {"verified", nullptr, nullptr, true, TessalNativeToolVerification::verified, 1,
         TessalModelThinkingSupport::boolean()},
        {"no tools", std::make_exception_ptr(ModelProviderError::unsupportedTools()), nullptr, true,
         TessalNativeToolVerification::unsupported, 1, TessalModelThinkingSupport::boolean()},
        {"tool probe fails", failed, nullptr, true, TessalNativeToolVerification::failed, 1,
         TessalModelThinkingSupport::boolean()},
        {"thinking fails", nullptr, failed, true, TessalNativeToolVerification::verified, 1,
         TessalModelThinkingSupport::unverified()},
        {"cancelled", std::make_exception_ptr(CancellationError()), nullptr, true, std::nullopt, 0, std::nullopt},
        {"older revision", nullptr, nullptr, false, TessalNativeToolVerification::verified, 0, std::nullopt},
    };
    for (const auto& row : rows) {
        SetUp();
        auto provider = std::make_shared<ScriptedProvider>();
        provider->toolError = row.toolError;
        provider->thinkingError = row.thinkingError;
        const auto connection = profile(ModelProviderKind::ollama, "coder:7b");
        // A random revision cannot be the current one, which puts this check before the latest
        // change of the connection.
        const TessalModelFeatureSelection wanted{connection, "coder:7b",
                                                 row.sameRevision ? selection().connectionRevision() : Uuid::random()};
        EXPECT_EQ(verify(provider, wanted), row.result) << row.what;
        runUntil([] { return true; });
        const auto& tools = model->models()->features()->toolChecks();
        EXPECT_EQ(tools.size(), row.toolRecords) << row.what;
        const auto& thinking = model->models()->features()->thinkingChecks();
        if (row.thinking) {
            ASSERT_EQ(thinking.size(), 1u) << row.what;
            EXPECT_EQ(thinking.back().support, *row.thinking) << row.what;
        } else {
            EXPECT_TRUE(thinking.empty()) << row.what;
        }
    }
}

TEST_F(ConnectionFeatures, ResultsAreCarriedToTheSavedConnection) {
    auto connection = profile(ModelProviderKind::ollama, "coder:7b");
    // The results are recorded under a revision that is not the current one, as for a connection
    // tested before it was saved. Without the carrying step, nothing would link them to the saved
    // one.
    const TessalModelFeatureSelection source{connection, "coder:7b", Uuid::random()};
    model->models()->features()->record(TessalNativeToolVerification::verified, source);
    model->models()->features()->record(TessalModelThinkingSupport::boolean(), source);
    auto saved = connection;
    saved.name = "Lab (saved)";
    model->models()->featureChecks()->retainConnectionFeatureVerification(source, saved);
    const auto& tools = model->models()->features()->toolChecks();
    // The original record stays and a copy is added, made out to the saved profile and the current
    // revision.
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools.back().selection.revision, selection().connectionRevision());
    EXPECT_EQ(tools.back().selection.modelName, "coder:7b");
    EXPECT_EQ(tools.back().result, TessalNativeToolVerification::verified);
    EXPECT_EQ(tools.back().selection.connection->name, "Lab (saved)");
    EXPECT_EQ(model->models()->featureChecks()->modelThinkingSupport(saved, std::nullopt),
              TessalModelThinkingSupport::boolean());
    // Nothing to carry without a connection.
    model->models()->featureChecks()->retainConnectionFeatureVerification({std::nullopt, "x", Uuid::random()},
                                                                          std::nullopt);
    // Still the two from before: the call without a connection added no record.
    EXPECT_EQ(model->models()->features()->toolChecks().size(), 2u);
}

TEST_F(ConnectionFeatures, EditorReportsUseTheDiscoveredModel) {
    const auto remote = profile(ModelProviderKind::openAICompatible, "gpt-5");
    // No probe has run and nothing was recorded, so for this kind of provider the answer comes
    // from the kind itself.
    EXPECT_EQ(model->models()->featureChecks()->modelThinkingSupport(remote, std::nullopt),
              TessalModelThinkingSupport::unsupported());
    auto withoutTools = named("local:7b");
    // A list of capabilities that leaves tools out counts as a refusal, so Agent is unavailable.
    // With no discovered model there is no such list, and Agent must not be ruled out.
    withoutTools.capabilities = std::vector<std::string>{"completion"};
    const auto local = profile(ModelProviderKind::ollama, "local:7b");
    EXPECT_EQ(
        model->models()->featureChecks()->modelFeatureReport(local, withoutTools)[TessalModelFeature::agent].status,
        TessalModelFeatureStatus::unavailable);
    EXPECT_NE(
        model->models()->featureChecks()->modelFeatureReport(local, std::nullopt)[TessalModelFeature::agent].status,
        TessalModelFeatureStatus::unavailable)
        << "a bare model advertises nothing";
}

TEST_F(ConnectionFeatures, AScheduledTaskIsAssessedWithoutRecordedChecks) {
    const auto remote = profile(ModelProviderKind::ollama, "coder:7b");
    selection().replaceConfiguredProvider(nullptr, {remote});
    // Recorded for the very connection, model and current revision that the task uses, so looking
    // up the recorded checks would make Agent unavailable.
    model->models()->features()->record(TessalNativeToolVerification::unsupported,
                                        {remote, "coder:7b", selection().connectionRevision()});
    const auto named_ = model->models()->featureChecks()->scheduledModelFeatureReport(
        {remote.id, "coder:7b", false, AgentEffort::automatic});
    EXPECT_NE(named_[TessalModelFeature::agent].status, TessalModelFeatureStatus::unavailable)
        << "recorded results are not consulted";
    // The task names coder:7b, but with automatic selection that name must not count: the report
    // equals the one for an empty model name.
    const auto automatic = model->models()->featureChecks()->scheduledModelFeatureReport(
        {std::nullopt, "coder:7b", true, AgentEffort::automatic});
    const auto empty = TessalModelFeaturePolicy::assess(
        {std::nullopt, named(""), TessalNativeToolVerification::unverified, TessalModelThinkingSupport::unverified()});
    EXPECT_EQ(automatic, empty) << "automatic selection on the built-in engine has no model name";
    // No saved connection has this id. The report falls back to one without a connection and keeps
    // the task's model name, rather than failing.
    const auto gone = model->models()->featureChecks()->scheduledModelFeatureReport(
        {Uuid::random(), "coder:7b", false, AgentEffort::automatic});
    EXPECT_EQ(gone, TessalModelFeaturePolicy::assess({std::nullopt, named("coder:7b"),
                                                      TessalNativeToolVerification::unverified,
                                                      TessalModelThinkingSupport::unverified()}));
}

TEST(ModelOperationsOnTheEngine, TheRealClientListsAndProbesTheScriptedEngine) {
    ModelsFixture fixture;
    OllamaScriptedEngine engine;
    ASSERT_TRUE(engine.start());
    // Four models are listed and three are expected back: the cloud entry is left out. The rest
    // are sorted with numbers read as numbers, so model2:1b comes before model10:1b, where plain
    // text order would put model10:1b first.
    engine.answer(
        "GET", "/api/tags", 200,
        R"({"models":[{"name":"qwen3:4b","size":5,"details":{"parameter_size":"4B","quantization_level":"Q4_K_M"}},)"
        R"({"name":"gpt-oss:120b-cloud","size":1},{"name":"model10:1b","size":2},{"name":"model2:1b","size":3}]})");
    // Without the scripted provider, the list can only come from the real client set below.
    fixture.builtin = nullptr;
    auto dependencies = fixture.selectionDependencies();
    dependencies.builtinClient = std::make_shared<OllamaClient>(engine.baseURL());
    // Declared after the fixture and the engine, so it is destroyed before them and does not
    // outlive the executor it is attached to or the server its client calls.
    TessalModelSelectionModel selection(std::move(dependencies));
    selection.attach(fixture.executor, fixture.sleeper);
    std::optional<TessalModelCatalogRefresh> outcome;
    selection.refreshCatalog([&](TessalModelCatalogRefresh result) { outcome = result; });
    fixture.runUntil([&] { return outcome.has_value(); });
    ASSERT_EQ(outcome->kind, TessalModelCatalogRefresh::Kind::refreshed) << outcome->message;
    std::vector<std::string> names;
    for (const auto& entry : selection.models()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"model2:1b", "model10:1b", "qwen3:4b"}));
    // qwen3:4b is last after sorting, and it is the one entry whose answer gives a quantization
    // level, read from the nested `details`.
    EXPECT_EQ(selection.models().back().quantization, "Q4_K_M");
}

}  // namespace
}  // namespace tessal::test
