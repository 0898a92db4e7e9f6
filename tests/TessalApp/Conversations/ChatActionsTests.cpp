#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/StoragePaths.h"
#include "Platform/Text.h"
#include "TessalApp/Activity/ActivityTestSupport.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Support/SavedChatsAppTest.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

class ChatAppModel : public TracedAppModel {
public:
    using TracedAppModel::TracedAppModel;
    std::set<Uuid> sideChats;

protected:
    bool isSideChatGenerating(const Uuid& id) const override { return sideChats.contains(id); }
};

class ChatActions : public SavedChatsAppTest<ChatAppModel> {
protected:
    std::filesystem::path directory(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        return std::filesystem::canonical(folder / name);
    }
};

TEST_F(ChatActions, EachNavigationCheckAloneKeepsTheChat) {
    auto a = chat("A");
    auto queued = chat("Queued");
    queued.queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    start({a, queued});
    const std::function<void()> breaks[] = {
        [&] { model->agentTools()->setComputerWorkActive(true); },
        [&] { model->sideChats.insert(a.id); },
        [&] {
            model->composer()->beginQueuedMessageEdit({Uuid::random(), "edit"});
        },
        [&] { model->composer()->setPendingSteeringIDs({Uuid::random()}); },
        [&] { model->selectChatID(queued.id, false); },
        [&] { model->composer()->setDraft(" x "); },
        [&] { model->attachments()->state()->attachedFiles.push_back({}); },
        [&] { model->importingAttachments = true; },
        [&] { model->workspace()->state()->setLoadingWorkspace(true); },
    };
    for (std::size_t i = 0; i < std::size(breaks); ++i) {
        model->selectChatID(a.id, false);
        ASSERT_TRUE(model->conversations()->actions()->canNavigateFromChat(a.id)) << i;
        breaks[i]();
        EXPECT_FALSE(model->conversations()->actions()->canNavigateFromChat(a.id)) << i;
        if (i == 4) EXPECT_FALSE(model->conversations()->actions()->canNavigateFromChat(queued.id));
        model->agentTools()->setComputerWorkActive(false);
        model->sideChats.clear();
        model->composer()->cancelQueuedMessageEdit();
        model->composer()->setPendingSteeringIDs({});
        model->composer()->setDraft({});
        model->attachments()->state()->attachedFiles.clear();
        model->importingAttachments = false;
        model->workspace()->state()->setLoadingWorkspace(false);
    }
}

TEST_F(ChatActions, AvailabilityPinningAndArchiving) {
    auto a = chat("A"), b = chat("B"), queued = chat("Queued");
    queued.queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    start({a, b, queued});
    model->selectChatID(a.id, false);
    model->composer()->setDraft("unsent");
    auto availability = model->conversations()->actions()->availability(a.id);
    ASSERT_TRUE(availability);
    EXPECT_EQ(availability->title, "A");
    EXPECT_FALSE(availability->navigation.canContinue);
    EXPECT_FALSE(availability->navigation.canArchive);
    EXPECT_TRUE(model->conversations()->actions()->availability(b.id)->navigation.canArchive);
    EXPECT_FALSE(model->conversations()->actions()->availability(queued.id)->navigation.canArchive);
    EXPECT_FALSE(model->conversations()->actions()->archiveChat(a.id));

    // Pinning registers a chat the organisation does not know yet.
    ASSERT_TRUE(model->sidebar()->changeSidebar(
        [&](SidebarOrganization& o) { o.removeItem(SidebarItem::conversation(b.id)); }));
    EXPECT_TRUE(model->conversations()->actions()->toggleChatPin(b.id));
    EXPECT_TRUE(model->conversations()->actions()->availability(b.id)->isPinned);

    // Archiving another chat keeps the selection; archiving the selected one opens a new chat.
    EXPECT_TRUE(model->conversations()->actions()->archiveChat(b.id));
    EXPECT_EQ(model->selectedConversationID(), a.id);
    EXPECT_FALSE(model->conversations()->actions()->availability(b.id));
    EXPECT_FALSE(model->conversations()->actions()->toggleChatPin(b.id));
    EXPECT_FALSE(model->conversations()->actions()->chatExport(b.id));
    EXPECT_FALSE(model->conversations()->actions()->archiveChat(b.id));
    EXPECT_FALSE(model->conversations()->actions()->markChatUnread(b.id));
    model->composer()->setDraft({});
    EXPECT_TRUE(model->conversations()->actions()->archiveChat(a.id));
    EXPECT_FALSE(model->selectedConversationID());
    EXPECT_TRUE(model->conversations()->actions()->chatExport(queued.id));
    EXPECT_FALSE(model->conversations()->actions()->availability(Uuid::random()));
}

