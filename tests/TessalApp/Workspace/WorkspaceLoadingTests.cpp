#include <gtest/gtest.h>

#include <fstream>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/StoragePaths.h"
#include "Platform/StoreWrites.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

class ProjectsAppModel : public TracedAppModel {
public:
    using TracedAppModel::TracedAppModel;
};

class WorkspaceLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // Development workspaces keep their journals under the storage root.
        StoragePaths::overrideStorageRoot(folder / "storage");
        model = std::make_unique<ProjectsAppModel>(folder / "storage", trace, executor, sleeper);
    }
    void TearDown() override {
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }

    std::filesystem::path project(const std::string& name) {
        const auto path = folder / name;
        std::filesystem::create_directories(path);
        std::ofstream(path / "main.txt") << "hello";
        return std::filesystem::canonical(path);
    }

    // Starts a load and runs the main thread until it has ended.
    void load(const std::filesystem::path& path) {
        bool done = false;
        model->workspace()->loadWorkspaceFolder(path, std::nullopt, std::nullopt, std::nullopt,
                                                [&done] { done = true; });
        executor->runUntil([&done] { return done; });
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<ProjectsAppModel> model;
};

TEST_F(WorkspaceLoading, ALaterSelectionMakesTheEarlierLoadPublishNothing) {
    const auto a = project("a");
    const auto b = project("b");
    int ended = 0;
    model->workspace()->loadWorkspaceFolder(a, std::nullopt, std::nullopt, std::nullopt, [&ended] { ++ended; });
    // B's selection replaces A's token while A's listing runs.
    model->workspace()->loadWorkspaceFolder(b, std::nullopt, std::nullopt, std::nullopt, [&ended] { ++ended; });
    executor->runUntil([&ended] { return ended == 2; });
    EXPECT_EQ(model->workspace()->state()->workspaceURL(), b);
    ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace->rootURL(), b);
    EXPECT_FALSE(model->workspace()->state()->developmentWorkspaces.contains(a.string()));
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_EQ(model->workspace()->state()->recentWorkspacePaths(), (std::vector<std::string>{b.string()}));
}

TEST_F(WorkspaceLoading, ASuccessClearsOnlyTheBannerOfTheFailedOpen) {
    load(folder / "missing");
    ASSERT_TRUE(model->workspaceError());
    EXPECT_EQ(model->workspaceError()->message.rfind("Workspace could not be opened. ", 0), 0u);
    EXPECT_EQ(model->statusMessage(), "Project unavailable · Open it again or choose another project.");
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    load(project("p"));
    EXPECT_FALSE(model->workspaceError());
    EXPECT_FALSE(model->statusMessage());

    model->setErrorMessage("Another part's failure.");
    load(project("q"));
    ASSERT_TRUE(model->workspaceError());
    EXPECT_EQ(model->workspaceError()->message, "Another part's failure.");
}

TEST_F(WorkspaceLoading, TheSameFolderKeepsItsDevelopmentWorkspaceAndEightRecentsStay) {
    const auto p = project("p");
    load(p);
    const auto first = model->workspace()->state()->developmentWorkspace;
    load(project("other"));
    load(p);
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace, first);
    for (int index = 0; index < 9; ++index) load(project("n" + std::to_string(index)));
    const auto& recents = model->workspace()->state()->recentWorkspacePaths();
    ASSERT_EQ(recents.size(), 8u);
    EXPECT_EQ(recents.front(), (folder / "n8").string());
}

