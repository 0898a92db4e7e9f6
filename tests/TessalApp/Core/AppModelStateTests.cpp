/*
 * Builds the application model over a temporary folder and checks how a change in one part shows
 * in the others: selection, errors, composer mode, foreground and scheduled runs, chat rows and
 * balances. The fixture's tests construct a TracedAppModel from the same shared members, change an
 * input, then read the derived value or count signals. Work posted to the executor waits until a
 * test drains it, so tests that depend on such work do that before they look. Tests that need
 * saved chats write conversations.json before the model is built, so that the model finds them.
 * The mode names and storage paths are tested without a model.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <array>
#include <fstream>
#include <map>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Basics/TessalForegroundRunState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// GoogleTest makes a new fixture for each test, so folder, trace, executor and sleeper start
// fresh. The model is a local of the test body and is therefore destroyed before these members,
// while its storage folder still exists.
class AppModelState : public ::testing::Test {
protected:
    // Runs before the test body, so the Qt application is there before a model and its QObjects
    // are built.
    void SetUp() override { ensureQtApplication(); }
    TemporaryDirectory folder;
    // Shared with the model, which appends the names of service steps to it, such as
    // "voice.end(cancel)"; the tests count those names.
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();

    // The second row of `messages`, `chat`'s working reply, is told when a run takes it and
    // when the run ends, and says so.
    void expectTheReplysRowFollowsItsRun(TessalConversationMessagesModel& messages, TracedAppModel& model,
                                         const Conversation& chat) {
        // Asks the messages model anew on each call, so it gives the present value. Row 1 must
        // exist: an invalid index yields an empty QVariant, which reads as false, and that is why
        // the callers assert two rows first.
        const auto live = [&messages] {
            return messages.index(1).data(TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool();
        };
        EXPECT_FALSE(live()) << "no run writes it";
        // Declared before the listener so that it outlives it: destroying `listening` on return
        // breaks the connection, and the lambda can never write to a counter that is gone.
        int told = 0;
        QObject listening;
        QObject::connect(
            &messages, &QAbstractItemModel::dataChanged, &listening,
            [&](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                // Counts only an announcement that starts at the reply's row and names the role.
                // One starting at row 0, or one with an empty role list (Qt's way to say that
                // everything may have changed), does not count.
                if (first.row() == 1 && roles.contains(TessalConversationMessagesModel::IsResponseActivityLiveRole))
                    ++told;
            });
        // The identity carries the chat's id and the id of its last message, which ties the run to
        // the row under test. Its generationID is what ends the same run below.
        const TessalResponseIdentity response{Uuid::random(), chat.id, chat.messages.back().id};
        model.foregroundRun()->begin(response, std::nullopt);
        executor->runUntilIdle();
        EXPECT_TRUE(live());
        // At least one announcement is required, not exactly one, so a row told twice for the same
        // start passes as well.
        EXPECT_GE(told, 1) << "the run took the reply";
        // Taken after the start has been drained, so announcements made for the start cannot pass
        // for the one due at the end.
        const int afterBegin = told;
        model.foregroundRun()->complete(response.generationID);
        executor->runUntilIdle();
        EXPECT_FALSE(live());
        EXPECT_GT(told, afterBegin) << "the run ended";
    }
};

TEST_F(AppModelState, AnEmptyStorageRootGivesAnEmptyHistoryAndWritesNothing) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    EXPECT_TRUE(model.chatList()->chats().empty());
    EXPECT_FALSE(model.workspaceError());
    // A missing history file counts as an empty history and not as a failed read: no error is
    // shown and saving stays allowed.
    EXPECT_TRUE(model.historyIsWritable());
    EXPECT_FALSE(std::filesystem::exists(folder / "conversations.json"));
    // The feed is told of the restored chats once; nothing is saved.
    EXPECT_EQ(std::count(trace->begin(), trace->end(), "notifications.commitResponses"), 1);
}

TEST_F(AppModelState, SelectingAnotherChatClearsTheActivitySelection) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    const auto a = Uuid::random();
    // Makes a selection with new random ids on each call; the test needs a second one after the
    // first has been cleared.
    auto selection = [] { return TessalTrackingSelection{Uuid::random(), Uuid::random(), Uuid::random(), {}, {}}; };
    model.setSelectedChatID(a);
    model.navigation()->setTrackingSelection(selection());
    model.setSelectedChatID(a);
    EXPECT_TRUE(model.navigation()->hasTrackingSelection()) << "the same chat again keeps it";
    model.setSelectedChatID(Uuid::random());
    EXPECT_FALSE(model.navigation()->hasTrackingSelection());
    // Set again because the step before cleared it; otherwise the check after deselecting would
    // hold without anything having been cleared.
    model.navigation()->setTrackingSelection(selection());
    model.setSelectedChatID(std::nullopt);
    EXPECT_FALSE(model.navigation()->hasTrackingSelection());
}

TEST_F(AppModelState, ErrorMessageSetsAPlainErrorAndClearsIt) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    model.setErrorMessage("Something failed.");
    // Asserted and not merely expected, since the next lines dereference the optional.
    ASSERT_TRUE(model.workspaceError());
    EXPECT_EQ(model.workspaceError()->message, "Something failed.");
    EXPECT_FALSE(model.workspaceError()->showsLocalContextBudgetHelp);
    model.setErrorMessage(std::nullopt);
    EXPECT_FALSE(model.workspaceError());
}

// No coarse tick is left: a change that leaves a derived value as it was announces it not.
TEST_F(AppModelState, NoCoarseTickIsLeftAndUnchangedValuesAreNotAnnounced) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    // Looked up by name at run time, where -1 means that there is no such signal. Naming an absent
    // signal in code would not compile.
    EXPECT_EQ(model.metaObject()->indexOfSignal("revisionChanged()"), -1);
    // Keyed by property name so that a failure in the last loop says which property was announced.
    std::map<std::string, std::unique_ptr<QSignalSpy>> changes;
    // The casts give the list one element type, which a range-for over a braced list needs.
    for (QObject* owner :
         {static_cast<QObject*>(model.conversations()), static_cast<QObject*>(model.activity()->requests()),
          static_cast<QObject*>(model.workspace()->panel())}) {
        const QMetaObject& meta = *owner->metaObject();
        // Starting at propertyOffset leaves out inherited properties such as objectName. Each
        // property is read before its spy is made, so a value worked out on first read is settled
        // before counting begins.
        for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
            (void)meta.property(index).read(owner);
            changes[meta.property(index).name()] =
                std::make_unique<QSignalSpy>(owner, meta.property(index).notifySignal());
        }
    }
    // The run's state is not among the owners above, so its signal gets a spy by hand.
    changes["generating"] =
        std::make_unique<QSignalSpy>(model.sending()->run(), &TessalForegroundRunState::generatingChanged);
    model.navigation()->setShowSetup(true);
    model.workspace()->state()->setSearchText("x");
    // Emitted with no download behind it: whatever listens may work out its value again, but must
    // find it unchanged and stay silent.
    emit model.models()->downloads()->activeChanged();
    for (const auto& [name, spy] : changes) EXPECT_EQ(spy->count(), 0) << name;
}

// The gates the inspector and the MCP connections show follow the composer's mode and
// the run as they change.
TEST_F(AppModelState, TheInspectorsAndTheConnectionsGatesFollowTheModeAndTheRun) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    // Work mode opens both gates. The two assertions confirm this, so that the closings below are
    // real changes.
    model.composer()->setMode(ComposerMode::agent);
    ASSERT_TRUE(model.workspace()->inspector()->projectToolsEnabled());
    ASSERT_TRUE(model.integrations()->mcpConnections()->canManage());
    // Made after the set-up, so the counts cover only the two changes that follow. The executor is
    // not drained in this test: both signals must have arrived by the time the changing call
    // returns.
    QSignalSpy tools(model.workspace()->inspector(), &TessalWorkspaceInspectorState::projectToolsEnabledChanged);
    QSignalSpy manage(model.integrations()->mcpConnections(), &MCPConnectionsModel::canManageChanged);
    model.composer()->setMode(ComposerMode::chat);
    EXPECT_FALSE(model.workspace()->inspector()->projectToolsEnabled());
    EXPECT_EQ(tools.count(), 1);
    // The mode change closed the project tools; it takes a run to close the managing of
    // connections. The ids are random, so the run needs no chat in the list.
    model.foregroundRun()->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
    EXPECT_FALSE(model.integrations()->mcpConnections()->canManage());
    EXPECT_EQ(manage.count(), 1);
}

// The window's gates follow the run as it changes.
TEST_F(AppModelState, TheWindowsGatesFollowTheRun) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    // This is the state the window reads; the run itself is started through foregroundRun(), and
    // the test checks that the one follows the other.
    auto* run = model.sending()->run();
    ASSERT_FALSE(run->generating());
    QSignalSpy generating(run, &TessalForegroundRunState::generatingChanged);
    const TessalResponseIdentity identity{Uuid::random(), Uuid::random(), Uuid::random()};
    model.foregroundRun()->begin(identity, std::nullopt);
    EXPECT_TRUE(run->generating());
    EXPECT_EQ(generating.count(), 1);
    // The run is already going, so this call leaves `generating` true; the count stays at 1
    // because only a change of the value is announced.
    model.foregroundRun()->beginDevelopment(identity);
    EXPECT_EQ(generating.count(), 1) << "another change of the run leaves it alone";
}

TEST_F(AppModelState, AnUnwritableHistoryReportsTheSaveFailure) {
    // A file where the history's folder should be: opening and saving both fail.
    { std::ofstream(folder / "blocker") << "x"; }
    TracedAppModel model(folder / "blocker", trace, executor, sleeper);
    // The failed opening does not close the history to writing, so the save below is attempted and
    // can report its own failure.
    EXPECT_TRUE(model.historyIsWritable());
    // Drops any error left by the opening, so the one examined below can only come from the save.
    model.setErrorMessage(std::nullopt);
    // True says only that the write was started. Its failure comes back later, which is why the
    // error is read after the wait.
    EXPECT_TRUE(model.saveHistory()) << "started on a worker";
    waitForHistoryWrites(model, *executor);
    ASSERT_TRUE(model.workspaceError());
    // Finding the prefix at position 0 is a starts-with test; the text after it is the cause and
    // is left open.
    EXPECT_EQ(model.workspaceError()->message.rfind("Conversation could not be saved: ", 0), 0u);
}

TEST(ComposerModes, RawValuesAreExact) {
    EXPECT_EQ(composerModeFromRaw("Agent"), ComposerMode::agent);
    EXPECT_EQ(composerModeFromRaw("Plan"), ComposerMode::plan);
    EXPECT_EQ(composerModeFromRaw("Chat"), ComposerMode::chat);
    // The match is exact: case counts, nothing is trimmed ("Chat " with its space fails), and text
    // that matches no mode gives no value instead of a default.
    for (const char* text : {"agent", "", "CHAT", "Chat "}) EXPECT_EQ(composerModeFromRaw(text), std::nullopt) << text;
}

TEST(AppStoragePaths, FollowTheDataHomeOnlyWhenItIsAbsolute) {
    TemporaryDirectory home;
    // Canonical because the temporary directory may itself lie behind a symbolic link, and the
    // resolved paths have their links followed.
    const auto fallback = std::filesystem::canonical(home.path()) / ".local" / "share" / "TessalAI";
    struct Case {
        std::optional<std::string> dataHome;
        std::filesystem::path expected;
    };
    // An absolute data home is used even though its "data" folder does not exist yet. A relative,
    // empty or unset one falls back to .local/share under the home.
    const std::vector<Case> cases = {
        {(home / "data").string(), std::filesystem::canonical(home.path()) / "data" / "TessalAI"},
        {std::string("relative/data"), fallback},
        {std::string(""), fallback},
        {std::nullopt, fallback},
    };
    for (const auto& c : cases) {
        const auto paths = TessalAppStoragePaths::resolve(c.dataHome, home.path());
        EXPECT_EQ(paths.directory, c.expected) << c.dataHome.value_or("(unset)");
    }
    // Checked after all four cases, three of which resolve to this very path, so a resolve that
    // made its folder would show here.
    EXPECT_FALSE(std::filesystem::exists(fallback)) << "resolving creates nothing";
}

TEST(AppStoragePaths, ResolveALinkedHome) {
    TemporaryDirectory folder;
    std::filesystem::create_directories(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    // The home is given by its link, yet the result must lie under "real": the same storage is
    // then found by either name.
    const auto paths = TessalAppStoragePaths::resolve(std::nullopt, folder / "link");
    EXPECT_EQ(paths.directory, std::filesystem::canonical(folder / "real") / ".local" / "share" / "TessalAI");
    EXPECT_EQ(paths.historyFile().filename(), "conversations.json");
    EXPECT_EQ(paths.sidebarFile().parent_path(), paths.directory);
}

// Each feature a scheduled run holds back follows the run's one announced value itself:
// nothing else changes here, so only that value can reach them.
TEST_F(AppModelState, WhatAScheduledRunHoldsBackFollowsWhetherItRuns) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    auto* running = model.schedules()->runs()->runningState();
    auto* attachments = model.attachments()->state();
    auto* feed = model.notifications()->feed();
    // Brings the attach gates up to date first. The assertions then show both gates open, so that
    // the run has something to close.
    model.attachments()->refreshGates();
    ASSERT_TRUE(attachments->canAttachFolders());
    ASSERT_FALSE(model.models()->changesGate()->isBlocked());
    QSignalSpy work(model.sidebar(), &TessalSidebarModel::workChanged);
    QSignalSpy gates(model.conversations(), &TessalConversationsModel::gateInputChanged);
    QSignalSpy menu(model.conversations()->actions(), &TessalChatActionsState::menuChanged);
    QSignalSpy runs(model.schedules()->runs(), &TessalScheduledRuns::isRunningScheduledTaskChanged);
    // Both directions are tested, as a listener could catch the start of a run and miss its end.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "a run starts" : "the run ends");
        // The spies keep adding up over both passes, so each pass compares with its own starting
        // counts.
        const auto before = std::array{work.size(), gates.size(), menu.size(), runs.size()};
        // A rebuild leaves the feed up to date; if it is dirty afterwards, the change of the run
        // made it so.
        feed->rebuild();
        ASSERT_FALSE(feed->isDirty());
        running->setRunning(on);
        // Delivers what was posted to this thread's event queue. Without it, an announcement put
        // off to the next turn of the event loop would not have arrived when the checks run.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(model.models()->changesGate()->isBlocked(), on) << "whether the model may change";
        EXPECT_EQ(attachments->canAttachFolders(), !on) << "the attach gates";
        EXPECT_GT(work.size(), before[0]) << "the sidebar's work";
        EXPECT_GT(gates.size(), before[1]) << "the chats' gates";
        EXPECT_GT(menu.size(), before[2]) << "the chat menu";
        EXPECT_GT(runs.size(), before[3]) << "the runs' own property";
        EXPECT_TRUE(feed->isDirty()) << "the notification feed";
    }
}

// The composer's mode rule is the chats': a chat begun in Chat stays in Chat, and voice
// ends with every change of mode that stands (and only then).
TEST_F(AppModelState, TheComposersModeFollowsTheSelectedChatAndAChangeEndsVoice) {
    Conversation begun;
    begun.id = Uuid::random();
    begun.title = "Begun in Chat";
    begun.mode = "Chat";
    begun.updatedAt = Date::now();
    begun.messages = {ChatMessage::make("user", "Hello")};
    // Saved before the model is built, so the chat comes back as a stored one that already has a
    // message and whose mode is therefore settled.
    TessalConversationHistoryStore{folder / "conversations.json"}.save({begun});
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    const auto ends = [&] { return std::count(trace->begin(), trace->end(), "voice.end(cancel)"); };
    model.conversations()->selectChat(begun.id);
    executor->runUntilIdle();
    ASSERT_EQ(model.selectedConversationID(), begun.id);
    model.composer()->setMode(ComposerMode::chat);
    // Counted after the mode is known to be Chat, so whatever selecting the chat and setting the
    // mode added is left out.
    const auto before = ends();
    EXPECT_FALSE(model.composer()->setMode(ComposerMode::agent));
    EXPECT_EQ(model.composer()->mode(), ComposerMode::chat) << "a chat begun in Chat stays in Chat";
    // The way to the refused mode and back is one change, which ends voice once.
    EXPECT_EQ(ends(), before + 1);
    EXPECT_FALSE(model.composer()->setMode(ComposerMode::plan));
    EXPECT_EQ(model.composer()->mode(), ComposerMode::chat);
    EXPECT_EQ(ends(), before + 2);
    model.composer()->setMode(ComposerMode::chat);
    EXPECT_EQ(ends(), before + 2) << "the same mode again is no change";

    model.conversations()->newConversation();
    // Counted afresh because starting a new conversation may end voice by itself. The new chat has
    // no message, so both changes of mode below are accepted.
    const auto beforeNew = ends();
    EXPECT_TRUE(model.composer()->setMode(ComposerMode::agent));
    EXPECT_EQ(ends(), beforeNew + 1) << "a change of mode ends voice";
    EXPECT_TRUE(model.composer()->setMode(ComposerMode::chat));
    EXPECT_EQ(ends(), beforeNew + 2);
}

// Whether a reply is still being written follows the run: the selected chat's row of a
// working reply is told when a run takes it and when the run ends, though the reply itself
// does not change.
TEST_F(AppModelState, TheSelectedChatsRowsFollowWhetherTheirReplyRuns) {
    const auto chats = chatsWithARunningReply({"Running"});
    TessalConversationHistoryStore{folder / "conversations.json"}.save(chats);
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    model.conversations()->selectChat(chats.front().id);
    executor->runUntilIdle();
    // A reply still being written, as a send leaves it (a restored one is ended at start).
    model.chatList()->edit(chats.front().id)->messages.back().activity = ResponseActivity(Date::now());
    // The edit above changes the stored chat in place; announcing it is a separate step that tells
    // the listeners.
    model.chatList()->announce(chats.front().id);
    auto* messages = model.conversations()->messages();
    // Guards the helper, which addresses the reply as row 1.
    ASSERT_EQ(messages->rowCount(), 2);
    expectTheReplysRowFollowsItsRun(*messages, model, chats.front());
    // Ends the work the model still has under way before the model goes out of scope.
    stopModelWork(model, *executor);
}

// A chat's own window hears, as the main window does, when a run takes its reply and when the
// run ends, though the reply itself does not change.
TEST_F(AppModelState, AChatsOwnWindowFollowsWhetherItsReplyRuns) {
    const auto chats = chatsWithARunningReply({"Running"});
    TessalConversationHistoryStore{folder / "conversations.json"}.save(chats);
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    const auto id = QString::fromStdString(chats.front().id.text());
    auto* windows = model.sideChats()->windows();
    // The window's messages come back as a more general type; the cast gives null for an object of
    // another class, which the assertion catches.
    auto* messages = qobject_cast<TessalConversationMessagesModel*>(windows->messages(id));
    ASSERT_NE(messages, nullptr);
    model.chatList()->edit(chats.front().id)->messages.back().activity = ResponseActivity(Date::now());
    model.chatList()->announce(chats.front().id);
    executor->runUntilIdle();
    ASSERT_EQ(messages->rowCount(), 2);
    expectTheReplysRowFollowsItsRun(*messages, model, chats.front());
    // Gives back the messages asked for above, so `messages` is not used past this line.
    windows->release(id);
    stopModelWork(model, *executor);
}

// A skill's Reveal shows its folder through the desktop's file manager, as the sidebar's
// own Reveal does.
TEST_F(AppModelState, ASkillsRevealShowsItsFolderOnTheDesktop) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    std::vector<std::vector<std::string>> revealed;
    // Puts a recorder in place of the desktop's file manager, so no window opens and the folder
    // need not exist.
    model.sidebar()->setSidebarPorts({[&](const std::vector<std::string>& folders) { revealed.push_back(folders); }});
    model.integrations()->skills()->reveal(QStringLiteral("/home/someone/.agents/skills/invoices"));
    // Exactly one call, with exactly one folder in its list.
    EXPECT_EQ(revealed, (std::vector<std::vector<std::string>>{{"/home/someone/.agents/skills/invoices"}}));
}

// The gates the composer's attachments and the project's approval mode show are right from
// the start, before any of their inputs changes: on a start in Chat, and on one in Work on the
// project of an earlier start.
TEST_F(AppModelState, TheAttachmentAndApprovalGatesAreRightFromTheStart) {
    std::filesystem::create_directories(folder / "project");
    for (const bool earlierProject : {false, true}) {
        SCOPED_TRACE(earlierProject ? "in Work" : "in Chat");
        // New in each round, so the project saved for the second round is the only difference
        // between the two starts.
        auto defaults = UserDefaults::inMemory();
        if (earlierProject) defaults->setString("workspacePath", (folder / "project").string());
        TracedAppModel model(folder.path(), trace, executor, sleeper, defaults);
        // The saved path alone brings Work. Nothing is drained or changed before these checks, so
        // the values must stand once the constructor returns.
        ASSERT_EQ(model.composer()->mode(), earlierProject ? ComposerMode::agent : ComposerMode::chat);
        EXPECT_TRUE(model.attachments()->state()->canAttachFolders());
        EXPECT_TRUE(model.attachments()->state()->canAttachScreenshots());
        // The expected mode is taken from the interactions and not written out here: the test asks
        // that the two agree, whichever mode is the default.
        const auto mode = TessalProjectApprovalModeSetting::toRaw(model.interactions()->projectApprovalMode());
        EXPECT_EQ(model.workspace()->inspector()->projectApprovalMode().toStdString(), mode);
        EXPECT_TRUE(model.workspace()->inspector()->canChangeProjectApprovalMode());
        EXPECT_EQ(model.workspace()->inspector()->projectToolsEnabled(), earlierProject);
    }
}

// The balances follow the list of connections: one that is added gets its balance state.
TEST_F(AppModelState, TheBalancesFollowTheConnectionList) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    ModelConnectionProfile deepSeek;
    deepSeek.id = Uuid::random();
    deepSeek.name = "DeepSeek";
    deepSeek.endpoint = "https://api.deepseek.com";
    // An id that is not in the list gives an unsupported state and not an error, both before the
    // connection is added and after it is removed.
    ASSERT_EQ(model.balances()->state(deepSeek.id).support, TessalConnectionBalanceSupport::unsupported);
    model.selection()->setConnectionProfiles({deepSeek});
    EXPECT_EQ(model.balances()->state(deepSeek.id).support, TessalConnectionBalanceSupport::deepSeek);
    // The call replaces the whole list, so an empty one removes the connection and its balance
    // state with it.
    model.selection()->setConnectionProfiles({});
    EXPECT_EQ(model.balances()->state(deepSeek.id).support, TessalConnectionBalanceSupport::unsupported);
}

}  // namespace
}  // namespace tessal::test
