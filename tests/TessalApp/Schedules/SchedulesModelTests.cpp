/*
 * Checks how a chat is turned into a scheduled task and how a task's result leads back to its
 * chat. The fixture wires the schedules model to real state objects and to one fake host that
 * holds the chats and the selection. Scheduling a chat first asks whether that is allowed, then
 * emits a signal carrying a filled editor, and saving that editor adds the task to the tasks
 * model. Refusals are checked by the absence of that signal, and results by the navigation state
 * and the selected chat. No test here launches a run.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/FakeChatActionsHost.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledRuns.h"
#include "TessalApp/Schedules/TessalScheduledTaskEditor.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Schedules/TessalSchedulesModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// One stand-in for both hosts: the chats and the selection are shared.
class FakeSchedulingHost : public FakeChatActionsHost, public TessalSchedulesHost {
public:
    using FakeChatActionsHost::FakeChatActionsHost;

    // Changes the shared chat list directly, so a test can read the selection from there.
    void selectChatWithProject(const Uuid& id) override { chatList.setSelectedID(id); }
    bool canLeaveForegroundChat() const override { return !foregroundBusy; }
    bool isSideChatAnswering(const Uuid& id) const override { return sideChats.contains(id); }
    // Tests fill the active set to make a chat look busy without starting a run.
    bool isChatActiveInSidebar(const Uuid& id) const override { return active.contains(id); }
    bool isChatModeCompatible(ComposerMode) const override { return true; }
    bool selectedProjectBindingMatches() const override { return true; }
};

// The runs' side, which no test here starts: only a new task's context is read of them.
class IdleScheduledRunsHost : public TessalScheduledRunsHost {
public:
    void insertChat(const Conversation&) override {}
    void withdrawChat(const Uuid&) override {}
    void registerSidebarChat(const Uuid&) override {}
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>&, const Uuid&, const Uuid&) override {}
    void refreshProject() override {}
};

// The order of the members matters. They are built from top to bottom, and the later ones receive
// pointers or references to the earlier ones: host needs sidebar, runs needs host and tasks,
// actions needs both, and schedules comes last. Destruction goes the other way, so nothing
// outlives what it points to.
class SchedulesModel : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Adds a chat with one request and one answer to the host's list. The returned value is a
    // separate copy: use it for the id, and make later changes in host.chatList.
    Conversation chat(const std::string& title, const std::string& request) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.mode = "Chat";
        conversation.updatedAt = Date::now();
        conversation.messages = {ChatMessage(Uuid::random(), "user", request),
                                 ChatMessage(Uuid::random(), "assistant", "Done.")};
        host.chatList.items().push_back(conversation);
        return conversation;
    }
    static QString text(const Uuid& id) { return QString::fromStdString(id.text()); }
    // The editor the last scheduling handed out, owned by the test from here on.
    std::unique_ptr<TessalScheduledTaskEditor> requested(QSignalSpy& spy) {
        // Returns null when no signal came. takeLast removes the signal from the spy, so the same
        // editor cannot be handed to two owners by a second call.
        if (spy.isEmpty()) return nullptr;
        return std::unique_ptr<TessalScheduledTaskEditor>(
            qobject_cast<TessalScheduledTaskEditor*>(spy.takeLast().at(0).value<QObject*>()));
    }

    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalSidebarState sidebar;
    TessalComposerModel composer{defaults};
    TessalComposerAttachmentState attachments;
    TessalWorkspaceState workspace{defaults};
    TessalAgentToolsModel computerWork;
    TessalAppNavigationState navigation;
    TessalModelSelectionModel modelSelection;
    TessalModelDownloads downloads;
    TessalVoiceModel voice;
    // The folder starts without this file, which counts as an empty list that can be written, not
    // as a failed load. The clock stands still at the time of construction.
    TessalScheduledTasksModel tasks{TessalScheduledTaskStore(folder / "scheduled-tasks.json"),
                                    std::make_shared<ManualClock>(Date::now())};
    FakeSchedulingHost host{sidebar};
    IdleScheduledRunsHost runsHost;
    TessalScheduledRuns runs{runsHost,
                             {executor, nullptr, &host.chatList, &host.quit, &tasks, run, &computerWork, &composer,
                              &workspace, &sidebar, &modelSelection, &downloads, &voice}};
    // The quit state is a parameter so that a test can build actions that are quitting while the
    // fixture's own are not. The values are matched by position, so their order has to follow the
    // struct.
    TessalChatActionsState::Collaborators actionsCollaborators(TessalQuitState* quit) {
        return {executor, run,       defaults,     &host.chatList, quit,          &host.statusLines,
                &sidebar, &composer, &attachments, &workspace,     &computerWork, &tasks};
    }
    TessalChatActionsState actions{host, actionsCollaborators(&host.quit)};
    TessalSchedulesModel schedules{host,
                                   {executor, &host.chatList, &tasks, &runs, &actions, &navigation, &sidebar, &composer,
                                    &attachments, &workspace, &modelSelection, &downloads, &voice}};
};

TEST_F(SchedulesModel, AChatBecomesANewTaskInTheEditor) {
    const auto a = chat("Morning news", "Summarise the news");
    ASSERT_TRUE(schedules.canScheduleChat(a.id));
    QSignalSpy spy(&schedules, &TessalSchedulesModel::scheduledTaskEditorRequested);
    schedules.scheduleChat(text(a.id));
    const auto editor = requested(spy);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isNew());
    EXPECT_EQ(editor->title(), "Morning news");
    // The prompt is what the user asked, not the assistant's answer.
    EXPECT_EQ(editor->prompt(), "Summarise the news");
    // Saving goes straight into the tasks model the fixture shares with schedules, without a
    // further call.
    ASSERT_TRUE(editor->save());
    ASSERT_EQ(tasks.tasks().size(), 1u);

    // The saved task's editor edits it; an empty id makes a new one.
    const std::unique_ptr<QObject> existing(schedules.makeScheduledTaskEditor(text(tasks.tasks()[0].id)));
    EXPECT_FALSE(qobject_cast<TessalScheduledTaskEditor*>(existing.get())->isNew());
    const std::unique_ptr<QObject> fresh(schedules.makeScheduledTaskEditor({}));
    EXPECT_TRUE(qobject_cast<TessalScheduledTaskEditor*>(fresh.get())->isNew());
}

// A chat's title with characters a task's title refuses fills the editor without them,
// so that the editor can save it; a chat without a title takes its prompt on one line.
TEST_F(SchedulesModel, TheFilledTitleDropsWhatATasksTitleRefuses) {
    struct Row {
        std::string title;
        std::string request;
        std::string filled;
    };
    // In the first row the override and its end mark are dropped and the letters keep their stored
    // order, so troper is not turned around. In the second the right-to-left mark U+200F goes and
    // the Hebrew letters stay. In the third nothing but blanks is left of the title, so the prompt
    // is used, with its line break turned into a space.
    const Row rows[] = {
        {"Weekly \u202Etroper\u202C notes", "Summarise the news", "Weekly troper notes"},
        {"\u05D3\u05D5\u05D7 \u200F\u05E9\u05D1\u05D5\u05E2\u05D9", "Summarise the news",
         "\u05D3\u05D5\u05D7 \u05E9\u05D1\u05D5\u05E2\u05D9"},
        {" \u200F ", "Summarise the news\nand the weather", "Summarise the news and the weather"},
    };
    for (const auto& row : rows) {
        const auto a = chat(row.title, row.request);
        // A new spy in each round sees that round's signal alone.
        QSignalSpy spy(&schedules, &TessalSchedulesModel::scheduledTaskEditorRequested);
        schedules.scheduleChat(text(a.id));
        const auto editor = requested(spy);
        ASSERT_TRUE(editor) << row.filled;
        EXPECT_EQ(editor->title().toStdString(), row.filled);
        // Reading the title is not enough: the save shows that the task's own rules accept what
        // was filled in.
        EXPECT_TRUE(editor->save()) << editor->error().toStdString();
    }
    EXPECT_EQ(tasks.tasks().size(), 3u);
}

TEST_F(SchedulesModel, ABusyOrUnknownChatIsNotScheduled) {
    const auto a = chat("A", "Do it");
    auto queued = chat("Queued", "Later");
    // Has to change the entry in the list, which is the last one added. The local copy keeps no
    // queued messages and is used just for its id.
    host.chatList.items().back().queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    // A chat without messages has no request that could become a prompt.
    const auto empty = [&] {
        Conversation none;
        none.id = Uuid::random();
        none.title = "Empty";
        host.chatList.items().push_back(none);
        return none;
    }();
    QSignalSpy spy(&schedules, &TessalSchedulesModel::scheduledTaskEditorRequested);
    EXPECT_FALSE(schedules.canScheduleChat(queued.id));
    EXPECT_FALSE(schedules.canScheduleChat(empty.id));
    EXPECT_FALSE(schedules.canScheduleChat(Uuid::random()));
    // Text that is no id has to be ignored quietly. The count of signals further down covers this
    // call and the one made while the workspace loads.
    schedules.scheduleChat(QStringLiteral("not an id"));
    host.active.insert(a.id);
    EXPECT_FALSE(schedules.canScheduleChat(a.id));
    host.active.clear();
    workspace.setLoadingWorkspace(true);
    EXPECT_FALSE(schedules.canScheduleChat(a.id));
    schedules.scheduleChat(text(a.id));
    workspace.setLoadingWorkspace(false);
    {
        // Declared before the two objects that reach it through a pointer, so it is destroyed
        // after them.
        TessalQuitState quitting;
        quitting.beginQuit();
        TessalChatActionsState quittingActions{host, actionsCollaborators(&quitting)};
        TessalSchedulesModel whileQuitting(
            host, {executor, &host.chatList, &tasks, &runs, &quittingActions, &navigation, &sidebar, &composer,
                   &attachments, &workspace, &modelSelection, &downloads, &voice});
        // The host and the chat are the same as before. The quitting state, reached through the
        // actions, is what refuses.
        EXPECT_FALSE(whileQuitting.canScheduleChat(a.id));
    }
    // Every condition has been undone and the chat can be scheduled again, so each refusal above
    // came from its own condition and not from something left behind.
    EXPECT_TRUE(schedules.canScheduleChat(a.id));
    EXPECT_EQ(spy.count(), 0);

    // Tasks that could not be read take no new one.
    TessalScheduledTasksModel unreadable;
    // Differs from the fixture's schedules in the tasks model alone, which was built without a
    // store.
    TessalSchedulesModel refusing(host, {executor, &host.chatList, &unreadable, &runs, &actions, &navigation, &sidebar,
                                         &composer, &attachments, &workspace, &modelSelection, &downloads, &voice});
    EXPECT_FALSE(refusing.canScheduleChat(a.id));
}

TEST_F(SchedulesModel, AResultOpensItsChatInTheWorkspace) {
    const auto a = chat("A", "Do it");
    navigation.setShowScheduledTasks(true);
    navigation.setDestination(TessalAppDestination::settings);
    // An id without a chat still closes the list of tasks, but neither the destination nor the
    // selection changes.
    schedules.openScheduledResult(text(Uuid::random()));
    EXPECT_FALSE(navigation.showScheduledTasks());
    EXPECT_EQ(navigation.destination(), TessalAppDestination::settings);
    EXPECT_FALSE(host.chatList.selectedID());
    // With a known chat both steps happen: the app goes to the workspace and the host selects the
    // chat there.
    schedules.openScheduledResult(text(a.id));
    EXPECT_EQ(navigation.destination(), TessalAppDestination::workspace);
    EXPECT_EQ(host.chatList.selectedID(), a.id);
}

}  // namespace
}  // namespace tessal::test
