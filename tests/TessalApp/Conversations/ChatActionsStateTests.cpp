/*
 * Exercises the actions behind a chat's menu, its deep link, its folders and the snapshot
 * hand-over. The state under test reads shared models such as the composer, workspace and sidebar,
 * and acts through a fake host that records calls and errors as text, so a test sets an input,
 * triggers an action and compares those lists. Refusals are checked as carefully as successes,
 * often by the absence of a recorded call. The lists grow through a test, so their expected
 * contents depend on the earlier steps.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <filesystem>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/FakeChatActionsHost.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/HostileTitles.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Wires one set of real models and the fake host together. The member order is part of the setup:
// host takes sidebar, and actions, declared last, receives pointers to the members above it, so it
// is built after them and destroyed before them.
class ChatActionsState : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Adds a chat to the host and returns a copy, so a test can go on using its id after the
    // host's list has grown or the chat has been deleted.
    Conversation chat(const std::string& title, std::optional<std::string> workspace = std::nullopt) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.workspacePath = workspace;
        conversation.updatedAt = Date::now();
        host.conversations.push_back(conversation);
        return conversation;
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
    TessalScheduledTasksModel tasks;
    TessalAppNavigationState navigation;
    FakeChatActionsHost host{sidebar};
    // Hands out the same objects every time and leaves just the quit state to the caller, so a
    // test can build a second state that differs in nothing else.
    TessalChatActionsState::Collaborators collaborators(TessalQuitState* quit) {
        return {executor,  run,          defaults,   &host.chatList, quit,   &host.statusLines, &sidebar,
                &composer, &attachments, &workspace, &computerWork,  &tasks, &navigation};
    }
    TessalChatActionsState actions{host, collaborators(&host.quit)};
};

TEST_F(ChatActionsState, AChatWithoutAvailabilityOffersNothing) {
    const auto a = chat("A");
    EXPECT_EQ(actions.chatMenu(QString::fromStdString(a.id.text())).value("title").toString(), "A");
    // Text that is no id and a well-formed id without a chat end the same way: a menu that says it
    // is not available, not a failure.
    EXPECT_FALSE(actions.chatMenu(QStringLiteral("not an id")).value("available").toBool());
    EXPECT_FALSE(actions.chatMenu(QString::fromStdString(Uuid::random().text())).value("available").toBool());
    {
        TessalQuitState quitting;
        // The second state works on the same host and the same chat, so quitting is the sole
        // reason why it offers nothing.
        quitting.beginQuit();
        TessalChatActionsState whileQuitting{host, collaborators(&quitting)};
        EXPECT_FALSE(whileQuitting.availability(a.id));
        EXPECT_FALSE(whileQuitting.toggleChatPin(a.id));
        EXPECT_FALSE(whileQuitting.markChatUnread(a.id));
        EXPECT_TRUE(whileQuitting.chatCopyText(QString::fromStdString(a.id.text()), QStringLiteral("link")).isEmpty());
    }
    // The chat is made known to the sidebar and then archived in one change. From then on it
    // counts as unavailable even to its own deep link, which reports an error.
    ASSERT_TRUE(host.changeSidebarOrganization([&a](SidebarOrganization& organization) {
        organization.registerConversation(a.id);
        organization.archiveConversations({a.id});
    }));
    EXPECT_FALSE(actions.availability(a.id));
    EXPECT_FALSE(actions.openChatDeepLink(QString::fromStdString(TessalChatDeepLink{a.id}.url())));
    EXPECT_EQ(host.errors, std::vector<std::string>{"This chat link is invalid or the chat is unavailable."});
    // None of the refused actions above may have reached the host.
    EXPECT_TRUE(host.calls.empty());
}

// The menu's title (the delete question's name) draws the stored title on one line.
TEST_F(ChatActionsState, TheMenuDrawsTheStoredTitleOnOneLine) {
    for (const auto& row : hostileTitles()) {
        const auto a = chat(row.stored);
        const auto menu = actions.chatMenu(QString::fromStdString(a.id.text()));
        EXPECT_EQ(menu.value("title").toString().toStdString(), row.shown) << row.what;
    }
}

TEST_F(ChatActionsState, TheMenuPinsMarksMovesAndArchivesThroughTheHost) {
    const auto a = chat("A"), b = chat("B");
    // Chat a is selected and the menu works on b, which shows that the entries follow the id they
    // are given and not the selection.
    host.chatList.setSelectedID(a.id);
    const QString id = QString::fromStdString(b.id.text());
    actions.chooseChatMenuEntry(id, QStringLiteral("pin"));
    EXPECT_TRUE(actions.availability(b.id)->isPinned);
    actions.chooseChatMenuEntry(id, QStringLiteral("unread"));
    EXPECT_EQ(host.calls, std::vector<std::string>{"unread " + b.id.text()});
    // The new folder's id is carried out of the callback through a captured variable, which works
    // because the host runs the callback before it returns.
    const auto folderID = [&] {
        Uuid created;
        host.changeSidebarOrganization(
            [&created](SidebarOrganization& organization) { created = organization.createFolder("Work"); });
        return created;
    }();
    actions.chooseChatMenuEntry(id, QStringLiteral("section"), QString::fromStdString(folderID.text()));
    EXPECT_EQ(sidebar.sidebarOrganization().folderID(SidebarItem::conversation(b.id)), folderID);
    EXPECT_EQ(actions.chatSectionName(folderID), "Work");

    // Running work keeps another chat from the archive; a refused sidebar change archives nothing.
    host.active.insert(b.id);
    EXPECT_FALSE(actions.archiveChat(b.id));
    host.active.clear();
    host.sidebarRefuses = true;
    EXPECT_FALSE(actions.archiveChat(b.id));
    host.sidebarRefuses = false;
    // Archiving b leaves the selection on a. Archiving a, the selected chat, clears the selection
    // and makes the host start a new chat, since nothing would be left on screen.
    EXPECT_TRUE(actions.archiveChat(b.id));
    EXPECT_EQ(host.chatList.selectedID(), a.id);
    EXPECT_TRUE(actions.archiveChat(a.id));
    EXPECT_FALSE(host.chatList.selectedID());
    EXPECT_EQ(host.calls.back(), "new chat");
}

// Four things block leaving the chat: an unsent draft, an answering side chat, a busy foreground
// and a loading workspace. Each is taken away before the next is set, so every refusal has one
// cause.
TEST_F(ChatActionsState, TheNavigationGuardReadsTheComposerAndTheHost) {
    const auto a = chat("A");
    host.chatList.setSelectedID(a.id);
    EXPECT_TRUE(actions.canNavigateFromChat(a.id));
    composer.setDraft("unsent");
    EXPECT_FALSE(actions.canNavigateFromChat(a.id));
    // The same guard feeds the menu, where an unsent draft also switches archiving off.
    EXPECT_FALSE(actions.availability(a.id)->navigation.canArchive);
    composer.setDraft({});
    host.sideChats.insert(a.id);
    EXPECT_FALSE(actions.canNavigateFromChat(a.id));
    host.sideChats.clear();
    host.foregroundBusy = true;
    EXPECT_FALSE(actions.canNavigateFromChat(a.id));
    host.foregroundBusy = false;
    workspace.setLoadingWorkspace(true);
    EXPECT_FALSE(actions.canNavigateFromChat(a.id));
}

TEST_F(ChatActionsState, DeletionRefusesASideChatsAnswerAndAnUnsavedHistory) {
    const auto a = chat("A"), b = chat("B");
    host.chatList.setSelectedID(a.id);
    host.sideChats.insert(a.id);
    actions.deleteConversation(a.id);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Stop this side chat before deleting it."});
    host.sideChats.clear();
    host.historyRefuses = true;
    // Clears the side chat's sentence from the error line, so the history error starts from an
    // empty line.
    host.statusLines.dismissError();
    actions.deleteConversation(a.id);
    EXPECT_EQ(host.errors.back(), "The chat could not be deleted while conversation history needs recovery.");
    // The error line shows that sentence now.
    actions.deleteConversation(a.id);
    // Two errors and not three: a sentence that is still showing is not reported a second time.
    EXPECT_EQ(host.errors.size(), 2u);
    host.historyRefuses = false;
    actions.chooseChatMenuEntry(QString::fromStdString(a.id.text()), QStringLiteral("delete"));
    EXPECT_EQ(host.conversations.size(), 1u);
    // The deleted chat was the selected one, so the host leaves it for a new chat first and
    // forgets it afterwards. The two refused attempts left no call behind.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"new chat", "forget " + a.id.text()}));
    actions.deleteConversation(b.id);
    EXPECT_TRUE(host.conversations.empty());
}

TEST_F(ChatActionsState, TheFoldersOpenOnlyWhenTheyExist) {
    // Folders are compared as exact strings, so the path is made canonical first; a temporary
    // folder reached through a symbolic link would otherwise differ in text.
    const auto project = std::filesystem::canonical(folder.path()).string();
    const auto a = chat("A", project), b = chat("B", project + "/gone");
    host.chatList.setSelectedID(a.id);
    EXPECT_EQ(actions.chatWorkingDirectory(a.id), project);
    EXPECT_FALSE(actions.openChatProjectInFileManager(b.id));
    EXPECT_TRUE(actions.openChatProjectInFileManager(a.id));
    EXPECT_TRUE(actions.canOpenChatProjectInEditor(a.id));
    // Without an editor the project folder still exists, yet opening it there is refused while
    // showing it in the file manager stays possible.
    host.editor = false;
    EXPECT_FALSE(actions.canOpenChatProjectInEditor(a.id));
    EXPECT_FALSE(actions.openChatProjectInEditor(a.id));
    host.editor = true;
    ASSERT_TRUE(actions.openChatProjectInEditor(a.id));
    // Exactly the two accepted requests were recorded, so the missing folder and the missing
    // editor never led to a call.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"reveal " + project, "editor " + project}));
    // The editor's failure shows only while the chat that asked is on screen.
    host.chatList.setSelectedID(b.id);
    // The host keeps the editor's completion callback and the test calls it by hand, which allows
    // the selection to change between the request and the failure.
    host.editorDone("The editor could not start.");
    EXPECT_TRUE(host.errors.empty());
    // Asked for while b is on screen, but a is selected before the failure arrives and the error
    // shows. What counts is the selection at the time of the answer.
    ASSERT_TRUE(actions.openChatProjectInEditor(a.id));
    host.chatList.setSelectedID(a.id);
    host.editorDone("The editor could not start.");
    EXPECT_EQ(host.errors, std::vector<std::string>{"The editor could not start."});
}

TEST_F(ChatActionsState, ASnapshotBecomesAReadOnlyChatDraftInANewChatWhenTheModeIsFixed) {
    AutomationSnapshot snapshot;
    snapshot.applicationName = "Target";
    // 9000 characters are more than the draft's excerpt takes, so the text is cut and the marker
    // checked below appears.
    snapshot.text = std::string(9000, 'x');
    snapshot.capturedAt = Date::now();
    navigation.setShowAutomation(true);
    composer.setMode(ComposerMode::agent);
    // The host's chat and the composer are both in agent mode, so discussing the snapshot in chat
    // mode has to begin with a new chat.
    host.selectedMode = ComposerMode::agent;
    // Writes the signal into the host's list of calls, so that one comparison also proves the
    // order: the new chat comes before the offer.
    QObject::connect(&actions, &TessalChatActionsState::snapshotOffered, [this] { host.calls.push_back("offered"); });
    actions.discussSnapshot(snapshot);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"new chat", "offered"}));
    EXPECT_EQ(composer.mode(), ComposerMode::chat);
    EXPECT_TRUE(text::startsWith(composer.draft(), "Help me understand this read-only snapshot of Target"));
    // The closing tag must follow the truncation marker, so a shortened snapshot still ends its
    // block and later text of the draft stays outside it.
    EXPECT_NE(composer.draft().find("\n[snapshot excerpt truncated]\n</app-snapshot>"), std::string::npos);
    EXPECT_EQ(host.statusLines.status(), "This snapshot will be discussed without taking computer actions.");
    EXPECT_FALSE(navigation.showAutomation());
}

TEST_F(ChatActionsState, ManyInputsInOneTurnGiveOneMenuChange) {
    chat("A");
    QSignalSpy changed(&actions, &TessalChatActionsState::menuChanged);
    // Three separate inputs arrive without a return to the event loop. They are gathered into one
    // queued notice, so the count is still 0 before the events are processed and 1 after.
    composer.setDraft("x");
    workspace.setLoadingWorkspace(true);
    actions.inputChanged();
    EXPECT_EQ(changed.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    // A second round shows that no further notice was left in the queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace tessal::test