TEST_F(ChatActions, SectionsSortNumericallyAndAMoveShowsTheChat) {
    auto a = chat("A");
    start({a});
    Uuid clients;
    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        const auto work = o.createFolder("Work");
        o.createFolder("Archive 10");
        o.createFolder("Archive 9");
        clients = o.createFolder("Clients", work);
        o.setFolderExpanded(work, false);
    }));
    for (const char* language : {"en", "tr"}) {
        const ActivityLanguage scoped(language);
        std::vector<std::string> names;
        for (const auto& folder : model->conversations()->actions()->chatSectionFolders())
            names.push_back(model->conversations()->actions()->chatSectionName(folder.id));
        EXPECT_EQ(names, (std::vector<std::string>{"Archive 9", "Archive 10", "Work", "Work / Clients"})) << language;
    }
    EXPECT_EQ(model->conversations()->actions()->chatSectionName(Uuid::random()), "");
    ASSERT_TRUE(model->conversations()->actions()->moveChatToSection(a.id, clients));
    const auto& organization = model->sidebar()->state()->sidebarOrganization();
    EXPECT_EQ(organization.folderID(SidebarItem::conversation(a.id)), clients);
    for (const auto& folder : organization.breadcrumb(clients)) EXPECT_TRUE(organization.isFolderExpanded(folder.id));
    ASSERT_TRUE(model->conversations()->actions()->moveChatToSection(a.id, std::nullopt));
    EXPECT_FALSE(model->sidebar()->state()->sidebarOrganization().folderID(SidebarItem::conversation(a.id)));
    EXPECT_FALSE(model->conversations()->actions()->moveChatToSection(a.id, Uuid::random()));
}

TEST_F(ChatActions, DeletionRefusesLiveWorkAndRestoresAFailedSave) {
    auto a = chat("A"), b = chat("B"), side = chat("Side"), scheduled = chat("Scheduled");
    start({a, b, side, scheduled});
    model->selectChatID(a.id, false);
    const auto count = [&] { return model->chatList()->chats().size(); };

    // A live response: silently kept.
    model->selectChatID(b.id, false);
    model->composer()->setMode(ComposerMode::chat);
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = "Stream";
    submission.draft.prompt = "Stream";
    const auto started = model->sending()->beginConversationResponse(submission);
    ASSERT_TRUE(started);
    ASSERT_EQ(started->identity.conversationID, b.id);
    model->conversations()->actions()->deleteConversation(b.id);
    EXPECT_EQ(count(), 4u);
    EXPECT_EQ(error(), "");
    EXPECT_FALSE(
        model->conversations()->actions()->chatMenu(QString::fromStdString(b.id.text())).value("canDelete").toBool());
    model->sending()->finishConversationResponse(started->identity, ResponseActivity::State::completed, std::nullopt);
    model->selectChatID(a.id, false);

    model->sideChats.insert(side.id);
    model->conversations()->actions()->deleteConversation(side.id);
    EXPECT_EQ(error(), "Stop this side chat before deleting it.");
    model->setErrorMessage(std::nullopt);

    // The executing task's last run writes into `scheduled`, not into `b`.
    TessalScheduledTask task;
    task.id = Uuid::random();
    task.progress.lastRun =
        TessalScheduledTaskRun(Uuid::random(), Date::now(), TessalScheduledTaskRunState::running,
                               TessalScheduledTaskRunOutput(Date::now(), std::nullopt, scheduled.id));
    model->tracedScheduledTasks()->taskList = {task};
    model->tracedScheduledTasks()->activeTask = task.id;
    model->conversations()->actions()->deleteConversation(scheduled.id);
    EXPECT_EQ(error(), "Stop the running task before editing or removing it.");
    model->setErrorMessage(std::nullopt);
    model->conversations()->actions()->deleteConversation(b.id);
    EXPECT_EQ(count(), 3u);
    EXPECT_FALSE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::conversation(b.id)));
    EXPECT_EQ(model->selectedConversationID(), a.id);

    // The selected chat: a fresh chat follows. An unknown id still saves.
    model->conversations()->actions()->deleteConversation(a.id);
    EXPECT_FALSE(model->selectedConversationID());
    EXPECT_EQ(count(), 2u);
    model->conversations()->actions()->deleteConversation(Uuid::random());
    EXPECT_EQ(count(), 2u);
    waitForHistoryWrites(*model, *executor);
    EXPECT_EQ(TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load().size(), 2u);
}

