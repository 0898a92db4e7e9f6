/*
 * Runs folder loads, development refreshes and sidebar changes on the whole application model over
 * a temporary storage root. A load finishes only when the test drives the executor, so a test can
 * start a second load, adopt a folder or check the loading flag in between. Loads and refreshes
 * that have been overtaken must publish nothing, and a banner may be cleared only by the part that
 * raised it. Failures are kept in a form that can be worded again, so the tests switch the
 * language and read the same failure without opening the folder a second time. The sidebar tests
 * reuse the same fixture.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Crypto.h"
#include "Platform/StoragePaths.h"
#include "Platform/StoreWrites.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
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

// Owns the temporary directory, the model and the executor that the model's work runs on. Folders
// for the tests are made beside the storage directory, not inside it, because Tessal refuses to
// open its own storage as a project.
class WorkspaceLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // Development workspaces keep their journals under the storage root.
        StoragePaths::overrideStorageRoot(folder / "storage");
        model = std::make_unique<ProjectsAppModel>(folder / "storage", trace, executor, sleeper);
    }
    void TearDown() override {
        // Work still waiting is run while the model is alive, then the model is destroyed, and the
        // storage root is put back last, so that nothing left over runs against the default root.
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }

    // The name may contain slashes, as in app/main, and the parent folders are created with it.
    // The path comes back in canonical form because opening a folder through a symbolic link is
    // refused and because the tests compare paths as text.
    std::filesystem::path project(const std::string& name) {
        const auto path = folder / name;
        std::filesystem::create_directories(path);
        std::ofstream(path / "main.txt") << "hello";
        return std::filesystem::canonical(path);
    }

    // Starts a load and runs the main thread until it has ended.
    void load(const std::filesystem::path& path, std::optional<std::string> projectPath = std::nullopt) {
        // The callback runs for a failed load as well, so this wait ends either way and the caller
        // has to check the outcome. The flag is a local captured by reference, which holds because
        // the function does not return before the callback has set it.
        bool done = false;
        model->workspace()->loadWorkspaceFolder(path, std::nullopt, std::nullopt, std::move(projectPath),
                                                [&done] { done = true; });
        executor->runUntil([&done] { return done; });
    }

    // Makes `language` the interface language and tells every shown text.
    static void chooseLanguage(const char* language) {
        // A null language takes the test's own defaults away again. Tests that change the language
        // must end with that, since the standard defaults are shared by the whole process.
        if (language) {
            auto chosen = UserDefaults::inMemory();
            chosen->setString("TessalLanguage", language);
            UserDefaults::setStandard(chosen);
        } else {
            UserDefaults::setStandard(nullptr);
        }
        // The announcement has to come after the defaults are replaced, because the texts are
        // worded anew from the language then in force.
        TessalLanguageChanges::instance().announce();
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<ProjectsAppModel> model;
};

// Both loads are started before the executor runs, so the first is overtaken while still under
// way. It must leave no trace: no open folder, no kept development workspace and no entry among
// the recent ones.
TEST_F(WorkspaceLoading, ALaterSelectionMakesTheEarlierLoadPublishNothing) {
    const auto a = project("a");
    const auto b = project("b");
    int ended = 0;
    model->workspace()->loadWorkspaceFolder(a, std::nullopt, std::nullopt, std::nullopt, [&ended] { ++ended; });
    // B's selection replaces A's token while A's listing runs.
    model->workspace()->loadWorkspaceFolder(b, std::nullopt, std::nullopt, std::nullopt, [&ended] { ++ended; });
    // The overtaken load still calls its callback, so two endings are expected and not one.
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
    // A search for the text at position zero only, so this tests how the message begins. The rest
    // depends on the folder's path and the reason.
    EXPECT_EQ(model->workspaceError()->message.rfind("Workspace could not be opened. ", 0), 0u);
    EXPECT_EQ(model->statusMessage(), "Project unavailable · Open it again or choose another project.");
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    // The success takes away both the banner and the status that the failed open had left.
    load(project("p"));
    EXPECT_FALSE(model->workspaceError());
    EXPECT_FALSE(model->statusMessage());

    // This banner does not come from a failed open, so the successful load below has to leave it
    // standing.
    model->setErrorMessage("Another part's failure.");
    load(project("q"));
    ASSERT_TRUE(model->workspaceError());
    EXPECT_EQ(model->workspaceError()->message, "Another part's failure.");
}

// A project folder deleted since it was chosen: the banner says what became of it, and Work
// says why nothing goes out and what to do, both in the interface language of the moment,
// with no word of the system's left in English.
TEST_F(WorkspaceLoading, AFolderThatIsGoneSaysSoInTheInterfaceLanguage) {
    const auto gone = folder / "deleted";
    // Agent mode and a draft are set up first, so that neither an empty message nor Chat mode
    // explains why sending is refused below.
    ASSERT_TRUE(model->conversations()->selectComposerMode(ComposerMode::agent));
    model->composer()->setDraft("Hello");
    load(gone);
    ASSERT_TRUE(model->workspaceError());
    EXPECT_FALSE(model->workspace()->state()->projectOpen());
    EXPECT_EQ(model->workspace()->state()->workspaceURL(), gone) << "the chosen folder stays chosen";
    // The whole sentences are written out for each language, with the folder in that language's
    // own quotation marks, so a part left untranslated fails the comparison.
    const struct {
        const char* language;
        std::string banner;
        std::string why;
    } languages[] = {
        {"en",
         "Workspace could not be opened. The folder \u201c" + gone.string() +
             "\u201d no longer exists. It may have been moved, renamed or deleted.",
         "Project unavailable · Open it again or choose another project."},
        {"tr",
         "Çalışma alanı açılamadı. \u201c" + gone.string() +
             "\u201d klasörü artık yok. Taşınmış, yeniden adlandırılmış ya da silinmiş olabilir.",
         "Proje kullanılamıyor · Yeniden açın veya başka bir proje seçin."},
        {"uk",
         "Не вдалося відкрити робочий простір. Папки «" + gone.string() +
             "» більше не існує. Можливо, її переміщено, перейменовано або видалено.",
         "Проєкт недоступний · Відкрийте його знову або виберіть інший проєкт."},
    };
    // The folder is not opened again inside the loop. The one failure above must be worded anew
    // for each language, which could not work if the model kept only a finished sentence.
    for (const auto& language : languages) {
        SCOPED_TRACE(language.language);
        auto chosen = UserDefaults::inMemory();
        chosen->setString("TessalLanguage", language.language);
        UserDefaults::setStandard(chosen);
        TessalLanguageChanges::instance().announce();
        EXPECT_EQ(model->workspaceErrorMessage().toStdString(), language.banner);
        EXPECT_EQ(model->conversations()->announcedWhyNoSend().toStdString(), language.why);
        EXPECT_FALSE(model->conversations()->canSend());
    }
    // Puts the shared defaults back, so that later tests in this process do not run in the last
    // language of the table.
    UserDefaults::setStandard(nullptr);
    TessalLanguageChanges::instance().announce();
}

// Every road by which a folder's open fails: the banner names the folder and says why, and
// what to do, in the interface language of the moment, with no sentence of the lower
// layers or the system left in English.
TEST_F(WorkspaceLoading, EveryFailedOpenSaysWhichFolderAndWhyInTheInterfaceLanguage) {
    const auto p = project("p");
    std::ofstream(folder / "notes.txt") << "notes";
    // A link to a folder that would open by its own path, so the link is the reason for the
    // refusal.
    std::filesystem::create_directory_symlink(p, folder / "linked");
    // Both folders exist under one project root, but only app/main is attached below. Opening
    // app/old for that project therefore fails on the attachment and not on the disk.
    const auto app = project("app/main");
    const auto old = project("app/old");
    const auto appRoot = std::filesystem::canonical(folder / "app").string();
    ASSERT_TRUE(model->sidebar()->changeSidebar(
        [&](SidebarOrganization& organization) { organization.updateProject(appRoot, "app", {app.string()}); }));
    // A change history that Tessal kept for the project and can no longer use.
    const auto broken = project("broken");
    // The history's directory is named after the SHA-256 of the project's path. The text hashed
    // here must be exactly the path that is opened later, which the canonical form from project()
    // provides.
    const auto history = folder / "storage" / "DevelopmentProjects" / crypto::sha256Hex(broken.string());
    std::filesystem::create_directories(history);
    // This is well-formed JSON, but its rootPath names a folder other than the project's, so the
    // history cannot belong to it.
    std::ofstream(history / "changes.json") << R"({"schemaVersion":7,"rootPath":"elsewhere","changes":[]})";

    // Puts a path between the quotation marks of one language; the caller chooses the pair.
    const auto q = [](const std::filesystem::path& path, const char* open, const char* close) {
        return open + path.string() + close;
    };
    const std::string en = "Workspace could not be opened. ";
    const std::string tr = "Çalışma alanı açılamadı. ";
    const std::string uk = "Не вдалося відкрити робочий простір. ";
    const auto gone = folder / "gone";
    const auto file = folder / "notes.txt";
    const auto link = folder / "linked";
    const auto storage = folder / "storage";
    // A single name of 300 characters, above the 255 that common file systems allow, so the folder
    // cannot be created and is only named.
    const auto longName = folder / std::string(300, 'n');
    // The texts leave out the opening sentence, which is the same for all roads and is put in
    // front when they are compared. The project is given for the one road where a folder is opened
    // on behalf of a project.
    const struct {
        const char* road;
        std::filesystem::path folder;
        std::optional<std::string> project;
        std::string en, tr, uk;
    } roads[] = {
        {"gone", gone, std::nullopt,
         "The folder " + q(gone, "“", "”") + " no longer exists. It may have been moved, renamed or deleted.",
         q(gone, "“", "”") + " klasörü artık yok. Taşınmış, yeniden adlandırılmış ya da silinmiş olabilir.",
         "Папки " + q(gone, "«", "»") + " більше не існує. Можливо, її переміщено, перейменовано або видалено."},
        {"a file", file, std::nullopt, q(file, "“", "”") + " is a file, not a folder. Choose the project’s folder.",
         q(file, "“", "”") + " bir klasör değil, bir dosya. Projenin klasörünü seçin.",
         q(file, "«", "»") + " — це файл, а не папка. Виберіть папку проєкту."},
        {"a link", link, std::nullopt,
         q(link, "“", "”") + " is a symbolic link, or leads through one. Choose the folder it points to.",
         q(link, "“", "”") +
             " bir sembolik bağlantı ya da bir sembolik bağlantının içinden geçiyor. Bağlantının gösterdiği "
             "klasörü seçin.",
         q(link, "«", "»") +
             " — символічне посилання або шлях, що проходить через нього. Виберіть папку, на яку воно вказує."},
        {"Tessal's own storage", storage, std::nullopt,
         "The folder " + q(storage, "“", "”") +
             " cannot be a project: Tessal opens neither the root, system or home folder nor a folder that holds "
             "its own files or your credentials. Choose a specific project folder.",
         q(storage, "“", "”") +
             " klasörü proje olamaz: Tessal kök, sistem ya da ev klasörünü ve kendi dosyalarını veya kimlik "
             "bilgilerinizi içeren bir klasörü açmaz. Belirli bir proje klasörü seçin.",
         "Папка " + q(storage, "«", "»") +
             " не може бути проєктом: Tessal не відкриває ні кореневу, системну чи домашню папку, ні папку з "
             "власними файлами Tessal або вашими обліковими даними. Виберіть конкретну папку проєкту."},
        {"a path too long", longName, std::nullopt,
         "The path of the folder " + q(longName, "“", "”") +
             " is too long to open. Move the project to a shorter path.",
         q(longName, "“", "”") + " klasörünün yolu, açılamayacak kadar uzun. Projeyi daha kısa bir yola taşıyın.",
         "Шлях до папки " + q(longName, "«", "»") +
             " задовгий, щоб її відкрити. Перемістіть проєкт у місце з коротшим шляхом."},
        {"a source folder taken from its project", old, appRoot,
         "This chat’s source folder is no longer attached. Select a source folder to start a new chat.",
         "Bu sohbetin kaynak klasörü artık bağlı değil. Yeni bir sohbet başlatmak için bir kaynak klasör seçin.",
         "Папка джерела цього чату більше не під’єднана. Виберіть папку джерела, щоб почати новий чат."},
        {"its change history", broken, std::nullopt,
         "Tessal could not open the change history it keeps for the project " + q(broken, "“", "”") +
             ", so the project was not opened. Open it again, or choose another project.",
         "Tessal, " + q(broken, "“", "”") +
             " projesi için tuttuğu değişiklik geçmişini açamadı; bu yüzden proje açılmadı. Yeniden açın veya "
             "başka bir proje seçin.",
         "Tessal не зміг відкрити історію змін, яку зберігає для проєкту " + q(broken, "«", "»") +
             ", тому проєкт не відкрито. Відкрийте його знову або виберіть інший проєкт."},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // Each road is opened in English and then read in the other two languages without a new
        // load, so an English sentence stored at the time of the failure would show up.
        chooseLanguage("en");
        load(road.folder, road.project);
        ASSERT_TRUE(model->workspaceError());
        // Checked for each road, because a project left open from an earlier step would make the
        // banner misleading.
        EXPECT_FALSE(model->workspace()->state()->projectOpen());
        EXPECT_EQ(model->workspaceErrorMessage().toStdString(), en + road.en);
        chooseLanguage("tr");
        EXPECT_EQ(model->workspaceErrorMessage().toStdString(), tr + road.tr);
        // The status is the same for all roads: the banner gives the reason, the status only says
        // that the project is unavailable.
        EXPECT_EQ(model->statusMessage(), "Proje kullanılamıyor · Yeniden açın veya başka bir proje seçin.");
        chooseLanguage("uk");
        EXPECT_EQ(model->workspaceErrorMessage().toStdString(), uk + road.uk);
        EXPECT_EQ(model->statusMessage(), "Проєкт недоступний · Відкрийте його знову або виберіть інший проєкт.");
    }
    chooseLanguage(nullptr);
    // The folders that open still do.
    load(p);
    // This is the folder that was refused through its link above; by its own path it opens and
    // takes the last road's banner away.
    EXPECT_FALSE(model->workspaceError());
    EXPECT_TRUE(model->workspace()->state()->developmentWorkspace);
}

// A new chat on a folder whose open failed: the status says the project is unavailable,
// not that opening it would enable edits.
TEST_F(WorkspaceLoading, ANewChatOnAFolderWhoseOpenFailedSaysTheProjectIsUnavailable) {
    load(folder / "gone");
    ASSERT_TRUE(model->workspace()->state()->workspaceOpeningError);
    // The new chat sets the status afresh, and it must take the recorded failure into account and
    // not just the fact that a folder is chosen but not open.
    model->conversations()->newConversation();
    EXPECT_EQ(model->statusMessage(), "Project unavailable · Open it again or choose another project.");
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat) << "where a first message can go";
}

// Clearing the workspace forgets a failed open with the folder: its flag, its banner and
// the status about that folder.
TEST_F(WorkspaceLoading, ClearingTheWorkspaceForgetsTheFailedOpen) {
    load(folder / "gone");
    ASSERT_TRUE(model->workspace()->state()->workspaceOpeningError);
    ASSERT_TRUE(model->workspaceError());
    model->conversations()->newConversation();
    // This text begins exactly like the banner of a failed open but was set by another part.
    // Clearing the workspace must therefore tell the two apart by something other than their
    // wording.
    model->setErrorMessage("Workspace could not be opened. Again.");
    model->workspace()->clearWorkspace();
    EXPECT_FALSE(model->workspace()->state()->workspaceOpeningError);
    EXPECT_FALSE(model->workspace()->state()->workspaceURL());
    EXPECT_FALSE(model->statusMessage());
    ASSERT_TRUE(model->workspaceError()) << "another banner stays";
    EXPECT_EQ(model->workspaceError()->message, "Workspace could not be opened. Again.");

    // The same failure again, this time with its own banner still showing when the workspace is
    // cleared.
    load(folder / "gone");
    ASSERT_TRUE(model->workspaceError());
    model->workspace()->clearWorkspace();
    EXPECT_FALSE(model->workspaceError()) << "the failed open's own banner goes with it";
    EXPECT_FALSE(model->workspace()->state()->workspaceOpeningError);
    // A folder chosen afterwards and not yet open is not taken for one whose open failed.
    model->workspace()->state()->setWorkspaceURL(project("p"));
    model->conversations()->newConversation();
    EXPECT_EQ(model->statusMessage(), "Open this project to enable local edits.");
}

TEST_F(WorkspaceLoading, TheSameFolderKeepsItsDevelopmentWorkspaceAndEightRecentsStay) {
    const auto p = project("p");
    load(p);
    // The pointer is kept so that the check below compares the object itself: after another folder
    // was open in between, the first one must come back as the same development workspace and not
    // as an equal new one.
    const auto first = model->workspace()->state()->developmentWorkspace;
    load(project("other"));
    load(p);
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace, first);
    // Eleven different folders have been opened by the end: p, other, and n0 to n8. The eight
    // latest stay, newest first, so n8 leads the list and p, other and n0 have dropped out.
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
    // Two files written through the development workspace give the two changes that the refresh
    // has to find.
    development->writeFile("a.txt", "a");
    development->writeFile("b.txt", "b");
    bool done = false;
    model->workspace()->refreshDevelopmentState(development, model->workspace()->state()->workspaceURL(),
                                                [&done] { done = true; });
    executor->runUntil([&done] { return done; });
    ASSERT_EQ(model->workspace()->inspector()->developmentChanges.size(), 2u);
    // The refresh selects a change by itself when none was selected before.
    const auto first = model->workspace()->inspector()->selectedChangePath;
    ASSERT_TRUE(first);
    // A choice made by hand, which the next published result must not replace as long as b.txt is
    // still among its changes.
    model->workspace()->inspector()->selectedChangePath = "b.txt";
    const auto changes = development->changes();
    // Two refreshes that end out of order: the older one publishes nothing.
    model->workspace()->publishDevelopmentState(11, development, model->workspace()->state()->workspaceURL(), {},
                                                changes, nullptr);
    EXPECT_EQ(model->workspace()->inspector()->selectedChangePath, "b.txt");
    // The first argument orders the results. After 11, a result numbered 10 is late and is
    // dropped; its empty list would otherwise wipe out both changes. Number 12 is newer and is
    // taken.
    model->workspace()->publishDevelopmentState(10, development, model->workspace()->state()->workspaceURL(), {}, {},
                                                nullptr);
    EXPECT_EQ(model->workspace()->inspector()->developmentChanges.size(), 2u);
    model->workspace()->publishDevelopmentState(12, development, model->workspace()->state()->workspaceURL(), {}, {},
                                                nullptr);
    // The selection goes with the changes, so it never names one that is no longer listed.
    EXPECT_TRUE(model->workspace()->inspector()->developmentChanges.empty());
    EXPECT_FALSE(model->workspace()->inspector()->selectedChangePath);
}

TEST_F(WorkspaceLoading, AnAdoptedFolderDuringALoadReopensTheSendGate) {
    const auto p = project("p");
    bool done = false;
    // The executor is not run yet, so the load stays under way, with its flag and its status set,
    // while the folder is adopted.
    model->workspace()->loadWorkspaceFolder(p, std::nullopt, std::nullopt, std::nullopt, [&done] { done = true; });
    ASSERT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    ASSERT_EQ(model->statusMessage(), "Opening project…");
    // Adopting a finished pair of workspaces for the same folder ends the loading state at once,
    // without waiting for the load that is still pending.
    model->workspace()->setCreatedProjectWorkspace(std::make_shared<ProjectWorkspace>(p),
                                                   std::make_shared<DevelopmentWorkspace>(p));
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_FALSE(model->statusMessage());
    // The overtaken load is now allowed to finish, to show that its ending does not bring the
    // loading state back.
    executor->runUntil([&done] { return done; });
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace()) << "the stale load leaves the flag alone";
}

TEST_F(WorkspaceLoading, BindingAndAttachmentChecks) {
    // Having neither a project nor a folder counts as attached, whereas a selected project needs
    // an open folder.
    EXPECT_TRUE(model->workspace()->selectedProjectSourceFolderIsAttached()) << "no project, no folder";
    model->workspace()->state()->setSelectedProjectPath("/somewhere");
    EXPECT_FALSE(model->workspace()->selectedProjectSourceFolderIsAttached()) << "a project but no open folder";
    // The project is taken away before the load, so the folder is opened on its own and the last
    // check covers a folder without a project.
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
    // A copy that differs in its identifier and source folder, so the two chats share the project
    // and the mode and are told apart by the attachment alone.
    Conversation current = stale;
    current.id = Uuid::random();
    current.workspacePath = attached.string();
    TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({stale, current});
    // The first model was built before the chats were saved, so a new one is made over the same
    // storage to read them.
    model = std::make_unique<ProjectsAppModel>(folder / "storage", trace, executor, sleeper);
    // Attaches only app/main. The other folder still exists on disk, so the first chat is turned
    // away because of the project's list and not because its folder is gone.
    ASSERT_TRUE(model->sidebar()->changeSidebar(
        [&](SidebarOrganization& organization) { organization.updateProject(root, "app", {attached.string()}); }));

    model->selectChatID(stale.id, true);
    // The chat stays selected and its project stays active although no folder is opened, so that
    // another source folder can be picked from that project. No load is started either.
    EXPECT_EQ(model->selectedConversationID(), stale.id);
    EXPECT_FALSE(model->workspace()->state()->workspaceURL());
    EXPECT_EQ(model->workspace()->state()->selectedProjectPath(), root);
    EXPECT_EQ(model->statusMessage(),
              "This chat’s source folder is no longer attached. Select a source folder to start a new chat.");
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());

    model->selectChatID(current.id, true);
    // The attached folder has not been loaded yet, so selecting this chat starts a load, which
    // then needs the executor to finish.
    ASSERT_TRUE(model->workspace()->state()->isLoadingWorkspace());
    executor->runUntil([this] { return !model->workspace()->state()->isLoadingWorkspace(); });
    ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);
    EXPECT_TRUE(model->workspace()->selectedProjectBindingMatches());
    // Back to the first chat and again to this one: its folder is loaded, nothing reloads.
    model->conversations()->newConversation();
    model->workspace()->state()->setSelectedProjectPath(root);
    // Kept to compare the object after the chat is selected again.
    const auto loaded = model->workspace()->state()->developmentWorkspace;
    model->selectChatID(current.id, true);
    // Read straight after the selection, without running the executor: a load that had been
    // started would still be marked as under way here.
    EXPECT_FALSE(model->workspace()->state()->isLoadingWorkspace());
    EXPECT_EQ(model->workspace()->state()->developmentWorkspace, loaded);
}

// Adds nothing to the fixture; the separate name puts the sidebar tests in a suite of their own.
class SidebarChanges : public WorkspaceLoading {};

TEST_F(SidebarChanges, AnEqualChangeWritesNothingAndClearsOnlyTheSidebarsBanner) {
    const auto folderID = model->sidebar()->createSidebarFolder("Work", std::nullopt);
    ASSERT_TRUE(folderID);
    const auto file = folder / "storage" / "sidebar.json";
    // The sidebar's file is written in the background, so pending writes have to end before its
    // presence means anything. The same wait is needed further down before its absence does.
    store_writes::waitForPending();
    ASSERT_TRUE(std::filesystem::exists(file));
    // The refused name also raises the sidebar's own banner, which the equal change below is
    // expected to clear.
    EXPECT_FALSE(model->sidebar()->createSidebarFolder("", std::nullopt)) << "an invalid name";
    ASSERT_TRUE(model->workspaceError());
    // Removed so that any later write would bring the file back and be noticed.
    std::filesystem::remove(file);
    // Sets the folder to the state it already has. The organization stays equal, so there is
    // nothing to save, yet the call counts as a success and clears the banner.
    model->sidebar()->setSidebarFolderExpanded(
        *folderID, model->sidebar()->state()->sidebarOrganization().isFolderExpanded(*folderID));
    store_writes::waitForPending();
    EXPECT_FALSE(std::filesystem::exists(file)) << "an equal organisation is not written";
    EXPECT_FALSE(model->workspaceError()) << "the sidebar's own banner is cleared";

    // The banner now belongs to another part, so a successful sidebar change has to leave it
    // alone.
    model->setErrorMessage("Another part's failure.");
    model->sidebar()->setSidebarFolderExpanded(*folderID, true);
    ASSERT_TRUE(model->workspaceError());
    EXPECT_EQ(model->workspaceError()->message, "Another part's failure.");
}

TEST_F(SidebarChanges, NewItemsOpenTheirFolderChain) {
    const auto top = *model->sidebar()->createSidebarFolder("Top", std::nullopt);
    const auto middle = *model->sidebar()->createSidebarFolder("Middle", top);
    const auto inner = *model->sidebar()->createSidebarFolder("Inner", middle);
    // All three are closed by hand, since creating the nested folders may have opened the outer
    // ones. The folder added to inner must then open inner itself and both of its ancestors.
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
    // Built anew so that it reads the chat saved just above.
    model = std::make_unique<ProjectsAppModel>(folder / "storage", trace, executor, sleeper);
    struct Row {
        std::string title;
        bool accepted;
        std::string stored;
    };
    // The limit is tested on both sides: 120 characters are accepted and 121 are not. Spaces at
    // the ends are removed before the name is stored, so a name of spaces alone counts as empty,
    // and a tab inside a name is refused. After each refusal the last accepted name must still be
    // there, so the order of the rows matters.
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
    // The name is within the rule, so the refusal comes from the identifier, which belongs to no
    // chat.
    EXPECT_FALSE(model->sidebar()->renameConversation(Uuid::random(), "Name"));
    EXPECT_EQ(model->workspaceErrorMessage().toStdString(),
              "Use a chat name between 1 and 120 characters without line breaks.");
}

// Twenty chats of one project have a source folder each, w0 to w19. A storage without a sidebar
// file makes the model build the organization from them: the first sixteen folders, w0 to w15, are
// kept, while all twenty chats are listed.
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
    // A relative path among the recent folders cannot be taken over. It is reported in the banner,
    // and the rest of the migration still goes through.
    defaults->setJson("recentWorkspacePaths", R"(["projects/app"])");
    // A directory of its own, away from the fixture's storage, so that no sidebar file from the
    // first model is found there.
    TessalConversationHistoryStore{folder / "fresh" / "conversations.json"}.save(chats);
    model = std::make_unique<ProjectsAppModel>(folder / "fresh", trace, executor, sleeper, defaults);
    const auto& organization = model->sidebar()->state()->sidebarOrganization();
    const auto folders = organization.projectSourceFolders(root.string());
    ASSERT_EQ(folders.size(), 16u);
    EXPECT_EQ(folders.front(), (root / "w0").string());
    EXPECT_EQ(folders.back(), (root / "w15").string());
    // The cut applies to folders alone: the chats whose folders w16 to w19 were left out are still
    // listed.
    EXPECT_EQ(organization.conversationIDs().size(), 20u);
    EXPECT_TRUE(model->workspaceError()) << "the relative recent path is reported";
    EXPECT_TRUE(std::filesystem::exists(folder / "fresh" / "sidebar.json"));
}

}  // namespace
}  // namespace tessal::test
