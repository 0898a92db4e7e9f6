/*
 * Tests the sidebar model with real state objects, a small host in place of the application and an
 * executor that runs only when told to. A change is applied to the sidebar state at once, its save
 * goes to the store writer, and the outcome comes back as work on the executor, where a failure
 * may take the change back. Tests add their chats to the host first, then load the organisation,
 * and call settle() before judging the file or an error. History saves fail through a switch in
 * the host, sidebar saves through a blocked folder.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "Platform/StoreWrites.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Sidebar/TessalSidebarModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarOrganizationStore.h"
#include "support/HeldStoreWrites.h"
#include "support/TestSupport.h"

// The sidebar model over its collaborators alone: a stand-in of the application with a
// few chats whose history saves may fail, and a sidebar file that can be made unwritable.

namespace tessal::test {
namespace {

// Plays the application's part with switches and counters. The flags decide what the model is
// told, and the counters show what it asked for in return.
class SidebarHost : public TessalSidebarHost {
public:
    SidebarHost() {
        list.setSaves({[](const Uuid&) {}, [] {},
                       [this] {
                           // An attempt is counted before its result is given, so failed saves are
                           // in the number too.
                           ++saves;
                           return savesSucceed;
                       }});
        QObject::connect(&list, &TessalChatList::changed, [this] { ++changes; });
    }
    // The pointer leads into the chat list itself, so it shows later edits, but adding a chat may
    // move the list and leave it dangling. An unknown id gives null.
    Conversation* conversation(const Uuid& id) {
        for (auto& chat : conversations)
            if (chat.id == id) return &chat;
        return nullptr;
    }
    bool historyIsWritable() const override { return writable; }
    bool isSideChatAnswering(const Uuid& id) const override { return answering.contains(id); }
    void startNewChat() override { ++newChats; }
    void clearWorkspace() override { ++cleared; }
    void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) override {
        setups.push_back(folders);
    }

    // The chats and the selection; a save counts and may fail, a change of the list counts.
    TessalChatList list;
    // A reference to the list's own vector, so it has to be declared after the list. Adding a chat
    // through it bypasses the list's signal and does not raise the count of changes.
    std::vector<Conversation>& conversations = list.items();
    std::set<Uuid> answering;
    bool writable = true;
    bool savesSucceed = true;
    int saves = 0;
    int changes = 0;
    int newChats = 0;
    int cleared = 0;
    std::vector<std::vector<std::filesystem::path>> setups;
};

class SidebarOrganisationModel : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Stores the chat in the host and returns a copy. After a rename the copy keeps its old title,
    // so tests look the chat up in the host again.
    Conversation chat(const std::string& title, std::optional<std::string> project, int age = 0) {
        static const Date base = Date::now();
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.projectPath = project;
        conversation.workspacePath = project;
        conversation.updatedAt = base.addingSeconds(-age);
        host.conversations.push_back(std::move(conversation));
        return host.conversations.back();
    }
    // Reads the file anew at each call, so the result is what is on disk now and not what the
    // model shows. It is empty when there is no file.
    std::optional<SidebarOrganization> saved() const { return SidebarOrganizationStore(file()).load(); }
    // The writes handed to the store writer have ended and their answers are in.
    void settle() {
        // The order matters: finished writes leave their answers on the executor, so running it
        // first would miss the answers of writes still under way.
        store_writes::waitForPending();
        executor->runUntilIdle();
    }
    std::filesystem::path file() const { return folder / "store" / "sidebar.json"; }
    // The sidebar's folder becomes a plain file, so no save can replace sidebar.json.
    void blockSaves() {
        // This also deletes a sidebar.json saved earlier. A test lifts the block by removing the
        // plain file, after which the next save can create the folder again.
        std::filesystem::remove_all(folder / "store");
        std::ofstream(folder / "store") << "not a folder";
    }

    // Members are built from top to bottom and destroyed in reverse. The folder comes first
    // because others take paths inside it, and the sidebar last because it holds pointers to the
    // members above.
    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalWorkspaceState workspace{UserDefaults::inMemory()};
    TessalStatusLines statusLines;
    TessalSidebarState state{folder / "store" / "sidebar.json"};
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalAgentToolsModel computerWork;
    TessalScheduledTasksModel tasks{TessalScheduledTaskStore(folder / "scheduled-tasks.json"),
                                    std::make_shared<ManualClock>(Date::now())};
    TessalQuitState quitState;
    SidebarHost host;
    TessalSidebarModel sidebar{
        host,
        {executor, &state, &workspace, &statusLines, run, &computerWork, &tasks, nullptr, &host.list, &quitState}};
};

// A change is shown at once and written by the store writer, never on the main thread:
// while the writer is held the file is as it was.
TEST_F(SidebarOrganisationModel, AChangeIsPublishedAtOnceAndSavedByTheWriter) {
    const auto a = chat("A", "/work/app");
    std::optional<Uuid> work;
    QSignalSpy published(&state, &TessalSidebarState::changed);
    {
        // Holds writes back until the end of this block. settle() is called after the block, since
        // it waits for the very writes that are held here.
        HeldStoreWrites held;
        sidebar.loadSidebarOrganization();
        EXPECT_TRUE(state.sidebarOrganization().contains(SidebarItem::conversation(a.id)));
        work = sidebar.createSidebarFolder("Work", std::nullopt);
        ASSERT_TRUE(work);
        ASSERT_TRUE(sidebar.moveSidebarItem(SidebarItem::conversation(a.id), work));
        // Three signals for three steps: the load, the new folder and the move. The count is still
        // 3 after the writes are done, so a successful save publishes nothing more.
        EXPECT_EQ(published.count(), 3);
        EXPECT_EQ(state.sidebarOrganization().folderID(SidebarItem::conversation(a.id)), work);
        EXPECT_FALSE(saved()) << "nothing written while the writer is held";
    }
    settle();
    ASSERT_TRUE(saved()) << "the migrated sidebar and both changes are written";
    EXPECT_TRUE(saved()->contains(SidebarItem::project("/work/app")));
    EXPECT_TRUE(*saved() == state.sidebarOrganization());
    EXPECT_EQ(published.count(), 3);

    // A change that changes nothing writes nothing, and still counts as applied.
    std::filesystem::remove(file());
    // The file was removed just before, so a write of any kind would bring it back. Its absence
    // after settle() proves that an unchanged organisation is not saved.
    EXPECT_TRUE(sidebar.changeSidebar([](SidebarOrganization&) {}));
    settle();
    EXPECT_FALSE(saved());
}

TEST_F(SidebarOrganisationModel, AFailedChangeChangesNothingAndSaysSoOnce) {
    chat("A", "/work/app");
    sidebar.loadSidebarOrganization();
    settle();
    // A copy, not a reference, because the state it is compared with goes on changing.
    const auto before = state.sidebarOrganization();
    QSignalSpy published(&state, &TessalSidebarState::changed);

    // An empty name breaks the rule of 1 to 80 characters. The refusal comes from the change
    // itself, so nothing is shown and nothing is sent to the writer.
    EXPECT_FALSE(sidebar.changeSidebar([](SidebarOrganization& o) { o.renameProject("/work/app", ""); }));
    ASSERT_TRUE(statusLines.error());
    EXPECT_EQ(statusLines.error()->message,
              "Use a project name between 1 and 80 characters without line breaks or control characters.");
    EXPECT_FALSE(sidebar.createSidebarFolder("", std::nullopt)) << "an invalid folder name";
    EXPECT_EQ(published.count(), 0);

    // A save that fails takes its change back once its answer is in.
    blockSaves();
    // True here means that the change was applied, not that it was saved. The failure is known
    // only once settle() has run the answer.
    EXPECT_TRUE(sidebar.createSidebarFolder("Work", std::nullopt)) << "shown at once";
    settle();
    EXPECT_TRUE(state.sidebarOrganization() == before);
    EXPECT_EQ(published.count(), 2) << "shown, then taken back";
    ASSERT_TRUE(statusLines.error());
    EXPECT_FALSE(statusLines.error()->message.empty());
    EXPECT_FALSE(std::filesystem::is_directory(folder / "store")) << "nothing written in its place";

    // The next change that is saved takes its own failure out of the error line.
    std::filesystem::remove(folder / "store");
    EXPECT_TRUE(sidebar.createSidebarFolder("Work", std::nullopt));
    settle();
    EXPECT_FALSE(statusLines.error());
    // The two signals from the failed change plus one for this folder make 3. Clearing the error
    // goes through the status lines and does not publish the sidebar.
    EXPECT_EQ(published.count(), 3);
    EXPECT_TRUE(*saved() == state.sidebarOrganization());

    // Another feature's error stays.
    statusLines.setErrorMessage(std::string("Elsewhere"));
    // This change is saved as well, but the error on screen did not come from the sidebar, so a
    // success here must not remove it.
    EXPECT_TRUE(sidebar.renameSidebarFolder(state.sidebarOrganization().folders().front().id, "Home"));
    settle();
    ASSERT_TRUE(statusLines.error());
    EXPECT_EQ(statusLines.error()->message, "Elsewhere");
}

// A failed save whose answer comes after a later change does not take anything back: the
// later write holds both changes and decides.
TEST_F(SidebarOrganisationModel, AFailedSaveLeavesALaterChangeToDecide) {
    sidebar.loadSidebarOrganization();
    settle();
    blockSaves();
    const auto first = sidebar.createSidebarFolder("First", std::nullopt);
    ASSERT_TRUE(first);
    store_writes::waitForPending();  // the first write failed; its answer waits on the main thread
    std::filesystem::remove(folder / "store");
    // At this moment the first write has failed, but its answer has not been run. The second
    // change is made on top of the first, so its write carries both folders.
    const auto second = sidebar.createSidebarFolder("Second", std::nullopt);
    ASSERT_TRUE(second);
    settle();
    std::set<Uuid> shown;
    for (const auto& kept : state.sidebarOrganization().folders()) shown.insert(kept.id);
    // Compared as sets, because the point is that both folders survive, not the order they are
    // listed in.
    EXPECT_EQ(shown, (std::set<Uuid>{*first, *second}));
    ASSERT_TRUE(saved());
    EXPECT_TRUE(*saved() == state.sidebarOrganization());
    EXPECT_FALSE(statusLines.error()) << "the write that holds both took the failure back";
}

// A sidebar failure on screen reads in the new language after a switch, and the next
// saved change still takes it out of the error line.
TEST_F(SidebarOrganisationModel, AFailureFollowsASwitchOfLanguageAndIsStillTakenBack) {
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    UserDefaults::setStandard(defaults);
    sidebar.loadSidebarOrganization();
    const std::string english = "Use a chat name between 1 and 120 characters without line breaks.";
    // The name itself is valid; the chat is unknown. That is enough for a refusal, and it puts a
    // sentence on screen whose translation can be followed.
    EXPECT_FALSE(sidebar.renameConversation(Uuid::random(), "Name"));
    EXPECT_EQ(statusLines.errorMessage().toStdString(), english);

    QSignalSpy told(&statusLines, &TessalStatusLines::errorChanged);
    defaults->setString("TessalLanguage", "tr");
    // Storing the language changes nothing on screen by itself. The announcement makes the
    // standing error be worded again, though no new failure has happened.
    TessalLanguageChanges::instance().announce();
    // The English sentence is passed along with the key, and the next check makes sure that a
    // different text came back, so the comparison after it cannot pass with English on both sides.
    const std::string turkish = TessalAppText::string("generalInvalidChatName", english);
    EXPECT_NE(turkish, english);
    EXPECT_EQ(statusLines.errorMessage().toStdString(), turkish);
    EXPECT_GE(told.count(), 1);

    EXPECT_TRUE(sidebar.createSidebarFolder("Work", std::nullopt));
    settle();
    EXPECT_FALSE(statusLines.error());
    // The standard settings are shared by the whole process, so they are given back before the
    // next test.
    UserDefaults::setStandard(nullptr);
}

TEST_F(SidebarOrganisationModel, ARenameIsKeptOnlyWhenTheHistoryIsSaved) {
    const auto a = chat("A", std::nullopt);
    const auto id = a.id;
    sidebar.loadSidebarOrganization();
    // A name of only a space and a line break has nothing left once trimmed. Like the unknown chat
    // below, it is turned away before the history is saved, so the count stays at 0.
    EXPECT_FALSE(sidebar.renameConversation(id, " \n"));
    EXPECT_FALSE(sidebar.renameConversation(Uuid::random(), "Name"));
    EXPECT_EQ(host.saves, 0);

    host.savesSucceed = false;
    EXPECT_FALSE(sidebar.renameConversation(id, "Notes"));
    EXPECT_EQ(host.conversation(id)->title, "A");
    // The title changed to "Notes" and back to "A", and each step was announced, so views never
    // keep a title that was not saved.
    EXPECT_EQ(host.changes, 2) << "shown, then taken back";

    host.writable = false;
    EXPECT_FALSE(sidebar.renameConversation(id, "Notes"));
    // The one save is the failed attempt from before. With a history that is not writable, the
    // model stops before it tries.
    EXPECT_EQ(host.saves, 1) << "no save while the history needs recovery";

    host.writable = true;
    host.savesSucceed = true;
    // The spaces around the name are cut off before it is stored: "  Notes " becomes "Notes".
    EXPECT_TRUE(sidebar.renameConversation(id, "  Notes "));
    EXPECT_EQ(host.conversation(id)->title, "Notes");
}

// Ages of 30, 10 and 20 seconds put the archive in the order B, C, A, which differs from the order
// the chats were made in.
TEST_F(SidebarOrganisationModel, TheArchiveListsNewestFirstAndRestoresIntoItsExpandedProject) {
    const auto a = chat("A", "/work/app", 30);
    const auto b = chat("B", std::nullopt, 10);
    const auto c = chat("C", "/work/app", 20);
    sidebar.loadSidebarOrganization();
    ASSERT_TRUE(sidebar.changeSidebar([&](SidebarOrganization& o) {
        o.archiveConversations({a.id, b.id, c.id});
        // The project is folded so that the restore below has something to open. Without this step
        // the check for an expanded project could pass by itself.
        o.setProjectExpanded("/work/app", false);
    }));
    std::vector<std::string> titles;
    for (const auto* archived : sidebar.archivedSidebarConversations()) titles.push_back(archived->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"B", "C", "A"}));
    // Archived chats leave both the project's listing and the top level, so for now the archive
    // alone shows them.
    EXPECT_TRUE(sidebar.sidebarProjectChats("/work/app").empty());
    EXPECT_TRUE(sidebar.sidebarChats(std::nullopt).empty());

    EXPECT_FALSE(sidebar.restoreSidebarConversation(Uuid::random()));
    ASSERT_TRUE(sidebar.restoreSidebarConversation(c.id));
    EXPECT_EQ(sidebar.archivedSidebarConversations().size(), 2u);
    ASSERT_EQ(sidebar.sidebarProjectChats("/work/app").size(), 1u);
    EXPECT_EQ(sidebar.sidebarProjectChats("/work/app").front()->title, "C");
    // Restoring C also unfolds its project, so the chat that has come back can be seen at once.
    EXPECT_TRUE(state.sidebarOrganization().isProjectExpanded("/work/app"));
    settle();
    EXPECT_TRUE(*saved() == state.sidebarOrganization());
}

TEST_F(SidebarOrganisationModel, AProjectWithRunningWorkIsNeitherRemovedNorArchived) {
    const auto a = chat("A", "/work/app");
    chat("B", "/work/app");
    sidebar.loadSidebarOrganization();
    // A is both selected and answering. The selection plays its part later, when archiving the
    // project takes away the chat that is open.
    host.list.setSelectedID(a.id);
    host.answering.insert(a.id);
    EXPECT_TRUE(sidebar.isSidebarConversationActive(a.id));
    EXPECT_EQ(sidebar.sidebarProjectActiveChatCount("/work/app"), 1);
    EXPECT_FALSE(sidebar.removeSidebarProject("/work/app"));
    EXPECT_FALSE(sidebar.archiveSidebarProject("/work/app"));
    ASSERT_TRUE(statusLines.error());
    EXPECT_EQ(statusLines.error()->message, "Wait for this project’s running work to finish first.");
    EXPECT_TRUE(state.sidebarOrganization().contains(SidebarItem::project("/work/app")));

    host.answering.clear();
    // A quit is for good: the quitting sidebar is one of its own over the same state.
    TessalQuitState quitting;
    quitting.beginQuit();
    // Shares the host, the state and the other collaborators with the first sidebar and differs
    // only in its quit state. The refusal below therefore comes from the quit, as no chat is
    // answering any more.
    TessalSidebarModel quittingSidebar{
        host, {executor, &state, &workspace, &statusLines, run, &computerWork, &tasks, nullptr, &host.list, &quitting}};
    EXPECT_FALSE(quittingSidebar.canRemoveSidebarProject("/work/app")) << "nothing is removed while quitting";
    ASSERT_TRUE(sidebar.archiveSidebarProject("/work/app"));
    EXPECT_EQ(host.newChats, 1) << "the selected chat was archived";
    EXPECT_EQ(sidebar.archivedSidebarConversations().size(), 2u);
    EXPECT_FALSE(sidebar.canArchiveSidebarProject("/work/app")) << "nothing left to archive";

    // Makes the project the active one. Its removal then has to clear the workspace and open
    // another new chat, which raises the count from 1 to 2.
    workspace.setSelectedProjectPath("/work/app");
    ASSERT_TRUE(sidebar.removeSidebarProject("/work/app"));
    EXPECT_EQ(host.newChats, 2);
    EXPECT_EQ(host.cleared, 1) << "the active project closes";
    settle();
    EXPECT_FALSE(saved()->contains(SidebarItem::project("/work/app")));
}

}  // namespace
}  // namespace tessal::test