TEST_F(ChatActions, DeletionKeepsTheChatWhenTheHistoryCannotBeWritten) {
    // Saving fails: a file stands where the history's folder should be.
    { std::ofstream(folder / "blocker") << "x"; }
    model = std::make_unique<ChatAppModel>(folder / "blocker", trace, executor, sleeper, defaults);
    model->setErrorMessage(std::nullopt);
    model->conversations()->actions()->deleteConversation(Uuid::random());
    waitForHistoryWrites(*model, *executor);
    EXPECT_EQ(error().rfind("Conversation could not be saved: ", 0), 0u);

    // The history needs recovery: nothing is written and the deletion says why.
    model.reset();
    std::filesystem::create_directories(folder / "unwritable" / "conversations.json");
    model = std::make_unique<ChatAppModel>(folder / "unwritable", trace, executor, sleeper, defaults);
    ASSERT_FALSE(model->historyIsWritable());
    EXPECT_FALSE(model->conversations()->announcedHistoryWritable());
    model->setErrorMessage(std::nullopt);
    model->conversations()->actions()->deleteConversation(Uuid::random());
    EXPECT_EQ(error(), "The chat could not be deleted while conversation history needs recovery.");
}

TEST_F(ChatActions, ASnapshotIsBoundedOnACharacter) {
    start({});
    const std::string four = "\xF0\x9F\x98\x80";
    struct Row {
        std::string text;
        bool truncated;
    };
    const Row rows[] = {
        {std::string(8000, 'a'), false},
        {std::string(8001, 'a'), true},
        {std::string(7998, 'a') + four, true},
    };
    for (const auto& row : rows) {
        AutomationSnapshot snapshot;
        snapshot.applicationName = "Files";
        snapshot.capturedAt = Date::now();
        snapshot.text = row.text;
        model->conversations()->actions()->discussSnapshot(snapshot);
        const std::string& draft = model->composer()->draft();
        EXPECT_EQ(draft.rfind("Help me understand this read-only snapshot of Files, captured at ", 0), 0u);
        EXPECT_EQ(draft.find("[snapshot excerpt truncated]") != std::string::npos, row.truncated);
        EXPECT_TRUE(text::isValidUtf8(draft));
        EXPECT_TRUE(model->sending()->forceChatNextSend());
        EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
        EXPECT_EQ(model->statusMessage(), "This snapshot will be discussed without taking computer actions.");
    }
}