TEST_F(WorkspaceLoading, ARefreshKeepsAChangedSelectionAndLatestWins) {
    const auto p = project("p");
    load(p);
    auto development = model->workspace()->state()->developmentWorkspace;
    ASSERT_TRUE(development);
    development->writeFile("a.txt", "a");
    development->writeFile("b.txt", "b");
    bool done = false;
    model->workspace()->refreshDevelopmentState(development, model->workspace()->state()->workspaceURL(),
                                                [&done] { done = true; });
    executor->runUntil([&done] { return done; });
    ASSERT_EQ(model->workspace()->inspector()->developmentChanges.size(), 2u);
    const auto first = model->workspace()->inspector()->selectedChangePath;
    ASSERT_TRUE(first);
    model->workspace()->inspector()->selectedChangePath = "b.txt";
    const auto changes = development->changes();
    // Two refreshes that end out of order: the older one publishes nothing.
    model->workspace()->publishDevelopmentState(11, development, model->workspace()->state()->workspaceURL(), {},
                                                changes, nullptr);
    EXPECT_EQ(model->workspace()->inspector()->selectedChangePath, "b.txt");
    model->workspace()->publishDevelopmentState(10, development, model->workspace()->state()->workspaceURL(), {}, {},
                                                nullptr);
    EXPECT_EQ(model->workspace()->inspector()->developmentChanges.size(), 2u);
    model->workspace()->publishDevelopmentState(12, development, model->workspace()->state()->workspaceURL(), {}, {},
                                                nullptr);
    EXPECT_TRUE(model->workspace()->inspector()->developmentChanges.empty());
    EXPECT_FALSE(model->workspace()->inspector()->selectedChangePath);
}

TEST_F(WorkspaceLoading, AnAdoptedFolderDuringALoadReopensTheSendGate) {
    const auto p = project("p");
    bool done = false;
    model->workspace()->loadWorkspaceFolder(p, std::nullopt, std::nullopt, std::nullopt, [&done] { done = true; });
    ASSERT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    ASSERT_EQ(model->statusMessage(), "Opening project…");
    model->workspace()->setCreatedProjectWorkspace(std::make_shared<ProjectWorkspace>(p),
                                                   std::make_shared<DevelopmentWorkspace>(p));
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_FALSE(model->statusMessage());
    executor->runUntil([&done] { return done; });
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace()) << "the stale load leaves the flag alone";
}

TEST_F(WorkspaceLoading, BindingAndAttachmentChecks) {
    EXPECT_TRUE(model->workspace()->selectedProjectSourceFolderIsAttached()) << "no project, no folder";
    model->workspace()->state()->setSelectedProjectPath("/somewhere");
    EXPECT_FALSE(model->workspace()->selectedProjectSourceFolderIsAttached()) << "a project but no open folder";
    model->workspace()->state()->setSelectedProjectPath(std::nullopt);
    load(project("p"));
    EXPECT_TRUE(model->workspace()->selectedProjectBindingMatches()) << "no selected chat";
    EXPECT_TRUE(model->workspace()->selectedProjectSourceFolderIsAttached());
}

TEST_F(WorkspaceLoading, SelectingAChatChecksItsSourceFolderAndReusesALoadedOne) {
    const auto attached = project("app/main");
    const auto removed = project("app/old");
    const auto root = std::filesystem::canonical(folder / "app").string();
    Conversation stale;
    stale.id = Uuid::random();
    stale.projectPath = root;
    stale.workspacePath = removed.string();
    stale.mode = "Agent";
    Conversation current = stale;
    current.id = Uuid::random();
    current.workspacePath = attached.string();
    TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({stale, current});
    model = std::make_unique<ProjectsAppModel>(folder / "storage", trace, executor, sleeper);
    ASSERT_TRUE(model->sidebar()->changeSidebar(
        [&](SidebarOrganization& organization) { organization.updateProject(root, "app", {attached.string()}); }));

    model->selectChatID(stale.id, true);
    EXPECT_EQ(model->selectedConversationID(), stale.id);
    EXPECT_FALSE(model->workspace()->state()->workspaceURL());
    EXPECT_EQ(model->workspace()->state()->selectedProjectPath(), root);
    EXPECT_EQ(model->statusMessage(),
              "This chat’s source folder is no longer attached. Select a source folder to start a new chat.");
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());

    model->selectChatID(current.id, true);
    ASSERT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    executor->runUntil([this] { return !model->workspace()->state()->isLoadingWorkspace(); });
    ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);
    EXPECT_TRUE(model->workspace()->selectedProjectBindingMatches());
    // Back to the first chat and again to this one: its folder is loaded, nothing reloads.
    model->conversations()->newConversation();
    model->workspace()->state()->setSelectedProjectPath(root);
    const auto loaded = model->workspace()->state()->developmentWorkspace;
    model->selectChatID(current.id, true);
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace, loaded);
}

class SidebarChanges : public WorkspaceLoading {};

