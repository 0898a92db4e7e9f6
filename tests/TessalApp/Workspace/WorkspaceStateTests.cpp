/*
 * Checks what the app remembers about its workspace: the development workspace, the recent
 * folders, the selected project and the stored location, along with the attachments that a new
 * workspace selection drops. Most tests create a fresh in-memory store, act on the state built
 * over it, and read back the state's getters or the store itself. Filling the store before the
 * state is built covers reading; looking into it afterwards covers saving.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Reads the recent list straight from the store, past the state object, so a test can tell a saved
// list from one merely held in memory. A missing key gives an empty list; JSON that is not an
// array of strings throws and fails the test.
std::vector<std::string> stored(const UserDefaults& defaults) {
    return nlohmann::json::parse(defaults.jsonForKey("recentWorkspacePaths").value_or("[]"))
        .get<std::vector<std::string>>();
}

// What the send and mode gates read of the workspace and the attachments announces each
// change and stays quiet when nothing changed.
TEST(WorkspaceState, TheGatesInputsAnnounceEachChange) {
    ensureQtApplication();
    TemporaryDirectory folder;
    TessalWorkspaceState workspace(UserDefaults::inMemory());
    TessalComposerAttachmentState attachments;
    QSignalSpy development(&workspace, &TessalWorkspaceState::developmentWorkspaceChanged);
    QSignalSpy files(&attachments, &TessalComposerAttachmentState::attachedFilesChanged);
    QSignalSpy pending(&attachments, &TessalComposerAttachmentState::pendingAttachmentsChanged);
    const auto project = std::make_shared<DevelopmentWorkspace>(std::filesystem::canonical(folder.path()));
    const Uuid waiting = Uuid::random();
    // One change and the signal totals expected after it. The totals run on from row to row over
    // the same objects, so a row that is added or moved shifts the numbers below it, and totals
    // equal to the row before mean that nothing fired.
    struct Row {
        const char* what;
        std::function<void()> change;
        int development, files, pending;
    };
    const Row rows[] = {
        {"a development workspace", [&] { workspace.setDevelopmentWorkspace(project); }, 1, 0, 0},
        {"the same one again", [&] { workspace.setDevelopmentWorkspace(project); }, 1, 0, 0},
        {"none", [&] { workspace.setDevelopmentWorkspace(nullptr); }, 2, 0, 0},
        {"an attached file",
         [&] {
             attachments.setAttachedFiles({{"a.txt", "A"}});
         },
         2, 1, 0},
        {"a pending attachment", [&] { attachments.setPendingAttachments({waiting}); }, 2, 1, 1},
        {"the same pending one", [&] { attachments.setPendingAttachments({waiting}); }, 2, 1, 1},
        {"a new selection", [&] { attachments.resetForWorkspaceSelection(); }, 2, 2, 2},
        {"another with nothing to drop", [&] { attachments.resetForWorkspaceSelection(); }, 2, 2, 2},
    };
    // The first reset drops one file and one pending attachment, so both totals go from 1 to 2 in
    // a single step. The second finds both lists empty and leaves them at 2.
    for (const auto& row : rows) {
        row.change();
        EXPECT_EQ(development.count(), row.development) << row.what;
        EXPECT_EQ(files.count(), row.files) << row.what;
        EXPECT_EQ(pending.count(), row.pending) << row.what;
    }
    EXPECT_EQ(workspace.developmentWorkspace, nullptr);
    EXPECT_TRUE(attachments.attachedFiles.empty());
    EXPECT_TRUE(attachments.pendingAttachments.empty());
}

TEST(WorkspaceState, RecordsRecentsMostRecentFirstAndKeepsEight) {
    ensureQtApplication();
    auto defaults = UserDefaults::inMemory();
    TessalWorkspaceState state(defaults);
    // Nine folders are one more than the list keeps: /p/9 ends up in front, /p/1 falls off as the
    // oldest, and /p/2 is left at the back.
    for (int i = 1; i <= 9; ++i) state.recordRecentWorkspace("/p/" + std::to_string(i));
    ASSERT_EQ(state.recentWorkspacePaths().size(), 8u);
    EXPECT_EQ(state.recentWorkspacePaths().front(), "/p/9");
    EXPECT_EQ(state.recentWorkspacePaths().back(), "/p/2");

    // This path is already in the middle of the list, so it has to move: being in front and being
    // counted once together rule out a second copy.
    state.recordRecentWorkspace("/p/5");
    EXPECT_EQ(state.recentWorkspacePaths().front(), "/p/5");
    EXPECT_EQ(std::count(state.recentWorkspacePaths().begin(), state.recentWorkspacePaths().end(), "/p/5"), 1);
    // Comparing whole lists checks that the saved order matches too, not just the entries.
    EXPECT_EQ(stored(*defaults), state.recentWorkspacePaths());
}

TEST(WorkspaceState, RecentsCompareByCanonicalEquivalenceOnly) {
    ensureQtApplication();
    TessalWorkspaceState state(UserDefaults::inMemory());
    // The same visible name in two byte sequences, C3 A9 against 65 CC 81. A comparison by bytes
    // would keep both; one entry must remain.
    state.recordRecentWorkspace("/p/caf\xC3\xA9");   // composed é
    state.recordRecentWorkspace("/p/cafe\xCC\x81");  // e + combining acute
    EXPECT_EQ(state.recentWorkspacePaths().size(), 1u);
    state.recordRecentWorkspace("/p/Cafe/");
    state.recordRecentWorkspace("/p/Cafe");
    EXPECT_EQ(state.recentWorkspacePaths().size(), 3u) << "slash and case make distinct entries";
}

TEST(WorkspaceState, StoredValuesReadAsTheyAreOrNotAtAll) {
    ensureQtApplication();
    struct Case {
        const char* json;
        std::size_t expected;
    };
    // The limit of eight belongs to recording, not to reading: ten stored paths come back as ten.
    // One element of the wrong type, or a value that is no array, empties the whole list instead
    // of yielding the part that could be read.
    for (const Case c : {Case{R"(["/a","/b","/c","/d","/e","/f","/g","/h","/i","/j"])", 10}, Case{R"(["/a",3])", 0},
                         Case{R"("/a")", 0}}) {
        auto defaults = UserDefaults::inMemory();
        defaults->setJson("recentWorkspacePaths", c.json);
        TessalWorkspaceState state(defaults);
        EXPECT_EQ(state.recentWorkspacePaths().size(), c.expected) << c.json;
    }
}

TEST(WorkspaceState, SelectedProjectIsKeptInTheDefaults) {
    ensureQtApplication();
    auto defaults = UserDefaults::inMemory();
    TessalWorkspaceState state(defaults);
    state.setSelectedProjectPath("/p/one");
    EXPECT_EQ(defaults->stringForKey("selectedSidebarProjectPath"), "/p/one");
    // Clearing the selection leaves no value under the key, not an empty string.
    state.setSelectedProjectPath(std::nullopt);
    EXPECT_FALSE(defaults->stringForKey("selectedSidebarProjectPath"));
}

// The project the sidebar shows as open: the selected one, else the open folder as the
// sidebar writes paths, else none.
TEST(WorkspaceState, TheActiveProjectIsTheSelectedOneElseTheOpenFolder) {
    ensureQtApplication();
    TessalWorkspaceState state(UserDefaults::inMemory());
    EXPECT_FALSE(state.activeProjectPath()) << "nothing open";
    // The dot segment and the trailing slash are there to be dropped: the path is reported as
    // /srv/demo/app.
    state.setWorkspaceURL(std::filesystem::path("/srv/demo/./app/"));
    EXPECT_EQ(state.activeProjectPath(), std::optional<std::string>("/srv/demo/app"));
    state.setSelectedProjectPath("/p/one");
    EXPECT_EQ(state.activeProjectPath(), std::optional<std::string>("/p/one"));
    // Closing the folder must leave the selection alone, as the two are separate values and the
    // selected one comes first.
    state.setWorkspaceURL(std::nullopt);
    EXPECT_EQ(state.activeProjectPath(), std::optional<std::string>("/p/one"));
}

TEST(WorkspaceState, RestoresAStoredLocationUnlessItCouldNeverBeAProject) {
    ensureQtApplication();
    TemporaryDirectory folder;
    struct Case {
        std::optional<std::string> stored;
        bool restored;
    };
    // A folder that is gone is still restored, so existence is not what decides. The root and /usr
    // are turned down even where they exist.
    const std::vector<Case> cases = {
        {std::nullopt, false},     {(folder / "gone").string(), true}, {folder.path().string(), true},
        {std::string("/"), false}, {std::string("/usr"), false},
    };
    for (const auto& c : cases) {
        auto defaults = UserDefaults::inMemory();
        if (c.stored) defaults->setString("workspacePath", *c.stored);
        TessalWorkspaceState state(defaults);
        state.restoreWorkspaceLocation();
        EXPECT_EQ(state.workspaceURL().has_value(), c.restored) << c.stored.value_or("(none)");
    }
}

}  // namespace
}  // namespace tessal::test