TEST_F(ChatActions, LinksOpenOnlyAvailableChatsBehindTheGuard) {
    auto a = chat("A"), b = chat("B"), archived = chat("Archived");
    start({a, b, archived});
    ASSERT_TRUE(
        model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.archiveConversations({archived.id}); }));
    const auto link = [](const Conversation& c) { return "tessal://chat/" + text::lowercased(c.id.text()); };
    const std::string unavailable = "This chat link is invalid or the chat is unavailable.";
    const std::string busy =
        "Finish the current response and resolve drafts or queued messages before opening another chat.";
    struct Row {
        std::string link;
        std::string error;
    };
    const Row refusals[] = {
        {"tessal://chat/not-a-uuid", unavailable},
        {link(a) + "/", unavailable},
        {"tessal://chat/" + text::lowercased(Uuid::random().text()), unavailable},
        {link(archived), unavailable},
        {link(b) + std::string(2048, 'x'), unavailable},
    };
    for (const auto& row : refusals) {
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(model->conversations()->actions()->openChatDeepLink(row.link)) << row.link;
        EXPECT_EQ(error(), row.error) << row.link;
        EXPECT_FALSE(model->selectedConversationID());
    }
    // From a fresh chat the guard asks about the linked chat.
    model->setErrorMessage(std::nullopt);
    ASSERT_TRUE(model->conversations()->actions()->openChatDeepLink(link(a)));
    EXPECT_EQ(model->selectedConversationID(), a.id);
    model->composer()->setDraft("draft");
    EXPECT_TRUE(model->conversations()->actions()->openChatDeepLink(link(a)));
    EXPECT_FALSE(model->conversations()->actions()->openChatDeepLink(link(b)));
    EXPECT_EQ(error(), busy);
    EXPECT_EQ(model->selectedConversationID(), a.id);
    model->composer()->setDraft({});
    ASSERT_TRUE(model->conversations()->setChatUnread(b.id, true));
    EXPECT_TRUE(model->conversations()->actions()->openChatDeepLink(QString::fromStdString(link(b)).toUpper()));
    EXPECT_EQ(model->selectedConversationID(), b.id);
    EXPECT_FALSE(model->chatList()->chats()[1].isUnread.value_or(false));
}

TEST_F(ChatActions, ALinkDuringShutDownOrWithoutAnUnreadSaveIsRefused) {
    auto a = chat("A");
    a.isUnread = true;
    start({a});
    const std::string link = "tessal://chat/" + a.id.text();
    model->shutdownAsync([] {});
    model->setErrorMessage(std::nullopt);
    EXPECT_FALSE(model->conversations()->actions()->openChatDeepLink(link));
    EXPECT_EQ(error(), "This chat link is invalid or the chat is unavailable.");
}

TEST_F(ChatActions, WorkingDirectoryAndProjectFolder) {
    const auto work = directory("work"), project = directory("project");
    struct Row {
        std::optional<std::string> workspace;
        std::optional<std::string> projectPath;
        std::optional<std::string> workingDirectory;
        std::optional<std::string> folder;
    };
    const Row rows[] = {
        {work.string(), project.string(), work.string(), work.string()},
        {std::nullopt, project.string(), std::nullopt, project.string()},
        {"relative/path", std::nullopt, std::nullopt, std::nullopt},
        {work.string() + "\tx", std::nullopt, std::nullopt, std::nullopt},
        {work.string() + "\nx", std::nullopt, std::nullopt, std::nullopt},
        {(folder / "deleted").string(), std::nullopt, (folder / "deleted").string(), std::nullopt},
        {(folder / "file").string(), std::nullopt, (folder / "file").string(), std::nullopt},
        {work.string() + "/", std::nullopt, work.string() + "/", work.string()},
    };
    { std::ofstream(folder / "file") << "x"; }
    std::vector<Conversation> chats;
    for (const auto& row : rows) {
        auto c = chat("C");
        c.workspacePath = row.workspace;
        c.projectPath = row.projectPath;
        chats.push_back(c);
    }
    start(chats);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(model->conversations()->actions()->chatWorkingDirectory(chats[i].id), rows[i].workingDirectory) << i;
        EXPECT_EQ(model->conversations()->actions()->chatProjectURL(chats[i].id), rows[i].folder) << i;
    }
}

