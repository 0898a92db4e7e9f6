/*
 * Feeds agent run events and file reverts to the workspace model over a fake host that counts
 * refreshes. The fixture holds two chats, each ending in an empty assistant reply with its own
 * activity, and selects the first. Events are followed into the inspector, the status line and the
 * chat's activity, while reverts act on a real file in a temporary folder that the tests read back
 * from disk. Work posted to the manual executor waits until a test pumps it, which lets a test
 * change the host between asking for a revert and its being carried out.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Activity/TessalActivityModel.h"
#include "TessalApp/Conversations/TessalConversationMessagesModel.h"
#include "TessalApp/Core/TessalAppNavigationState.h"
#include "TessalApp/Core/TessalStatusLines.h"
#include "TessalApp/Projects/TessalWorkspaceInspectorState.h"
#include "TessalApp/Projects/TessalWorkspaceModel.h"
#include "TessalApp/Projects/TessalWorkspaceState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

// The open project's side of agent runs over a stand-in of the application: two chats
// with a working reply each, a selection, scheduled work that may run, and a refresh
// that finishes at once.

namespace tessal::test {
namespace {

using EventKind = DevelopmentEvent::Kind;

// One object plays both host interfaces, so the workspace model and the activity model look at the
// same conversations. The public fields are the switches a test flips and the counters it reads.
class FakeWorkspaceHost : public TessalWorkspaceHost, public TessalActivityHost {
public:
    std::vector<Conversation> conversations;
    std::optional<Uuid> selected;
    bool quitting = false;
    bool runningScheduled = false;
    bool scheduledExecuting = false;
    int projectRefreshes = 0;
    int developmentRefreshes = 0;

    bool isQuitting() const override { return quitting; }
    std::optional<Uuid> selectedChatID() const override { return selected; }
    bool isRunningScheduledTask() const override { return runningScheduled; }
    bool isScheduledTaskExecuting() const override { return scheduledExecuting; }
    void refreshProject() override { ++projectRefreshes; }
    void refreshDevelopmentState(const std::shared_ptr<DevelopmentWorkspace>&,
                                 const std::optional<std::filesystem::path>&, std::function<void()> done) override {
        // Counted before the completion is called, so code run by it already sees the new count.
        // The completion runs inside this call, which means the caller's follow-up work is over
        // when the refresh returns.
        ++developmentRefreshes;
        if (done) done();
    }

    const std::vector<Conversation>& chats() const override { return conversations; }
    // Both IDs must match, so a message ID paired with the wrong chat gives null. The pointer
    // leads into the stored vectors and is good only until a chat or message is added or removed.
    ChatMessage* message(const Uuid& conversationID, const Uuid& messageID) override {
        for (auto& chat : conversations)
            if (chat.id == conversationID)
                for (auto& message : chat.messages)
                    if (message.id == messageID) return &message;
        return nullptr;
    }
    void requestHistorySave() override {}
};

class WorkspaceModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        for (const char* title : {"Chat A", "Chat B"}) {
            Conversation chat;
            chat.id = Uuid::random();
            chat.title = title;
            chat.messages.emplace_back(Uuid::random(), "user", "Do it");
            // The reply carries an activity from the start because log() dereferences it without a
            // check.
            chat.messages.emplace_back(Uuid::random(), "assistant", "", ResponseActivity(Date::now()));
            host.conversations.push_back(std::move(chat));
        }
        // Chat 0 is the selected one and chat 1 the one in the background; the event rows rely on
        // that split.
        host.selected = host.conversations[0].id;
    }
    void TearDown() override {
        // Complete a run a test left active under its own generation ID, then drain the executor,
        // so posted work that refers to the fixture runs while its members still exist.
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }

    const Conversation& chat(int index) const { return host.conversations[static_cast<std::size_t>(index)]; }
    // Takes the last message, so it names the reply only as long as a test appends nothing after
    // it.
    const Uuid& reply(int index) const { return chat(index).messages.back().id; }
    const ResponseActivity& log(int index) const { return *chat(index).messages.back().activity; }

    // A project whose notes.md the agent changed; the model has it open.
    std::shared_ptr<DevelopmentWorkspace> openChangedProject() {
        // The resolved path is used here and in notes(), so both name the same file even where the
        // temporary folder is reached through a link.
        const auto root = std::filesystem::canonical(folder.path());
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the workspace reads the file.
        std::ofstream(root / "notes.md") << "hello";
        auto development = std::make_shared<DevelopmentWorkspace>(root);
        development->readFile("notes.md", 40'000, true);
        // The disk now tells the two outcomes apart: a refused revert leaves this text, and one
        // that worked brings "hello" back.
        development->writeFile("notes.md", "changed by the agent");
        workspace.developmentWorkspace = development;
        workspace.setWorkspaceURL(root);
        return development;
    }
    std::string notes() const {
        std::ifstream file(std::filesystem::canonical(folder.path()) / "notes.md");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    TemporaryDirectory folder;
    FakeWorkspaceHost host;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalAppNavigationState navigation;
    TessalConversationMessagesModel messages{{[]() -> const std::vector<ChatMessage>* { return nullptr; },
                                              [](const ChatMessage&) { return true; },
                                              [this](std::function<void()> work) { executor->post(std::move(work)); },
                                              [](const ChatMessage&) { return std::vector<std::string>{}; }}};
    TessalActivityModel activity{host, executor, &navigation, &messages};
    TessalWorkspaceState workspace{UserDefaults::inMemory()};
    TessalWorkspaceInspectorState inspector;
    TessalStatusLines statusLines;
    // Declared last because it takes the addresses of the members above; it is built after them
    // and destroyed before them.
    TessalWorkspaceModel model{{executor, run, &workspace, &inspector, &activity, &statusLines, &host}};
};

TEST_F(WorkspaceModel, EventsReachTheInspectorTheSelectedChatsStatusAndTheActivity) {
    inspector.beginDevelopmentOutput(chat(0).id, chat(0).id);
    struct Row {
        DevelopmentEvent event;
        int chat;
        std::optional<std::string> status;
        bool entry;
        int refreshes;
    };
    // The last two rows send the same kind of event to different chats. For the selected chat it
    // sets the status and refreshes the project; for the other it adds an activity entry and
    // nothing more.
    const Row rows[] = {
        {DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, "ok\n"), 0,
         std::nullopt, false, 0},
        {DevelopmentEvent(EventKind::status, "Inspecting the project"), 0, "Inspecting the project", true, 0},
        {DevelopmentEvent(EventKind::fileChanged, "Edited notes.md", "write_file", "notes.md"), 0, "Edited notes.md",
         true, 1},
        {DevelopmentEvent(EventKind::fileChanged, "Edited b.md", "write_file", "b.md"), 1, std::nullopt, true, 0},
    };
    for (const auto& row : rows) {
        // Without this reset the last row, which expects no status, would find "Edited notes.md"
        // left by the row before.
        statusLines.setStatus(std::nullopt);
        // Counts are taken before the event, since entries and refreshes pile up over the rows and
        // a row states just its own increase.
        const auto entries = log(row.chat).entries().size();
        const int refreshes = host.projectRefreshes;
        model.handleDevelopmentEvent(row.event, chat(row.chat).id, reply(row.chat));
        EXPECT_EQ(statusLines.status(), row.status) << row.event.message;
        EXPECT_EQ(log(row.chat).entries().size(), entries + (row.entry ? 1 : 0)) << row.event.message;
        EXPECT_EQ(host.projectRefreshes, refreshes + row.refreshes) << row.event.message;
    }
    EXPECT_EQ(inspector.terminalOutput(), "ok\n");
    // Four events less the one with command output make three, so the change in the unselected
    // chat is kept here too.
    EXPECT_EQ(inspector.developmentEvents().size(), 3u) << "command output goes to the terminal only";
}

TEST_F(WorkspaceModel, ABatchJoinsAdjacentCommandOutputAndRecordsItsHelpers) {
    inspector.beginDevelopmentOutput(chat(0).id, chat(0).id);
    QSignalSpy appended(&inspector, &TessalWorkspaceInspectorState::terminalOutputAppended);
    const auto output = [](std::string text) {
        return TessalTrackedRunEvent(
            DevelopmentEvent(EventKind::commandOutput, "", std::nullopt, std::nullopt, std::nullopt, std::move(text)));
    };
    const TessalSubagentIdentity helper(Uuid::random(), "Helper", "Check", "qwen3");
    model.handleTrackedRunEvents(
        {output("a"), output("b"), TessalTrackedRunEvent(DevelopmentEvent(EventKind::commandFinished, "passed")),
         output("c"), TessalTrackedRunEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()))},
        chat(0).id, reply(0));
    // Five events give three appends: "a" and "b" joined, the finish line, then "c". The finished
    // command stands between "b" and "c" and keeps them apart. The count is asserted because at(0)
    // needs an entry.
    ASSERT_EQ(appended.count(), 3);
    EXPECT_EQ(appended.at(0).front().toString(), "ab");
    EXPECT_EQ(inspector.terminalOutput(), "ab\n[passed]\nc");
    ASSERT_TRUE(log(0).subagents());
    EXPECT_EQ(log(0).subagents()->size(), 1u);
}

TEST_F(WorkspaceModel, ARevertIsRefusedWithoutAProjectOrWhileWorkRuns) {
    // Asked before a project is open. The checks at the end, no refresh and no status, cover this
    // request as well.
    model.revertChange(std::string("notes.md"));
    executor->runUntilIdle();
    openChangedProject();
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    const Row rows[] = {
        {"a scheduled task", [this] { host.runningScheduled = true; }, [this] { host.runningScheduled = false; }},
        {"a scheduled run", [this] { host.scheduledExecuting = true; }, [this] { host.scheduledExecuting = false; }},
        {"a reply",
         [this] {
             // A real foreground run for chat 0's reply; its undo completes it by generation ID,
             // so the model is idle again for what follows.
             run->begin(TessalResponseIdentity{Uuid::random(), chat(0).id, reply(0)}, std::nullopt);
         },
         [this] { run->complete(run->activeResponse()->generationID); }},
    };
    for (const auto& row : rows) {
        row.arrange();
        model.revertChange(std::string("notes.md"));
        executor->runUntilIdle();
        EXPECT_EQ(notes(), "changed by the agent") << row.what;
        row.undo();
    }
    // Work that starts, or a quit, before the file is touched refuses too.
    model.revertChange(std::string("notes.md"));
    // Set after the request was made and before the executor runs, so a check at the time of the
    // call alone would let the revert through.
    host.quitting = true;
    executor->runUntilIdle();
    host.quitting = false;
    model.revertChange(std::string("notes.md"));
    host.runningScheduled = true;
    executor->runUntilIdle();
    EXPECT_EQ(notes(), "changed by the agent");
    EXPECT_EQ(host.developmentRefreshes, 0);
    EXPECT_FALSE(statusLines.status());
}

TEST_F(WorkspaceModel, ARevertShowsItsPathOrTheWorkspacesRefusal) {
    openChangedProject();
    model.revertChange(std::string("notes.md"));
    // Waits for the final status text, so the file and the refresh count are read after the revert
    // has reported its end.
    executor->runUntil([this] { return statusLines.status() == std::optional<std::string>("Reverted notes.md."); });
    EXPECT_EQ(notes(), "hello");
    EXPECT_EQ(host.developmentRefreshes, 1);

    model.revertChange(std::string("never-changed.md"));
    executor->runUntil([this] { return statusLines.error().has_value(); });
    // The count stays at one: a revert the workspace refuses shows an error and refreshes nothing.
    EXPECT_EQ(host.developmentRefreshes, 1);
}

}  // namespace
}  // namespace tessal::test
