/*
 * Drives a workspace model with its real state objects and a counting executor, while a fake host
 * records the folder selections, loads and new chats it is asked for. The fixture builds the
 * collaborators once and hands the model their addresses, so a test changes a shared object
 * directly and reads the result from the inspector, the status lines, the activity log or the
 * disk. Work the model queues waits until a test drains the executor, which lets a test change
 * state between a request and its execution. Several tests also replace the process-wide standard
 * defaults to switch the language, and reset them before they end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <fstream>
#include <functional>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Clock.h"
#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Activity/TessalActivityModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"
#include "TessalApp/Workspace/TessalWorkspacePanelModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/CountingExecutor.h"
#include "support/TestSupport.h"

// The open project over a stand-in of the application: two chats with a working reply
// each, a selection, scheduled work that may run, a refresh that finishes at once, and
// folder selections and loads that are only counted.

namespace tessal::test {
namespace {

using EventKind = DevelopmentEvent::Kind;

// Answers the model's questions from plain fields and records its requests. The fields send no
// signal, so a changed answer is noticed only when the model asks again.
class FakeWorkspaceHost : public TessalWorkspaceHost {
public:
    // The chats and the selection that the workspace model and the activity share.
    TessalChatList list;
    // Bound to the list's own vector, so assigning to it replaces the chats inside the list. It
    // has to stay declared after the list it refers to.
    std::vector<Conversation>& conversations = list.items();
    TessalScheduledRunState runningScheduled;
    bool scheduledExecuting = false;
    bool managesModels = true;
    int newChats = 0;
    int stops = 0;
    std::vector<std::filesystem::path> selections;
    std::vector<std::filesystem::path> loads;
    // Null until SetUp points it at the fixture's state; prepareWorkspaceSelection dereferences it
    // without a check.
    TessalComposerAttachmentState* attachments = nullptr;

    bool isScheduledTaskExecuting() const override { return scheduledExecuting; }
    bool canManageModelSelection() const override { return managesModels; }
    void startNewChat() override { ++newChats; }
    // Stores a fresh token for each selection and returns that same token, so a token taken before
    // the call no longer matches the stored one.
    Uuid prepareWorkspaceSelection(const std::filesystem::path& folder, const std::optional<std::string>&) override {
        selections.push_back(folder);
        attachments->selectionToken = Uuid::random();
        return attachments->selectionToken;
    }
    void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid>, std::optional<Uuid>,
                             std::optional<std::string>, std::function<void()> done) override {
        loads.push_back(folder);
        // Calling back before returning makes the load complete inside the call, so no test has to
        // wait for it.
        if (done) done();
    }

    void stopGeneration() override { ++stops; }
    // Reports success without running the change it is given, so the organization stays as it was.
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>&) override { return true; }
};

class WorkspaceModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        // The model already exists when SetUp runs. It was given the address of the list, so chats
        // filled in here are the ones it sees.
        host.conversations = chatsWithARunningReply({"Chat A", "Chat B"});
        host.list.setSelectedID(host.conversations[0].id);
        // Saving does nothing, and the callback with a result reports success, so the tests write
        // no chats.
        host.list.setSaves({[](const Uuid&) {}, [] {}, [] { return true; }});
        host.attachments = &attachments;
    }
    void TearDown() override {
        // Tests may leave a reply running. It is completed first, and then the queue is drained
        // while the fixture's members still exist, because queued work can point at them.
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }

    // Returns a reference into the vector; it stays valid only while no chat is added or removed.
    const Conversation& chat(int index) const { return host.conversations[static_cast<std::size_t>(index)]; }
    const Uuid& reply(int index) const { return chat(index).messages.back().id; }
    // Dereferences the activity of the last message, so it only works for a chat that ends in a
    // reply carrying one.
    const ResponseActivity& log(int index) const { return *chat(index).messages.back().activity; }

    // A project whose notes.md the agent changed; the model has it open.
    std::shared_ptr<DevelopmentWorkspace> openChangedProject() {
        // The canonical form is used because a temporary directory may be reached through a
        // symlink, and the tests compare whole paths.
        const auto root = std::filesystem::canonical(folder.path());
        // The temporary stream closes at the end of the statement, so "hello" is on disk before
        // the workspace reads it.
        std::ofstream(root / "notes.md") << "hello";
        auto development = std::make_shared<DevelopmentWorkspace>(root);
        development->readFile("notes.md", 40'000, true);
        // Written through the workspace and not through a stream, which makes it a change that can
        // be reverted: the revert test gets "hello" back.
        development->writeFile("notes.md", "changed by the agent");
        workspace.developmentWorkspace = development;
        workspace.setWorkspaceURL(root);
        return development;
    }
    // Reads the disk afresh on each call, so a test sees what a revert really did to the file and
    // not what some state object remembers.
    std::string notes() const {
        std::ifstream file(std::filesystem::canonical(folder.path()) / "notes.md");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Declaration order matters from here to the model: members are built top to bottom and
    // destroyed in reverse. The run needs the executor, the activity takes addresses of members
    // above it, and the model, which uses nearly everything, is built last and goes first.
    TemporaryDirectory folder;
    FakeWorkspaceHost host;
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalAppNavigationState navigation;
    // The first callback offers no message list, and the third posts work to the fixture's
    // executor, so updates wait until a test drains it.
    TessalConversationMessagesModel messages{{[]() -> const std::vector<ChatMessage>* { return nullptr; },
                                              [](const ChatMessage&) { return true; },
                                              [this](std::function<void()> work) { executor->post(std::move(work)); },
                                              [](const ChatMessage&) { return std::vector<std::string>{}; }}};
    TessalActivityModel activity{{executor, &host.list, &navigation, &messages, nullptr}};
    TessalWorkspaceState workspace{UserDefaults::inMemory()};
    TessalWorkspaceInspectorState inspector;
    TessalStatusLines statusLines;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalComposerAttachmentState attachments;
    // In-memory defaults keep a chosen approval mode out of the user's settings, and the manual
    // clock stands at 100 seconds until something moves it.
    std::shared_ptr<TessalWorkspaceModel::Interactions> interactions = TessalWorkspaceModel::Interactions::create(
        executor, UserDefaults::inMemory(), std::make_shared<ManualClock>(Date::fromReferenceSeconds(100)));
    TessalQuitState quitState;
    // The collaborators every workspace model of these tests takes, with a side panel or none.
    TessalWorkspaceModel::Collaborators collaborators(TessalWorkspacePanelModel* panel = nullptr) {
        return {.executor = executor,
                .foregroundRun = run,
                .state = &workspace,
                .inspector = &inspector,
                .panel = panel,
                .activity = &activity,
                .statusLines = &statusLines,
                .chats = &host.list,
                .quitState = &quitState,
                .composer = &composer,
                .attachments = &attachments,
                .interactions = interactions,
                .scheduledRun = host.runningScheduled};
    }
    TessalWorkspaceModel model{host, collaborators()};
};

// The inspector's project gates are the workspace model's to set and to follow, with no
// application around it: the composer's mode and edit, the imports, the workspace's
// loading, the approval mode and the quit.
TEST_F(WorkspaceModel, TheInspectorsProjectGatesFollowTheirInputsByThemselves) {
    struct PanelHost : TessalWorkspacePanelHost {
        bool canOpenSideChatFrom(const Uuid&) const override { return false; }
    } panelHost;
    TessalWorkspacePanelModel panel{panelHost, {executor, &navigation, &composer, &host.list, &quitState}};
    // A second model over the same inspector and state as the fixture's own, this time with a side
    // panel.
    TessalWorkspaceModel gated{host, collaborators(&panel)};
    host.managesModels = true;
    // Called once by hand to reach a known start. The test does not call it again, so the gate
    // changes checked below have to come from the model following its inputs.
    gated.refreshProjectGates();
    ASSERT_TRUE(inspector.projectToolsEnabled());
    ASSERT_TRUE(inspector.canChangeProjectApprovalMode());
    struct Row {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
        // Both flags are the values expected while the row's block holds. The gates are
        // independent: a queued edit locks the approval mode but keeps the tools, while Chat mode
        // turns the tools off and leaves the approval mode changeable.
        bool tools;
        bool canChange;
    };
    const Row rows[] = {
        {"a queued message's edit",
         [&] {
             composer.beginQueuedMessageEdit({Uuid::random(), "Queued"});
         },
         [&] { composer.cancelQueuedMessageEdit(); }, true, false},
        {"an import", [&] { attachments.setImagesLoading(true); }, [&] { attachments.setImagesLoading(false); }, true,
         false},
        {"a loading workspace", [&] { workspace.setLoadingWorkspace(true); },
         [&] { workspace.setLoadingWorkspace(false); }, true, false},
        {"Chat", [&] { composer.setMode(ComposerMode::chat); }, [&] { composer.setMode(ComposerMode::agent); }, false,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.block();
        EXPECT_EQ(inspector.projectToolsEnabled(), row.tools);
        EXPECT_EQ(inspector.canChangeProjectApprovalMode(), row.canChange);
        row.unblock();
        // Both gates must be open again here, otherwise the next row could pass because of this
        // row's block.
        EXPECT_TRUE(inspector.projectToolsEnabled());
        EXPECT_TRUE(inspector.canChangeProjectApprovalMode());
    }
    // Remembered instead of assumed, so the check below shows that the name really moved when full
    // access was chosen.
    const auto before = inspector.projectApprovalMode();
    interactions->selectProjectApprovalMode(TessalProjectApprovalModeSetting::Mode::fullAccess);
    EXPECT_NE(inspector.projectApprovalMode(), before) << "an interactions event";
    EXPECT_EQ(inspector.projectApprovalMode(), gated.projectApprovalModeName());
    // Comes last because the quit is not undone and would keep the tools off for any row after it.
    quitState.beginQuit();
    EXPECT_FALSE(inspector.projectToolsEnabled());
}

TEST_F(WorkspaceModel, EventsReachTheInspectorTheSelectedChatsStatusAndTheActivity) {
    // Output is started for chat 0 before the first event, so the "ok\n" of the first row has a
    // terminal to arrive in.
    inspector.beginDevelopmentOutput(chat(0).id, chat(0).id);
    struct Row {
        DevelopmentEvent event;
        int chat;
        // The line expected after the event; an empty value means the event must leave the status
        // unset.
        std::optional<std::string> status;
        bool entry;
    };
    const Row rows[] = {
        {DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, "ok\n"), 0,
         std::nullopt, false},
        {DevelopmentEvent(EventKind::status, "Inspecting the project"), 0, "Inspecting the project", true},
        {DevelopmentEvent(EventKind::fileChanged, "Edited notes.md", "write_file", "notes.md"), 0, "Edited notes.md",
         true},
        {DevelopmentEvent(EventKind::fileChanged, "Edited b.md", "write_file", "b.md"), 1, std::nullopt, true},
    };
    for (const auto& row : rows) {
        // Cleared for each row, since the last row expects no status and would otherwise find
        // "Edited notes.md" left by the row before it.
        statusLines.setStatus(std::nullopt);
        const auto entries = log(row.chat).entries().size();
        model.handleDevelopmentEvent(row.event, chat(row.chat).id, reply(row.chat));
        EXPECT_EQ(statusLines.status(), row.status) << row.event.message;
        EXPECT_EQ(log(row.chat).entries().size(), entries + (row.entry ? 1 : 0)) << row.event.message;
    }
    EXPECT_EQ(inspector.terminalOutput(), "ok\n");
    // Four events went in and three are kept, so the one from the unselected chat is among them.
    EXPECT_EQ(inspector.developmentEvents().size(), 3u) << "command output goes to the terminal only";
}

// The status line an event wrote reads in the language of the moment, as the event's next
// line would.
TEST_F(WorkspaceModel, ARunsStatusLineFollowsAChangeOfLanguage) {
    struct Row {
        DevelopmentEvent event;
        std::string english;
        std::string turkish;
    };
    // The Cyrillic row arrives in a third language and must still be shown in English and then
    // Turkish. The last row's text comes through unchanged in both.
    const Row rows[] = {
        {DevelopmentEvent(EventKind::status, "Command needs your review", std::nullopt, std::nullopt, "make test"),
         "Command needs your review", "Komut incelemenizi bekliyor"},
        {DevelopmentEvent(EventKind::status, "Обмірковування наступного кроку"), "Considering the next step",
         "Sonraki adım değerlendiriliyor"},
        {DevelopmentEvent(EventKind::toolStarted, "Waiting for your answer", "request_user_input"),
         "Waiting for your answer", "Yanıtınız bekleniyor"},
        {DevelopmentEvent(EventKind::status, "Inspecting the project"), "Inspecting the project",
         "Inspecting the project"},
    };
    QSignalSpy changes(&statusLines, &TessalStatusLines::statusChanged);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.english);
        // The previous row left Turkish in force, and the first check of each row expects English.
        UserDefaults::setStandard(nullptr);
        model.handleDevelopmentEvent(row.event, chat(0).id, reply(0));
        EXPECT_EQ(statusLines.status(), row.english);
        // Drops the signals the event itself caused, so the count below covers the language change
        // alone.
        changes.clear();
        auto language = UserDefaults::inMemory();
        language->setString("TessalLanguage", "tr");
        UserDefaults::setStandard(language);
        // Announced only after the new defaults are installed, because listeners read the language
        // when they are told. The last row expects a signal too, although its text does not
        // change.
        TessalLanguageChanges::instance().announce();
        EXPECT_GE(changes.count(), 1);
        EXPECT_EQ(statusLines.status(), row.turkish);
    }
    // The standard defaults belong to the whole process; left in Turkish, they would change the
    // texts later tests compare.
    UserDefaults::setStandard(nullptr);
}

TEST_F(WorkspaceModel, AFileChangeInTheSelectedChatListsTheProjectAgain) {
    openChangedProject();
    // Opening the project alone lists no changes, so the listing found below is the work of the
    // event.
    ASSERT_TRUE(inspector.developmentChanges.empty());
    model.handleDevelopmentEvent(DevelopmentEvent(EventKind::fileChanged, "Edited notes.md", "write_file", "notes.md"),
                                 chat(0).id, reply(0));
    // The listing does not come back within the call, so the executor runs until notes.md appears
    // in it.
    executor->runUntil([this] {
        return std::any_of(inspector.developmentChanges.begin(), inspector.developmentChanges.end(),
                           [](const auto& change) { return change.path == "notes.md"; });
    });
    // Nothing was selected by the test; the refresh itself picks the changed file.
    EXPECT_EQ(inspector.selectedChangePath, "notes.md");
}

TEST_F(WorkspaceModel, ABatchJoinsAdjacentCommandOutputAndRecordsItsHelpers) {
    inspector.beginDevelopmentOutput(chat(0).id, chat(0).id);
    QSignalSpy appended(&inspector, &TessalWorkspaceInspectorState::terminalOutputAppended);
    const auto output = [](std::string text) {
        return TessalTrackedRunEvent(
            DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, std::move(text)));
    };
    const TessalSubagentIdentity helper(Uuid::random(), "Helper", "Check", "qwen3");
    // "a" and "b" are adjacent and arrive as one append, "ab". The finished command breaks the
    // series with its "[passed]" line, and "c" follows as a third append, even though the event
    // after it is a helper's and not output.
    model.handleTrackedRunEvents(
        {output("a"), output("b"), TessalTrackedRunEvent(DevelopmentEvent(EventKind::commandFinished, "passed")),
         output("c"), TessalTrackedRunEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()))},
        chat(0).id, reply(0));
    ASSERT_EQ(appended.count(), 3);
    EXPECT_EQ(appended.at(0).front().toString(), "ab");
    EXPECT_EQ(inspector.terminalOutput(), "ab\n[passed]\nc");
    // Checked before it is dereferenced: a log without helpers has no list to count.
    ASSERT_TRUE(log(0).subagents());
    EXPECT_EQ(log(0).subagents()->size(), 1u);
}

TEST_F(WorkspaceModel, ARevertIsRefusedWithoutAProjectOrWhileWorkRuns) {
    // No project is open yet, so there is nothing to revert. The check at the end of the test that
    // no status was shown covers this call too.
    model.revertChange(std::string("notes.md"));
    executor->runUntilIdle();
    openChangedProject();
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Each row sets up one kind of running work and takes it away again, so a refusal has a single
    // cause.
    const Row rows[] = {
        {"a scheduled task", [this] { host.runningScheduled.setRunning(true); },
         [this] { host.runningScheduled.setRunning(false); }},
        {"a scheduled run", [this] { host.scheduledExecuting = true; }, [this] { host.scheduledExecuting = false; }},
        {"a reply",
         [this] {
             run->begin(TessalResponseIdentity{Uuid::random(), chat(0).id, reply(0)}, std::nullopt);
         },
         [this] { run->complete(run->activeResponse()->generationID); }},
    };
    for (const auto& row : rows) {
        row.arrange();
        model.revertChange(std::string("notes.md"));
        executor->runUntilIdle();
        // "hello" here would mean that the revert went through in spite of the work.
        EXPECT_EQ(notes(), "changed by the agent") << row.what;
        row.undo();
    }
    // Work that starts, or a quit, before the file is touched refuses too (the quit last:
    // it is for good).
    model.revertChange(std::string("notes.md"));
    // The request was made while nothing ran, and the flag rises before the queue is drained. A
    // check made only at the time of the request would let this revert through.
    host.runningScheduled.setRunning(true);
    executor->runUntilIdle();
    host.runningScheduled.setRunning(false);
    model.revertChange(std::string("notes.md"));
    // The same gap once more, this time closed by a quit between the request and its execution.
    quitState.beginQuit();
    executor->runUntilIdle();
    EXPECT_EQ(notes(), "changed by the agent");
    // Refused reverts are silent: none of the attempts above left a status line.
    EXPECT_FALSE(statusLines.status());
}

TEST_F(WorkspaceModel, ARevertShowsItsPathOrTheWorkspacesRefusal) {
    openChangedProject();
    model.revertChange(std::string("notes.md"));
    // The outcome is shown only after queued work has run, so the test waits for the line before
    // it looks at the file.
    executor->runUntil([this] { return statusLines.status() == std::optional<std::string>("Reverted notes.md."); });
    EXPECT_EQ(notes(), "hello");
    // The line is kept from the tables: a switch to Turkish reaches it.
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(language);
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(statusLines.status(), TessalAppText::bundle().format("statusRevertedFile", "-", {"notes.md"}));
    // Guards the check above: if the Turkish lookup fell back to the English text, both sides
    // there would agree without any translation.
    EXPECT_NE(statusLines.status(), std::optional<std::string>("Reverted notes.md."));
    UserDefaults::setStandard(nullptr);

    // A path the project has no change for ends in an error instead of a "Reverted" line.
    model.revertChange(std::string("never-changed.md"));
    executor->runUntil([this] { return statusLines.error().has_value(); });
}

TEST_F(WorkspaceModel, AChosenFolderOpensInANewChatUnlessItIsOpenAlready) {
    const auto root = std::filesystem::canonical(folder.path());
    model.openChosenWorkspace(root);
    // The load is the last step at the host, so once it is recorded the new chat and the selection
    // can be counted as well.
    executor->runUntil([this] { return !host.loads.empty(); });
    EXPECT_EQ(host.newChats, 1);
    EXPECT_EQ(host.selections, std::vector<std::filesystem::path>{root});
    EXPECT_EQ(host.loads, std::vector<std::filesystem::path>{root});
    EXPECT_FALSE(statusLines.error()) << "the setup succeeded";

    // Makes the same root the open project, so choosing it again must not start a second chat: the
    // count stays at 1.
    openChangedProject();
    model.openChosenWorkspace(root);
    executor->runUntilIdle();
    EXPECT_EQ(host.newChats, 1) << "the same folder is loaded";
}

TEST_F(WorkspaceModel, ANewerSelectionEndsAnAddedFoldersLoadQuietly) {
    const Uuid stale = attachments.selectionToken;
    // Replaced before the first load is even requested, so that load starts with a token that is
    // already out of date.
    attachments.selectionToken = Uuid::random();
    model.loadAddedWorkspace(folder.path(), stale);
    executor->runUntilIdle();
    const Uuid current = attachments.selectionToken;
    model.loadAddedWorkspace(folder.path(), current);
    // The second load starts with a valid token and loses it before the executor runs. Comparing
    // tokens only at the start would let it reach the host, so the comparison has to be repeated
    // after the worker's part.
    attachments.selectionToken = Uuid::random();
    executor->runUntilWorkerPosts(1);
    // Covers both attempts: neither the load that began stale nor the one overtaken midway reached
    // the host.
    EXPECT_TRUE(host.loads.empty());
}

TEST_F(WorkspaceModel, SetupFailuresReplaceTheirOwnBannerOnly) {
    // The failures are joined by a line break behind one introduction, giving "a: denied\nb:
    // denied" at the end of the banner.
    model.reportProjectSetupFailures({"a: denied", "b: denied"});
    ASSERT_TRUE(statusLines.error());
    EXPECT_EQ(statusLines.error()->message,
              "Project added, but some setup files could not be created: a: denied\nb: denied");
    // An empty list means the setup succeeded, and it removes the banner the previous call put up.
    model.reportProjectSetupFailures({});
    EXPECT_FALSE(statusLines.error());
    model.reportProjectSetupFailures({"a: denied"});
    // Takes the place of the setup banner, so the empty report that follows finds a message that
    // is not its own and must leave it.
    statusLines.setErrorMessage(std::string("Another failure"));
    model.reportProjectSetupFailures({});
    ASSERT_TRUE(statusLines.error());
    EXPECT_EQ(statusLines.error()->message, "Another failure") << "another banner stays";
}

TEST_F(WorkspaceModel, TheApprovalModeChangesOnlyWhileNothingHoldsIt) {
    EXPECT_TRUE(model.canChangeProjectApprovalMode());
    EXPECT_FALSE(model.projectApprovalModeName().isEmpty());
    host.managesModels = false;
    EXPECT_FALSE(model.canChangeProjectApprovalMode());
    // Each hold is released before the next is tried, so every refusal here has exactly one cause.
    host.managesModels = true;
    attachments.setImagesLoading(true);
    EXPECT_FALSE(model.canChangeProjectApprovalMode());
    attachments.setImagesLoading(false);
    workspace.setLoadingWorkspace(true);
    EXPECT_FALSE(model.canChangeProjectApprovalMode());
}

TEST_F(WorkspaceModel, AnAdoptionIsRefusedForAnotherRunOrAScheduledOne) {
    const TessalResponseIdentity identity{Uuid::random(), chat(0).id, reply(0)};
    // Makes this identity the active run, which the rows below match or miss.
    run->begin(identity, std::nullopt);
    const auto root = std::filesystem::canonical(folder.path());
    struct Row {
        const char* what;
        Uuid generationID;
        Uuid conversationID;
        bool scheduled;
    };
    // The first two rows each differ from the active run in one field. The third matches it fully,
    // so only the scheduled flag can be the reason for its refusal.
    const Row rows[] = {
        {"an unknown run", Uuid::random(), chat(0).id, false},
        {"another chat", identity.generationID, chat(1).id, false},
        {"a scheduled run", identity.generationID, chat(0).id, true},
    };
    for (const auto& row : rows) {
        host.runningScheduled.setRunning(row.scheduled);
        // A gate resolves once, so each row needs its own.
        auto gate = std::make_shared<OneShotGate<std::monostate>>();
        model.adoptCreatedProject(std::make_shared<DevelopmentWorkspace>(root), row.generationID, row.conversationID,
                                  OneShotReply<std::monostate>(gate));
        // Asserted before the wait, because waiting on a gate nobody has answered could block the
        // test.
        ASSERT_TRUE(gate->isResolved()) << row.what << ": answered at once";
        EXPECT_THROW(gate->wait({}), CancellationError) << row.what;
    }
    // A refused project is not registered either, not just answered with a cancellation.
    EXPECT_TRUE(workspace.developmentWorkspaces.empty());
}

TEST_F(WorkspaceModel, ACreatedProjectMakesTheLoadInFlightStaleAndEndsItsLoading) {
    const auto root = std::filesystem::canonical(folder.path());
    // These lines imitate a folder load under way: the loading flag, its status line, the token it
    // would hold and an attachment waiting in the composer.
    workspace.setLoadingWorkspace(true);
    statusLines.setStatus(std::string("Opening project…"));
    const Uuid token = attachments.selectionToken;
    attachments.setPendingAttachments({Uuid::random()});
    QSignalSpy developmentChanges(&workspace, &TessalWorkspaceState::developmentWorkspaceChanged);
    QSignalSpy pendingChanges(&attachments, &TessalComposerAttachmentState::pendingAttachmentsChanged);
    auto development = std::make_shared<DevelopmentWorkspace>(root);
    model.setCreatedProjectWorkspace(std::make_shared<ProjectWorkspace>(root), development);
    EXPECT_EQ(workspace.developmentWorkspace, development);
    // One call sends one signal for the workspace, and the pending attachments likewise change
    // only once.
    EXPECT_EQ(developmentChanges.count(), 1);
    EXPECT_EQ(pendingChanges.count(), 1);
    // The load in flight would still hold the old token; with a new one stored, its result no
    // longer matches and cannot replace the created project.
    EXPECT_NE(attachments.selectionToken, token);
    EXPECT_TRUE(attachments.pendingAttachments.empty());
    EXPECT_FALSE(workspace.isLoadingWorkspace());
    // The "Opening project…" line goes together with the loading flag, since the load it described
    // no longer counts.
    EXPECT_FALSE(statusLines.status());
    // Another status line stays.
    statusLines.setStatus(std::string("Reverted notes.md."));
    model.setCreatedProjectWorkspace(std::make_shared<ProjectWorkspace>(root), development);
    EXPECT_EQ(statusLines.status(), std::optional<std::string>("Reverted notes.md."));
}

}  // namespace
}  // namespace tessal::test