TEST_F(ChatActions, TheFileManagerAndTheEditorGetTheChatFolder) {
    const auto work = directory("work");
    auto a = chat("A", work.string()), b = chat("B"), gone = chat("Gone", (folder / "gone").string());
    start({a, b, gone});
    std::vector<std::string> revealed;
    bool editorInstalled = true;
    std::vector<std::pair<std::string, std::string>> launched;
    std::vector<std::function<void(std::string)>> answers;
    defaults->setString("projectEditorDesktopID", "fake-editor.desktop");
    model->sidebar()->setSidebarPorts({[&](const std::vector<std::string>& folders) { revealed = folders; }, nullptr,
                                       [&](const std::string&) { return editorInstalled; },
                                       [&](const std::string& preferred, const std::string& path, auto done) {
                                           launched.emplace_back(preferred, path);
                                           answers.push_back(std::move(done));
                                       }});
    EXPECT_TRUE(model->conversations()->actions()->openChatProjectInFileManager(a.id));
    EXPECT_EQ(revealed, (std::vector<std::string>{work.string()}));
    EXPECT_FALSE(model->conversations()->actions()->openChatProjectInFileManager(gone.id));
    EXPECT_FALSE(model->conversations()->actions()->canOpenChatProjectInEditor(gone.id));
    EXPECT_TRUE(model->conversations()->actions()->canOpenChatProjectInEditor(a.id));

    // A failure shows only while the chat is still selected.
    model->selectChatID(a.id, false);
    ASSERT_TRUE(model->conversations()->actions()->openChatProjectInEditor(a.id));
    ASSERT_TRUE(model->conversations()->actions()->openChatProjectInEditor(a.id));
    EXPECT_EQ(launched[0], std::make_pair(std::string("fake-editor.desktop"), work.string()));
    answers[0]("Failed to execute child process");
    EXPECT_EQ(error(), "Failed to execute child process");
    model->setErrorMessage(std::nullopt);
    model->selectChatID(b.id, false);
    answers[1]("Second failure");
    EXPECT_EQ(error(), "");

    editorInstalled = false;
    EXPECT_FALSE(model->conversations()->actions()->canOpenChatProjectInEditor(a.id));
    EXPECT_FALSE(model->conversations()->actions()->openChatProjectInEditor(a.id));
    const auto menu = model->conversations()->actions()->chatMenu(QString::fromStdString(a.id.text()));
    EXPECT_TRUE(menu.value("hasProjectFolder").toBool());
    EXPECT_FALSE(menu.value("canOpenInEditor").toBool());
}

TEST_F(ChatActions, TheMenuDescribesTheChatAndCopiesNothingWithoutASource) {
    auto a = chat("A/B\nC"), b = chat("B");
    start({a, b});
    const QString id = QString::fromStdString(a.id.text());
    auto menu = model->conversations()->actions()->chatMenu(id);
    EXPECT_TRUE(menu.value("available").toBool());
    EXPECT_EQ(menu.value("exportName").toString(), "A-B C.md");
    EXPECT_EQ(menu.value("sections").toList().size(), 1);
    EXPECT_FALSE(menu.value("hasWorkingDirectory").toBool());
    EXPECT_EQ(model->conversations()->actions()->chatCopyText(id, "workingDirectory"), "");
    EXPECT_EQ(model->conversations()->actions()->chatCopyText(id, "link"),
              QString::fromStdString("tessal://chat/" + text::lowercased(a.id.text())));
    model->conversations()->actions()->chooseChatMenuEntry(id, "pin");
    EXPECT_TRUE(model->conversations()->actions()->chatMenu(id).value("pinned").toBool());
    model->conversations()->actions()->chooseChatMenuEntry(id, "unread");
    EXPECT_TRUE(model->chatList()->chats()[0].isUnread.value_or(false) ||
                model->chatList()->chats()[1].isUnread.value_or(false));
    model->conversations()->actions()->chooseChatMenuEntry(id, "archive");
    EXPECT_FALSE(model->conversations()->actions()->chatMenu(id).value("available").toBool());
    EXPECT_EQ(model->conversations()->actions()->chatCopyText(id, "markdown"), "");
}

}  // namespace
}  // namespace tessal::test
