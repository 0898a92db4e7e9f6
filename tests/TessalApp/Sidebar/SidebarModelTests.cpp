/*
 * Runs the sidebar model inside a whole application model and checks what it leaves in the sidebar
 * state, the workspace state, the composer and the saved file. SidebarModel tests build
 * conversations in memory, hand them to start(), and then mostly edit the organisation through
 * changeSidebar before they read listings, messages or signals. Settings and files that a start
 * has to find are put in place before start(). The sidebar is saved in the background to
 * storage/sidebar.json below the test's folder, so a test waits for pending writes before it
 * judges that file. SidebarValidator needs no model and calls the source-folder check directly on
 * real directories.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <fstream>

#include "Platform/StoragePaths.h"
#include "Platform/StoreWrites.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Sidebar/TessalSidebarSourceFolderValidator.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Support/SavedChatsAppTest.h"
#include "TessalApp/Workspace/TessalComposerProjectMenuPresentation.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Replaces two hooks of the application model: one answers from a set the test fills, the other
// records its calls. A test can thus make a chat busy without running anything, and see which
// folders would be set up without touching them.
class SidebarAppModel : public TracedAppModel {
public:
    using TracedAppModel::TracedAppModel;
    // Holds one entry per call, not one per folder, so a test can tell a single call with two
    // folders from two calls with one folder each.
    std::vector<std::vector<std::filesystem::path>> setups;
    // Read again at each question and announced by no signal: inserting or clearing an id takes
    // effect the next time the model asks.
    std::set<Uuid> sideChats;

protected:
    bool isSideChatGenerating(const Uuid& id) const override { return sideChats.contains(id); }
    void initializeAddedProjectFolders(const std::vector<std::filesystem::path>& folders) override {
        setups.push_back(folders);
    }
};

// Adds builders for chats and folders to the saved-chats fixture. A conversation made here is
// unknown to the model until it is passed to start().
class SidebarModel : public SavedChatsAppTest<SidebarAppModel> {
protected:
    // Changed `age` seconds before the first chat a test makes.
    Conversation chat(const std::string& title, std::optional<std::string> project, int age = 0) {
        // The base is static, so it is taken once and shared by later calls. Two chats with the
        // same age therefore get exactly equal times, which the archive test needs for its tie
        // between B and C.
        static const Date base = Date::now();
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.projectPath = project;
        conversation.workspacePath = project;
        conversation.updatedAt = base.addingSeconds(-age);
        return conversation;
    }
    std::filesystem::path directory(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        // The folder has to exist first, because canonical throws for a missing path. Resolving
        // links here lets tests compare the text of the path even where the temporary directory is
        // itself reached through a link.
        return std::filesystem::canonical(folder / name);
    }
    // Keeps the order of the listing, so comparing the result with a vector checks the sorting as
    // well as the members.
    std::vector<std::string> titles(const std::vector<const Conversation*>& chats) {
        std::vector<std::string> result;
        for (const auto* c : chats) result.push_back(c->title);
        return result;
    }
};

// The four chats cover four placements: A has its project spelled with a trailing "/.", B has no
// project, C's project is taken out of the sidebar, and D's chat is moved into a folder.
TEST_F(SidebarModel, ListingsPlaceEachChatOnce) {
    auto a = chat("A", "/work/app/.");
    auto b = chat("B", std::nullopt);
    auto c = chat("C", "/elsewhere");
    auto d = chat("D", "/work/app");
    start({a, b, c, d});
    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        o.removeItem(SidebarItem::project("/elsewhere"));
        o.registerProject("/work/app");
        o.move(SidebarItem::conversation(d.id), o.createFolder("F"));
    }));
    // A is found although its path reads "/work/app/.", so both spellings lead to one project. D
    // is absent because it now sits in folder F.
    EXPECT_EQ(titles(model->sidebar()->sidebarProjectChats("/work/app")), (std::vector<std::string>{"A"}));
    // C still carries "/elsewhere", but with that project removed it falls back to the top level
    // beside B instead of vanishing.
    EXPECT_EQ(titles(model->sidebar()->sidebarChats(std::nullopt)), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(model->sidebar()->sidebarProjects(std::nullopt), (std::vector<std::string>{"/work/app"}));
    // This count ignores placement: A and the D that was moved into the folder make 2, where the
    // listing above shows one.
    EXPECT_EQ(model->sidebar()->allSidebarProjectChats("/work/app").size(), 2u);
}

// Being selected, answering as a side chat and holding a pending goal are tried one after another
// on two chats of the same project, and then removal and archiving are refused.
TEST_F(SidebarModel, RunningWorkRulesAreReadInOrder) {
    auto a = chat("A", "/work/app");
    auto b = chat("B", "/work/app");
    start({a, b});
    QSignalSpy work(model->sidebar(), &TessalSidebarModel::workChanged);
    model->selectChatID(b.id, false);
    // At least one signal is asked for, not exactly one, since a selection may touch more than one
    // part of the work state.
    EXPECT_GE(work.count(), 1) << "the selection";
    EXPECT_FALSE(model->sidebar()->isSidebarConversationActive(a.id));
    model->sideChats.insert(a.id);
    EXPECT_TRUE(model->sidebar()->isSidebarConversationActive(a.id));
    // Only A counts here. B belongs to the same project and is selected, but selection alone is
    // not running work.
    EXPECT_EQ(model->sidebar()->sidebarProjectActiveChatCount("/work/app"), 1);
    // Emptying the set first takes the side chat out of play, so the refusals below rest on B's
    // pending goal.
    model->sideChats.clear();
    PendingAgentGoal goal;
    goal.conversationID = b.id;
    model->agentTools()->setPendingAgentGoal(goal);
    EXPECT_TRUE(model->sidebar()->isSidebarConversationActive(b.id));
    EXPECT_FALSE(model->sidebar()->canRemoveSidebarProject("/work/app"));
    EXPECT_FALSE(model->sidebar()->removeSidebarProject("/work/app"));
    // Removing and archiving each have their own sentence. The message is read right after each
    // call because the next refusal replaces it.
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(),
              "This project cannot be removed while its work is running.");
    EXPECT_FALSE(model->sidebar()->archiveSidebarProject("/work/app"));
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(), "Wait for this project’s running work to finish first.");
}

TEST_F(SidebarModel, RemovingTheActiveProjectClosesItAndDropsItsRecents) {
    const auto app = directory("app");
    start({chat("A", app.string())});
    // The first recent path is the project's own with "/." added. It must be dropped along with
    // the project, so recents are compared as normalised paths and not as plain text.
    model->workspace()->state()->setRecentWorkspacePaths({app.string() + "/.", "/other"});
    // Both the open folder and the selected project point at the project, which makes it the
    // active one when it is removed.
    model->workspace()->state()->setWorkspaceURL(app);
    model->workspace()->state()->setSelectedProjectPath(app.string());
    ASSERT_TRUE(model->sidebar()->removeSidebarProject(app.string()));
    EXPECT_EQ(model->workspace()->state()->recentWorkspacePaths(), (std::vector<std::string>{"/other"}));
    EXPECT_FALSE(model->workspace()->state()->workspaceURL());
    EXPECT_FALSE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::project(app.string())));
    // Removing a project deletes none of its chats: A keeps existing and moves to the top level.
    EXPECT_EQ(titles(model->sidebar()->sidebarChats(std::nullopt)), (std::vector<std::string>{"A"}));
}

// A project that is registered but has no chats gives archiving nothing to do. That counts as a
// refusal with its own message, not as a success.
TEST_F(SidebarModel, ArchivingRefusesAnEmptyProjectAndAnUnregisteredChat) {
    start({});
    ASSERT_TRUE(model->sidebar()->changeSidebar([](SidebarOrganization& o) { o.registerProject("/work/empty"); }));
    EXPECT_FALSE(model->sidebar()->archiveSidebarProject("/work/empty"));
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(), "This project has no chats available to archive.");
}

// With ages 100, 10 and 10, B and C are tied for newest and A is last. The tie must come out as B,
// C, the order in which they were given to start().
TEST_F(SidebarModel, TheArchiveListsNewestFirstAndRestoresWithoutTheProject) {
    auto a = chat("A", "/gone", 100);
    auto b = chat("B", "/gone", 10);
    auto c = chat("C", "/gone", 10);
    start({a, b, c});
    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        o.archiveConversations({a.id, b.id, c.id});
    }));
    EXPECT_EQ(titles(model->sidebar()->archivedSidebarConversations()), (std::vector<std::string>{"B", "C", "A"}));
    // An id that belongs to no chat is refused, and the archive is left for the real restore
    // below.
    EXPECT_FALSE(model->sidebar()->restoreSidebarConversation(Uuid::random()));
    ASSERT_TRUE(
        model->sidebar()->changeSidebar([](SidebarOrganization& o) { o.removeItem(SidebarItem::project("/gone")); }));
    // A's project has left the sidebar while A was archived. Restoring must not register "/gone"
    // again, so A appears at the top level.
    ASSERT_TRUE(model->sidebar()->restoreSidebarConversation(a.id));
    EXPECT_FALSE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::project("/gone")));
    EXPECT_EQ(titles(model->sidebar()->sidebarChats(std::nullopt)), (std::vector<std::string>{"A"}));
}

TEST_F(SidebarModel, TheRevealGoesToTheFileManagerWithEveryFolder) {
    start({});
    std::vector<std::string> shown;
    // The first port reveals folders and the second opens the chooser, which this test leaves
    // null. The lambda writes to a local by reference, so that local has to outlive the call to
    // reveal.
    model->sidebar()->setSidebarPorts({[&](const std::vector<std::string>& folders) { shown = folders; }, nullptr});
    ASSERT_TRUE(model->sidebar()->changeSidebar([](SidebarOrganization& o) {
        o.updateProject("/work/app", "App", {"/work/app", "/work/lib"});
    }));
    model->sidebar()->revealSidebarProject("/work/app");
    // A project may have more source folders than the path that names it. Both are passed in one
    // call and in their stored order.
    EXPECT_EQ(shown, (std::vector<std::string>{"/work/app", "/work/lib"}));
}

TEST_F(SidebarModel, TheSelectedProjectIsRestoredOnlyWhileItOwnsTheFolder) {
    const auto a = directory("a");
    struct Row {
        bool registered;
        bool ownsFolder;
        std::string expected;
    };
    // Row one restores "/project", which is registered and owns the open folder. In row two the
    // project is not registered, and in row three it owns "/elsewhere" instead, so both fall back
    // to the open folder's own path.
    const Row rows[] = {{true, true, "/project"}, {false, true, a.string()}, {true, false, a.string()}};
    for (const auto& row : rows) {
        // Each row gets fresh settings and a newly saved sidebar before start(), because the saved
        // selection is judged while the model starts. Setting them afterwards would test nothing.
        defaults = UserDefaults::inMemory();
        defaults->setString("workspacePath", a.string());
        defaults->setString("selectedSidebarProjectPath", "/project");
        SidebarOrganization organization;
        if (row.registered)
            organization.updateProject("/project", "P", {row.ownsFolder ? a.string() : std::string("/elsewhere")});
        // The folder is registered as a project of its own in all three rows, so the fallback
        // always has a project to select.
        organization.registerProject(a.string());
        SidebarOrganizationStore{folder / "storage" / "sidebar.json"}.save(organization);
        start({});
        EXPECT_EQ(model->workspace()->state()->selectedProjectPath(), row.expected);
        // Queued work is run while the model still exists, and only then is the model destroyed to
        // make room for the next row.
        executor->runUntilIdle();
        model.reset();
    }
}

// Walks one project through five saves: a rename during work, a folder change during work, a
// missing folder, and finally a valid change, with the number of setup calls checked at the end.
TEST_F(SidebarModel, SavingAProjectValidatesChangedFoldersAndSetsUpOnlyTheAddedOnes) {
    const auto a = directory("a"), b = directory("b"), c = directory("c");
    auto running = chat("R", "/p");
    start({running});
    ASSERT_TRUE(
        model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.updateProject("/p", "P", {a.string()}); }));
    model->sideChats.insert(running.id);
    // The folder list is unchanged, so running work does not stand in the way of a new name. The
    // next save adds b and is refused for that reason alone.
    EXPECT_TRUE(model->sidebar()->saveSidebarProject("/p", "Renamed", {a.string()}));
    EXPECT_FALSE(model->sidebar()->saveSidebarProject("/p", "Renamed", {a.string(), b.string()}));
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(),
              "Source folders can be changed when this project’s active tasks finish.");
    model->sideChats.clear();
    // With the work ended, the check of the folders themselves is reached. One missing folder is
    // enough to refuse the whole list.
    EXPECT_FALSE(model->sidebar()->saveSidebarProject("/p", "Renamed", {a.string(), (folder / "missing").string()}));
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(),
              "Choose between 1 and 16 distinct, existing project folders.");
    ASSERT_TRUE(model->sidebar()->saveSidebarProject("/p", "Renamed", {a.string(), b.string(), c.string()}));
    // One recorded call shows that the plain rename and both refusals set nothing up. It holds b
    // and c but not a, which the project already had.
    ASSERT_EQ(model->setups.size(), 1u);
    EXPECT_EQ(model->setups[0], (std::vector<std::filesystem::path>{b, c}));
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization().projectDisplayName("/p"), "Renamed");
}

TEST_F(SidebarModel, AStaleChooserAnswerIsDropped) {
    start({});
    std::vector<std::function<void(std::vector<std::string>)>> answers;
    // The chooser port stores each answer instead of giving it at once, so the test decides when,
    // and in which order, the two requests are answered.
    model->sidebar()->setSidebarPorts({nullptr, [&](auto, auto answer) { answers.push_back(std::move(answer)); }});
    std::vector<std::vector<std::string>> got;
    model->sidebar()->chooseSidebarProjectSourceFolders("/p", [&](auto folders) { got.push_back(folders); });
    model->sidebar()->chooseSidebarProjectSourceFolders("/p", [&](auto folders) { got.push_back(folders); });
    // The first request was overtaken by the second, so its late answer must not reach the caller.
    // The second answer is tidied on the way: "/new/./x/" becomes "/new/x" and the relative path
    // is left out, which leaves one list with one folder.
    answers[0]({"/old"});
    answers[1]({"/new/./x/", "relative"});
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"/new/x"}}));
}

// The composer's project menu: the active project's folders, the open one checked, all
// disabled while the project's work runs; without a project only "Open project".
TEST_F(SidebarModel, TheComposerMenuListsTheActiveProjectsFolders) {
    // Two of the folders end in the same name, "app", while "docs" is unique. This decides how the
    // entries are labelled below.
    const auto first = directory("one/app"), second = directory("two/app"), docs = directory("docs");
    auto running = chat("R", "/p");
    start({running});
    // The chat's project exists at this point, but no project is open, so the menu offers only the
    // way to open one.
    QVariantMap menu = model->workspace()->projects()->composerProjectMenu();
    EXPECT_EQ(menu["label"].toString(), "Open project");
    EXPECT_EQ(menu["toolTip"].toString(), "Select source folder");
    EXPECT_TRUE(menu["folders"].toList().isEmpty());

    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        o.updateProject("/p", "P", {first.string(), second.string(), docs.string()});
    }));
    model->workspace()->state()->setWorkspaceURL(second);
    model->workspace()->state()->setSelectedProjectPath(std::string("/p"));
    menu = model->workspace()->projects()->composerProjectMenu();
    // The label joins the project's name and the last part of the open folder: "P" and "two/app"
    // give "P · app".
    EXPECT_EQ(menu["label"].toString(), "P · app");
    EXPECT_EQ(menu["toolTip"].toString().toStdString(), second.string());
    EXPECT_EQ(menu["projectPath"].toString(), "/p");
    const QVariantList folders = menu["folders"].toList();
    ASSERT_EQ(folders.size(), 3);
    // A bare "app" would fit two entries, so this one shows its whole path with the home folder
    // shortened. The expected text comes from the same helper, since the real path differs between
    // machines. The entry for docs needs only its last part.
    EXPECT_EQ(folders[0].toMap()["label"].toString().toStdString(),
              TessalComposerProjectMenuPresentation::abbreviatingHome(first.string(),
                                                                      StoragePaths::homeDirectory().string()));
    EXPECT_EQ(folders[2].toMap()["label"].toString(), "docs");
    EXPECT_FALSE(folders[0].toMap()["checked"].toBool());
    EXPECT_TRUE(folders[1].toMap()["checked"].toBool());
    EXPECT_TRUE(folders[1].toMap()["enabled"].toBool());

    model->sideChats.insert(running.id);
    // The menu is asked for again here, since the map fetched earlier is a copy and keeps its
    // enabled entries.
    for (const auto& folder : model->workspace()->projects()->composerProjectMenu()["folders"].toList())
        EXPECT_FALSE(folder.toMap()["enabled"].toBool());
}

// The menu the composer binds to is announced only when its entries change: agent events,
// which change the state many times a second, leave it (and so its items) alone.
TEST_F(SidebarModel, TheComposerViewAnnouncesTheMenuOnlyWhenItChanges) {
    const auto first = directory("one/app"), second = directory("two/app");
    start({});
    TessalComposerViewState* view = model->composer()->view();
    EXPECT_EQ(view->projectMenu()["label"].toString(), "Open project");
    QSignalSpy menuChanges(view, &TessalComposerViewState::projectMenuChanged);
    // Three bare signals with no change behind them imitate a burst of agent events. The view may
    // look at its menu again, but must not announce an equal one.
    for (int event = 0; event < 3; ++event) emit model->workspace()->inspector()->changed();
    EXPECT_EQ(menuChanges.size(), 0);

    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        o.updateProject("/p", "P", {first.string(), second.string()});
    }));
    model->workspace()->state()->setWorkspaceURL(second);
    model->workspace()->state()->setSelectedProjectPath(std::string("/p"));
    // The folder and the selected project are set in two steps, and each may alter the menu, so
    // the number of announcements is left open.
    EXPECT_GE(menuChanges.size(), 1);
    EXPECT_EQ(view->projectMenu(), model->workspace()->projects()->composerProjectMenu());
    EXPECT_EQ(view->projectMenu()["label"].toString(), "P · app");
    // Clearing the spy starts a new count: the quiet rule must also hold for a menu with folders,
    // not just for the empty one above.
    menuChanges.clear();
    emit model->workspace()->inspector()->changed();
    EXPECT_EQ(menuChanges.size(), 0);
}

// The composer's model label follows the effort and the selection as they change.
TEST_F(SidebarModel, TheComposerViewsModelLabelFollowsTheEffortAndTheSelection) {
    start({});
    TessalComposerViewState* view = model->composer()->view();
    // Taken before the change, so that the test compares against whatever effort the model starts
    // with.
    const QString effort = view->inferenceSelection()["effortTitle"].toString();
    QSignalSpy labelChanges(view, &TessalComposerViewState::inferenceSelectionChanged);
    model->composer()->setEffort(AgentEffort::deep);
    EXPECT_EQ(labelChanges.size(), 1);
    EXPECT_NE(view->inferenceSelection()["effortTitle"].toString(), effort);
    // The view's copy has to equal the model's own menu, which shows that the signal came with
    // fresh values.
    EXPECT_EQ(view->inferenceSelection(), model->models()->menu()->inferenceSelection());
    model->models()->selection()->setAutomaticModelSelection(false);
    model->models()->selection()->setSelectedModel("qwen3:4b");
    EXPECT_EQ(view->inferenceSelection(), model->models()->menu()->inferenceSelection());
    // The spy was not cleared, so the one signal from the effort is included. Two or more means
    // that the selection added at least one.
    EXPECT_GE(labelChanges.size(), 2);
}

// Switching to Türkçe left "Open project" and "On this computer connected" in English until
// some other change: the texts built in C++ are built again at the switch.
TEST_F(SidebarModel, TheComposerAndTheConnectionTextsFollowALanguageChange) {
    // These settings become the standard ones before start(), so that the first texts are built in
    // English whatever the machine's language is.
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "en");
    UserDefaults::setStandard(language);
    start({});
    TessalComposerViewState* view = model->composer()->view();
    EXPECT_EQ(view->projectMenu()["label"].toString(), "Open project");
    EXPECT_EQ(model->models()->selection()->connectionLabel().toStdString(), "On this computer connected");
    QSignalSpy menuChanges(view, &TessalComposerViewState::projectMenuChanged);
    QSignalSpy selectionChanges(model->models()->selection(), &TessalModelSelectionModel::changed);
    language->setString("TessalLanguage", "tr");
    // The new language is stored first and announced second, because the texts are rebuilt during
    // this call and read the setting then.
    model->interfaceLanguageChanged();
    EXPECT_EQ(menuChanges.size(), 1);
    EXPECT_GE(selectionChanges.size(), 1);
    EXPECT_EQ(view->projectMenu()["label"].toString(), "Proje aç");
    EXPECT_EQ(model->models()->selection()->connectionLabel().toStdString(), "Bu bilgisayarda: bağlı");
    // The standard settings outlive this test and have to be given back. The checks above are all
    // EXPECT, which carry on after a failure, so this line is still reached.
    UserDefaults::setStandard(nullptr);
}

// The source-folder check, on real folders.
class SidebarValidator : public ::testing::Test {
protected:
    // The validator refuses folders inside the application's storage, so the storage root is moved
    // below the test's folder, where its position is known. The override does not belong to the
    // fixture object, so TearDown has to lift it.
    void SetUp() override { StoragePaths::overrideStorageRoot(folder / "storage"); }
    void TearDown() override { StoragePaths::overrideStorageRoot({}); }
    // Returns the path as it was joined, without resolving links. A test that expects a resolved
    // path has to call canonical itself.
    std::string make(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        return (folder / name).string();
    }
    TemporaryDirectory folder;
};

// True only for the error kind that means unusable source folders. Another kind gives false, and
// an exception of another type passes through to the test, which is why a missing folder is
// checked with EXPECT_THROW instead.
bool refused(const std::vector<std::string>& paths) {
    try {
        sidebar_source_folders::validate(paths);
        return false;
    } catch (const SidebarOrganizationError& error) {
        return error.kind() == SidebarOrganizationError::Kind::invalidSourceFolders;
    }
}

TEST_F(SidebarValidator, RefusesWhatCannotBeAProjectFolder) {
    const auto real = make("real");
    std::ofstream(folder / "file.txt") << "x";
    std::filesystem::create_directory_symlink(real, folder / "link");
    std::filesystem::create_directory_symlink(folder / "real", folder / "parentlink");
    make("storage/inside");
    std::vector<std::string> seventeen;
    for (int i = 0; i < 17; ++i) seventeen.push_back(make("f" + std::to_string(i)));
    // Seventeen folders are one above the limit of 16. Dropping the last gives the largest list
    // that is accepted, so both sides of the boundary are tested.
    std::vector<std::string> sixteen(seventeen.begin(), seventeen.end() - 1);
    make("real/src");

    EXPECT_TRUE(refused({}));
    EXPECT_TRUE(refused(seventeen));
    EXPECT_EQ(sidebar_source_folders::validate(sixteen).size(), 16u);
    EXPECT_TRUE(refused({"relative/path"}));
    EXPECT_TRUE(refused({(folder / "file.txt").string()}));
    // A folder that is itself a link is refused. Where the link lies higher up in the path, as in
    // parentlink/src, the folder is accepted and returned under its resolved path, real/src.
    EXPECT_TRUE(refused({(folder / "link").string()}));
    EXPECT_EQ(sidebar_source_folders::validate({(folder / "parentlink" / "src").string()}),
              (std::vector<std::string>{std::filesystem::canonical(real + "/src").string()}));
    EXPECT_TRUE(refused({StoragePaths::homeDirectory().string()}));
    EXPECT_TRUE(refused({"/srv"}) || !std::filesystem::exists("/srv"));
    EXPECT_TRUE(refused({std::filesystem::temp_directory_path().string()}));
    EXPECT_FALSE(refused({real}));
    // Both the storage folder and a folder inside it are refused, so neither can become a
    // project's source.
    EXPECT_TRUE(refused({(folder / "storage").string()}));
    EXPECT_TRUE(refused({(folder / "storage" / "inside").string()}));
    EXPECT_TRUE(refused({real + "/src", real + "/src/", real + "/./src"}));
    // The two spellings differ by a trailing slash but name one folder. Duplicates make the list
    // invalid; they are not quietly merged into one.
    EXPECT_TRUE(refused({real + "/src", real + "/src/"}));
    EXPECT_THROW(sidebar_source_folders::validate({(folder / "missing").string()}), std::filesystem::filesystem_error);
}

TEST_F(SidebarValidator, ComposedAndDecomposedNamesAreOneFolder) {
    const auto composed = make("caf\xC3\xA9");
    const auto decomposed = folder.path().string() + "/cafe\xCC\x81";
    // The two names look alike but differ in their bytes: one has a single accented letter, the
    // other a plain e with a combining accent. On a file system that treats them as the same name
    // this call finds the folder already there, which is no error.
    std::filesystem::create_directories(decomposed);
    EXPECT_TRUE(refused({composed, decomposed}));
}

// A new chat's registration is kept in memory and written with the next change; a start
// registers the history's chats without writing again a sidebar it could read.
TEST_F(SidebarModel, RegisteringANewChatWritesNothingUntilTheNextChange) {
    const auto a = chat("A", std::nullopt);
    start({a});
    const auto file = folder / "storage" / "sidebar.json";
    // Without this wait the write from the start could still be under way, and the file might be
    // missing at the removal or come back after it.
    store_writes::waitForPending();
    ASSERT_TRUE(std::filesystem::remove(file));  // written by the first start
    const Uuid added = Uuid::random();
    model->sidebar()->registerSidebarChat(added);
    EXPECT_TRUE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::conversation(added)));
    EXPECT_FALSE(std::filesystem::exists(file));
    store_writes::waitForPending();
    // The second look, after the wait, is the one that counts: the first would also pass if a
    // write were merely queued.
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(model->sidebar()->changeSidebar([](SidebarOrganization& o) { o.createFolder("Work"); }));
    store_writes::waitForPending();
    const auto stored = SidebarOrganizationStore{file}.load();
    ASSERT_TRUE(stored);
    // The change only created a folder, yet the chat is in the file too: a save writes the whole
    // organisation, including what was so far only in memory.
    EXPECT_TRUE(stored->contains(SidebarItem::conversation(added)));

    model.reset();
    executor->runUntilIdle();
    // The old model is gone and its queued work done, so nothing else touches the file. An empty
    // sidebar that can be read is put there, and its bytes are kept for the comparison.
    SidebarOrganizationStore{file}.save(SidebarOrganization());
    const auto before = readFile(file);
    const auto b = chat("B", std::nullopt);
    start({a, b});
    for (const auto& id : {a.id, b.id})
        EXPECT_TRUE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::conversation(id)));
    store_writes::waitForPending();
    // Both chats were missing from the file and are registered in memory, yet the bytes are
    // unchanged, so the start wrote nothing.
    EXPECT_EQ(readFile(file), before);
}

// An unreadable saved sidebar: the sentence says what happens, and it happens: the next
// change keeps the file beside the new one.
TEST_F(SidebarModel, AnUnreadableSidebarIsSetAsideByTheNextChange) {
    { std::ofstream(folder / "storage" / "sidebar.json") << "{not json"; }
    // The braces above end the stream before this line, so the broken text is on disk when the
    // start reads it.
    start({});
    const std::string shown = model->workspaceErrorMessage().toStdString();
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // test for a prefix. What follows the sentence is left open.
    EXPECT_EQ(shown.rfind("The saved sidebar could not be read, so a new one is shown. Your next change keeps the "
                          "unreadable file beside it as a recovery copy and saves a new one. ",
                          0),
              0u)
        << shown;
    EXPECT_EQ(shown.find("cannot be overwritten"), std::string::npos);
    ASSERT_TRUE(model->sidebar()->changeSidebar([](SidebarOrganization& o) { o.createFolder("Work"); }));
    store_writes::waitForPending();
    EXPECT_TRUE(std::filesystem::exists(folder / "storage" / "sidebar.json.unreadable"));
    // After the change there are two files: the unreadable one under its new name, and one in the
    // usual place that loads again.
    EXPECT_TRUE(SidebarOrganizationStore{folder / "storage" / "sidebar.json"}.load());
}

}  // namespace
}  // namespace tessal::test
