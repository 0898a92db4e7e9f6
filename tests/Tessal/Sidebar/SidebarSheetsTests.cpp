/*
 * Drives the sidebar's name sheets and its project editor against a real application model and
 * checks what the user would read after each attempt. A test first calls start(), which builds the
 * model and hands it to the view state; requests then go through saveName() or the editor, and the
 * result is read back from the model's sidebar organisation or chat list. Refusals are expected in
 * the sheet itself, while the model's workspace error, the banner, stays as it was. The language
 * tests swap the process-wide defaults, announce the change and put the defaults back before they
 * end.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

#include "Platform/UserDefaults.h"
#include "Tessal/Sidebar/TessalSidebarProjectEditor.h"
#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal::test {
namespace {

// A given project becomes both the project path and the workspace path; without one the chat
// belongs to no project.
Conversation namedChat(const std::string& title, std::optional<std::string> project = std::nullopt) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.projectPath = project;
    chat.workspacePath = project;
    chat.updatedAt = Date::now();
    return chat;
}

// The tests share one view state, which has no model until start() has run.
class SidebarSheets : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }
    // Must come before anything that reads `shell`, which is null until then. The chats are fixed
    // here, so a test builds them first and keeps their ids for its requests.
    void start(const std::vector<Conversation>& chats) {
        shell = std::make_unique<ShellModel>(chats);
        state.setAppModel(shell->model.get());
    }
    // Builds the map a name sheet hands back on saving. The tests vary only the operation and the
    // target; an empty target means the top level for a new folder and a missing target for a
    // rename.
    QVariantMap request(const QString& operation, const QString& target) {
        return {{"id", "r"}, {"operation", operation}, {"targetID", target}, {"title", "T"}, {"initialValue", ""}};
    }
    // The folder is created first because canonical() fails on a path that does not exist. The
    // canonical form lets a test compare paths as plain strings even when the temporary folder is
    // reached through a link.
    std::filesystem::path directory(const std::string& name) {
        std::filesystem::create_directories(shell->folder / name);
        return std::filesystem::canonical(shell->folder / name);
    }
    // Opens `editor` on a project "A" of one folder; false when the project could not be made.
    [[nodiscard]] bool openProjectOfOneFolder(TessalSidebarProjectEditor& editor) {
        // Needs start() to have run. The project is keyed by the path of its first folder, and
        // that same string is handed to the editor below.
        const auto a = directory("a");
        if (!shell->model->sidebar()->changeSidebar(
                [&](SidebarOrganization& o) { o.updateProject(a.string(), "A", {a.string()}); }))
            return false;
        editor.setAppModel(shell->model.get());
        // The path has to be set before load(), which fills the name and folders from the project
        // it names.
        editor.setProjectPath(QString::fromStdString(a.string()));
        editor.load();
        return true;
    }

    // Members end in reverse order, so the view state goes before the shell whose model it points
    // to, and the localization outlives both.
    ScopedLocalization localization;
    std::unique_ptr<ShellModel> shell;
    TessalSidebarViewState state;
};

TEST_F(SidebarSheets, SaveNameCarriesOutEachRequestOrSaysWhyNot) {
    auto chat = namedChat("Alpha");
    start({chat});
    AppModel& model = *shell->model;
    const QString chatID = QString::fromStdString(chat.id.text());
    // An invalid QVariant stands for success; a refusal comes back as a string with the reason.
    const QVariant saved;
    const QString invalidFolder =
        "Use a folder name between 1 and 80 characters without line breaks or control characters.";

    // New folders: a refusal, a success that clears the search, a nested one.
    model.sidebar()->state()->setSidebarSearchText("query");
    // A single space counts as an empty name, so it falls under the minimum of one character.
    EXPECT_EQ(state.saveName(" ", request("newFolder", "")), QVariant(invalidFolder));
    EXPECT_EQ(state.saveName("Work", request("newFolder", "")), saved);
    EXPECT_EQ(model.sidebar()->state()->sidebarSearchText(), "");
    // The refused attempt added nothing, so the front folder is the one just named "Work".
    const auto work = model.sidebar()->state()->sidebarOrganization().folders().front().id;
    const QString workID = QString::fromStdString(work.text());
    // Collapsed on purpose: when the folder is found expanded below, only the creation of the
    // nested folder can have opened it.
    ASSERT_TRUE(model.sidebar()->changeSidebar([&](SidebarOrganization& o) { o.setFolderExpanded(work, false); }));
    EXPECT_EQ(state.saveName("Clients", request("newFolder", workID)), saved);
    EXPECT_TRUE(model.sidebar()->state()->sidebarOrganization().isFolderExpanded(work));

    // Renaming a folder, a clash, and a request without a target.
    EXPECT_EQ(state.saveName("Office", request("renameFolder", workID)), saved);
    // The name is already used inside the first folder but not at the top level, so it is
    // accepted: names need to differ only among folders with the same parent. The rename that
    // follows does clash, because "Office" and this new folder both lie at the top level.
    EXPECT_EQ(state.saveName("Clients", request("newFolder", "")), saved);
    EXPECT_EQ(state.saveName("Clients", request("renameFolder", workID)),
              QVariant("A folder with this name already exists in that location."));
    // Empties the banner, so that the check after the overlong chat name sees only what that
    // refusal might have put there.
    model.setErrorMessage(std::nullopt);
    EXPECT_EQ(state.saveName("X", request("renameFolder", "")), QVariant("The name could not be saved."));
    EXPECT_EQ(state.saveName("X", request("renameChat", "")), QVariant("The name could not be saved."));

    // Renaming a chat: too long, valid, and a chat that left.
    EXPECT_EQ(state.saveName(QString(121, 'x'), request("renameChat", chatID)),
              QVariant("Use a chat name between 1 and 120 characters without line breaks."));
    // The refusal is the sheet's: the banner keeps what it showed before.
    EXPECT_FALSE(model.workspaceError());
    // With an older message in place, the next refusal must neither replace nor clear it.
    model.setErrorMessage("Earlier");
    EXPECT_EQ(state.saveName(QString(121, 'x'), request("renameChat", chatID)),
              QVariant("Use a chat name between 1 and 120 characters without line breaks."));
    EXPECT_EQ(model.workspaceError()->message, "Earlier");
    model.setErrorMessage(std::nullopt);
    // The surrounding spaces are trimmed before the name is stored, so " Beta " becomes "Beta".
    EXPECT_EQ(state.saveName(" Beta ", request("renameChat", chatID)), saved);
    EXPECT_EQ(model.chatList()->chats().front().title, "Beta");
    model.setErrorMessage(std::nullopt);
    // A fresh random id matches no chat, as when the chat was deleted while its sheet was open.
    EXPECT_EQ(state.saveName("Gone", request("renameChat", QString::fromStdString(Uuid::random().text()))),
              QVariant("The name could not be saved."));
}

TEST_F(SidebarSheets, RequestsCarryTheirTitlesAndInitialValues) {
    auto chat = namedChat("Alpha");
    start({chat});
    state.requestNewFolder("");
    EXPECT_EQ(state.nameRequest().value("title").toString(), "New sidebar folder");
    // Two requests with the same operation and target must still differ in their id; otherwise the
    // second could not be told from the first.
    const QString first = state.nameRequest().value("id").toString();
    state.requestNewFolder("");
    EXPECT_NE(state.nameRequest().value("id").toString(), first);
    state.requestRenameChat(QString::fromStdString(chat.id.text()));
    EXPECT_EQ(state.nameRequest().value("title").toString(), "Rename chat");
    EXPECT_EQ(state.nameRequest().value("initialValue").toString(), "Alpha");
    EXPECT_EQ(state.nameRequest().value("operation").toString(), "renameChat");
}

TEST_F(SidebarSheets, TheHomeFolderIsWrittenAsATilde) {
    // The home folder matches by whole path components, not by characters. "/home/anna/app" begins
    // with "/home/ann", but the next character is "a" and not a slash, so it stays as it is. A
    // home of "/" would match every absolute path and therefore shortens nothing.
    EXPECT_EQ(TessalSidebarViewState::abbreviatingHome("/home/ann", "/home/ann"), "~");
    EXPECT_EQ(TessalSidebarViewState::abbreviatingHome("/home/ann/dev/app", "/home/ann"), "~/dev/app");
    EXPECT_EQ(TessalSidebarViewState::abbreviatingHome("/home/anna/app", "/home/ann"), "/home/anna/app");
    EXPECT_EQ(TessalSidebarViewState::abbreviatingHome("/srv/app", "/"), "/srv/app");
}

// Walks one editor through its states in order: loaded, blank name, no folders, folders chosen
// again, busy, and saved. Each step builds on the edits before it, so the steps cannot be
// reordered freely.
TEST_F(SidebarSheets, ProjectEditorFollowsItsGates) {
    start({});
    AppModel& model = *shell->model;
    const auto a = directory("a"), b = directory("b"), c = directory("c");
    ASSERT_TRUE(model.sidebar()->changeSidebar([&](SidebarOrganization& o) {
        o.updateProject(a.string(), "Demo", {a.string(), b.string()});
    }));
    // The chooser's callbacks are kept instead of being answered at once, so the test decides when
    // an answer arrives and can change the model in between.
    std::vector<std::function<void(std::vector<std::string>)>> answers;
    std::vector<std::string> starts;
    const auto choose = [&](const std::string& start, auto answer) {
        starts.push_back(start);
        answers.push_back(std::move(answer));
    };
    model.sidebar()->setSidebarPorts({nullptr, choose});
    TessalSidebarProjectEditor editor;
    editor.setAppModel(&model);
    editor.setProjectPath(QString::fromStdString(a.string()));
    editor.load();
    EXPECT_EQ(editor.name(), "Demo");
    EXPECT_EQ(editor.sourceFolders(),
              (QStringList{QString::fromStdString(a.string()), QString::fromStdString(b.string())}));
    EXPECT_TRUE(editor.canSave());

    // Blank names keep Save off; removing every folder too.
    editor.setName("  ");
    EXPECT_FALSE(editor.canSave());
    editor.setName("Demo 2");
    editor.removeFolder(QString::fromStdString(b.string()));
    editor.removeFolder(QString::fromStdString(a.string()));
    EXPECT_FALSE(editor.canSave());

    // Folders come back through the chooser, once each, at the end; with no folder left
    // the chooser opens in the project's own.
    editor.addFolders();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(starts, std::vector<std::string>{a.string()});
    // Three paths become two: b, then a, and the second b is dropped although it is written with a
    // trailing slash.
    answers[0]({b.string(), a.string(), b.string() + "/"});
    EXPECT_EQ(editor.sourceFolders(),
              (QStringList{QString::fromStdString(b.string()), QString::fromStdString(a.string())}));

    // An answer that arrives after the project became busy is dropped.
    auto running = namedChat("Running", a.string());
    model.sidebar()->setSidebarPorts({nullptr, choose});
    editor.addFolders();
    // The project counts as busy here because the workspace being loaded is its own: both the
    // workspace URL and the selected project are set to a before loading is switched on.
    model.workspace()->state()->setWorkspaceURL(a);
    model.workspace()->state()->setSelectedProjectPath(a.string());
    model.workspace()->state()->setLoadingWorkspace(true);
    EXPECT_FALSE(editor.canEditFolders());
    ASSERT_EQ(answers.size(), 2u);
    answers[1]({c.string()});
    // c was dropped, so b and a remain. The project was loaded as a, b, and the different order
    // alone makes the folders count as changed in the next check.
    EXPECT_EQ(editor.sourceFolders().size(), 2);
    // Changed folders cannot be saved while busy; the loaded ones can be renamed.
    EXPECT_FALSE(editor.canSave());
    model.workspace()->state()->setLoadingWorkspace(false);
    EXPECT_TRUE(editor.canSave());
    ASSERT_TRUE(editor.save());
    // The project is still found under a, the path it was opened with, although b now comes first
    // in its folder list.
    EXPECT_EQ(model.sidebar()->state()->sidebarOrganization().projectDisplayName(a.string()), "Demo 2");
}

// The name has 81 characters, one more than the limit. The reason moves from the model to the
// editor, the editor leaves its saving state, and the next setName() clears the reason.
TEST_F(SidebarSheets, ARefusedSaveShowsTheModelsReasonUntilTheNextEdit) {
    start({});
    AppModel& model = *shell->model;
    TessalSidebarProjectEditor editor;
    ASSERT_TRUE(openProjectOfOneFolder(editor));
    editor.setName(QString(81, 'n'));
    EXPECT_FALSE(editor.save());
    EXPECT_EQ(editor.error(),
              "Use a project name between 1 and 80 characters without line breaks or control characters.");
    EXPECT_FALSE(model.workspaceError()) << "the refusal is the sheet's, not the banner's";
    EXPECT_FALSE(editor.isSaving());
    editor.setName("Fine");
    EXPECT_EQ(editor.error(), "");
    // Paths are normalised before they are compared: "/x/./y/" and "/z/../x/y" both become "/x/y",
    // so three of the four entries fold into one. The first occurrence sets the position.
    EXPECT_EQ(TessalSidebarProjectEditor::uniqueFolders({"/x/./y/", "/x/y", "/z/../x/y", "/w"}),
              (QStringList{"/x/y", "/w"}));
}

// A name sheet's refusal and a restore's, kept by the state, read in the language switched
// to while they show; a success clears them.
TEST_F(SidebarSheets, TheSheetsRefusalsFollowAChangeOfLanguage) {
    auto chat = namedChat("Alpha");
    start({chat});
    const QString chatID = QString::fromStdString(chat.id.text());
    // One signal covers both the name failure and the restore failure.
    QSignalSpy changes(&state, &TessalSidebarViewState::sheetFailuresChanged);
    EXPECT_EQ(state.saveName(QString(121, 'x'), request("renameChat", chatID)),
              QVariant("Use a chat name between 1 and 120 characters without line breaks."));
    EXPECT_EQ(state.nameFailure(), "Use a chat name between 1 and 120 characters without line breaks.");
    EXPECT_EQ(state.restoreArchivedChat(QString::fromStdString(Uuid::random().text()), false),
              QVariant("The chat could not be restored."));
    EXPECT_EQ(state.restoreFailure(), "The chat could not be restored.");

    // Forgets the signals of the two refusals, so the count below belongs to the language change
    // alone.
    changes.clear();
    auto turkish = UserDefaults::inMemory();
    turkish->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(turkish);
    // Replacing the defaults is not enough: the announcement is what makes the state notice the
    // new language. It signals once although two texts change.
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(state.nameFailure(), "Satır sonu içermeyen, 1 ile 120 karakter arasında bir sohbet adı kullanın.");
    EXPECT_EQ(state.restoreFailure(), "Sohbet geri yüklenemedi.");
    // A save that succeeds clears the name failure in whatever language is current.
    EXPECT_EQ(state.saveName("Beta", request("renameChat", chatID)), QVariant());
    EXPECT_EQ(state.nameFailure(), "");
    // The standard defaults are shared by the whole process, so leaving the Turkish ones in place
    // would change the texts later tests read.
    UserDefaults::setStandard(nullptr);
    TessalLanguageChanges::instance().announce();
}

// The refusal on an open project sheet reads in the language switched to while it shows.
TEST_F(SidebarSheets, AProjectSheetsRefusalFollowsAChangeOfLanguage) {
    start({});
    TessalSidebarProjectEditor editor;
    ASSERT_TRUE(openProjectOfOneFolder(editor));
    editor.setName(QString(81, 'n'));
    EXPECT_FALSE(editor.save());
    // Kept to show at the end that the text follows the language back as well, not just away from
    // English.
    const QString english = editor.error();
    QSignalSpy changes(&editor, &TessalSidebarProjectEditor::errorChanged);
    auto turkish = UserDefaults::inMemory();
    turkish->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(turkish);
    TessalLanguageChanges::instance().announce();
    // The editor renders the same refusal again without another save and signals the new text
    // once.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(editor.error(),
              "Satır sonu veya denetim karakteri içermeyen, 1 ile 80 karakter arasında bir proje adı "
              "kullanın.");
    UserDefaults::setStandard(nullptr);
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(editor.error(), english);
}

}  // namespace
}  // namespace tessal::test