TEST_F(SidebarChanges, AnEqualChangeWritesNothingAndClearsOnlyTheSidebarsBanner) {
    const auto folderID = model->sidebar()->createSidebarFolder("Work", std::nullopt);
    ASSERT_TRUE(folderID);
    const auto file = folder / "storage" / "sidebar.json";
    store_writes::waitForPending();
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(model->sidebar()->createSidebarFolder("", std::nullopt)) << "an invalid name";
    ASSERT_TRUE(model->workspaceError());
    std::filesystem::remove(file);
    model->sidebar()->setSidebarFolderExpanded(
        *folderID, model->sidebar()->state()->sidebarOrganization().isFolderExpanded(*folderID));
    store_writes::waitForPending();
    EXPECT_FALSE(std::filesystem::exists(file)) << "an equal organisation is not written";
    EXPECT_FALSE(model->workspaceError()) << "the sidebar's own banner is cleared";

    model->setErrorMessage("Another part's failure.");
    model->sidebar()->setSidebarFolderExpanded(*folderID, true);
    ASSERT_TRUE(model->workspaceError());
    EXPECT_EQ(model->workspaceError()->message, "Another part's failure.");
}

TEST_F(SidebarChanges, NewItemsOpenTheirFolderChain) {
    const auto top = *model->sidebar()->createSidebarFolder("Top", std::nullopt);
    const auto middle = *model->sidebar()->createSidebarFolder("Middle", top);
    const auto inner = *model->sidebar()->createSidebarFolder("Inner", middle);
    for (const auto& id : {top, middle, inner}) model->sidebar()->setSidebarFolderExpanded(id, false);
    ASSERT_TRUE(model->sidebar()->createSidebarFolder("New", inner));
    const auto& organization = model->sidebar()->state()->sidebarOrganization();
    for (const auto& id : {top, middle, inner}) EXPECT_TRUE(organization.isFolderExpanded(id));
}

TEST_F(SidebarChanges, ChatNamesAreCheckedAndRolledBack) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "Old";
    TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({chat});
    model = std::make_unique<ProjectsAppModel>(folder / "storage", trace, executor, sleeper);
    struct Row {
        std::string title;
        bool accepted;
        std::string stored;
    };
    const Row rows[] = {
        {"  New name  ", true, "New name"},
        {std::string(121, 'x'), false, "New name"},
        {"tab\there", false, "New name"},
        {"   ", false, "New name"},
        {std::string(120, 'y'), true, std::string(120, 'y')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(model->sidebar()->renameConversation(chat.id, row.title), row.accepted);
        EXPECT_EQ(model->chatList()->chats().front().title, row.stored);
    }
    EXPECT_FALSE(model->sidebar()->renameConversation(Uuid::random(), "Name"));
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(),
              "Use a chat name between 1 and 120 characters without line breaks.");
}

TEST_F(SidebarChanges, MigrationCollectsSourceFoldersInOrderAndCutsAtSixteen) {
    std::vector<Conversation> chats;
    const auto root = project("p");
    for (int index = 0; index < 20; ++index) {
        Conversation chat;
        chat.id = Uuid::random();
        chat.projectPath = root.string();
        chat.workspacePath = project("p/w" + std::to_string(index)).string();
        chats.push_back(chat);
    }
    auto defaults = UserDefaults::inMemory();
    defaults->setJson("recentWorkspacePaths", R"(["projects/app"])");
    TessalConversationHistoryStore{folder / "fresh" / "conversations.json"}.save(chats);
    model = std::make_unique<ProjectsAppModel>(folder / "fresh", trace, executor, sleeper, defaults);
    const auto& organization = model->sidebar()->state()->sidebarOrganization();
    const auto folders = organization.projectSourceFolders(root.string());
    ASSERT_EQ(folders.size(), 16u);
    EXPECT_EQ(folders.front(), (root / "w0").string());
    EXPECT_EQ(folders.back(), (root / "w15").string());
    EXPECT_EQ(organization.conversationIDs().size(), 20u);
    EXPECT_TRUE(model->workspaceError()) << "the relative recent path is reported";
    EXPECT_TRUE(std::filesystem::exists(folder / "fresh" / "sidebar.json"));
}

}  // namespace
}  // namespace tessal::test
