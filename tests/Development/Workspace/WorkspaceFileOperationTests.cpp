/*
 * Exercises moving, renaming and trashing project items through a workspace, together with the
 * change history and the journal that go with them. An operation is first prepared, which checks
 * the request against the disk and the history, and then performed, which checks again and can
 * still refuse. Refusals are compared by their full message, and the files, the history paths or
 * the journal folder show what was left behind. Two tests put journal records in place by hand, to
 * reach a full journal and a conflicting move without performing operations for them. The last
 * test uses path access directly, on a volume supplied from outside.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/FileURL.h"
#include "Platform/JsonCoding.h"
#include "Platform/Sandbox.h"
#include "Platform/Subprocess.h"
#include "Platform/Task.h"

namespace tessal::test {
namespace {

// A Trash that moves items into a folder of the test.
class FolderTrash : public TessalProjectFileTrashing {
public:
    explicit FolderTrash(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
    }
    // rename works only within one file system and replaces an existing file of the same name, so
    // the folder must share a volume with the project and trashed items need distinct names. The
    // returned path tells the caller where the item now lies.
    std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item,
                                                   const std::filesystem::path&) override {
        auto target = folder_ / item.filename();
        std::filesystem::rename(item, target);
        return target;
    }

private:
    std::filesystem::path folder_;
};

class WorkspaceFileOperations : public WorkspaceTest {
protected:
    // The folder name is a hash of the canonical project path, so a path that still holds a link
    // or a dot would lead to another folder. canonical throws when the project does not exist.
    std::filesystem::path journalFolder() const {
        return storageRoot / "DevelopmentProjects" /
               DevelopmentWorkspace::hash(std::filesystem::canonical(project).string()) / "FileOperations";
    }
    std::vector<std::string> historyPaths(DevelopmentWorkspace& workspace) {
        std::vector<std::string> paths;
        for (const auto& change : workspace.changes()) paths.push_back(change.path);
        return paths;
    }
    // `count` final (notPerformed) records written straight into the journal folder.
    std::vector<Uuid> placeFinalRecords(std::size_t count) {
        // Records are placed before a workspace has been opened on the project, so the journal
        // folder may not exist yet.
        std::filesystem::create_directories(journalFolder());
        std::vector<Uuid> ids;
        Date start = Date::now();
        for (std::size_t i = 0; i < count; ++i) {
            TessalProjectFileJournalRecord record;
            record.identity.rootPath = std::filesystem::canonical(project).string();
            auto& operation = record.identity.operation;
            operation.id = Uuid::random();
            operation.request = TessalProjectFileOperationRequest::move("a" + std::to_string(i), "b");
            operation.snapshot.entries.push_back({"", true, {1, 2, "r", "s"}, std::nullopt});
            // Record i is prepared i seconds after the first, while updatedAt is the same for all.
            // Index 0 is thus the oldest and the last index the newest, which the pruning test
            // relies on.
            operation.preparedAt = start.addingSeconds(static_cast<double>(i));
            record.state.phase = TessalProjectFileOperationPhase::notPerformed;
            record.state.updatedAt = start;
            // The file is named after the operation's id, and the tests use the returned ids to
            // find single records on disk.
            writeFile(journalFolder() / (operation.id.text() + ".json"), json::writeCompact(json::encode(record)));
            ids.push_back(operation.id);
        }
        return ids;
    }
    // Looks at the folder itself rather than asking the journal, so a stray file left by a refused
    // operation would be counted too. It throws if the folder is missing.
    std::size_t journalEntries() {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(journalFolder())) ++count;
        return count;
    }
};

TEST_F(WorkspaceFileOperations, MovingAFolderMovesItsHistoryAndStartsANewReadScope) {
    auto workspace = open();
    auto x = workspace->writeFile("src/x.txt", "x\n");
    auto y = workspace->writeFile("src/y.txt", "y\n");
    workspace->writeFile("other.txt", "o\n");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("src", "code"));
    auto result = workspace->performFileOperation(prepared);
    // Each moved file contributes its old path and then its new one. other.txt lies outside src
    // and does not appear.
    EXPECT_EQ(result.affectedFilePaths(),
              (std::vector<std::string>{"src/x.txt", "code/x.txt", "src/y.txt", "code/y.txt"}));
    EXPECT_EQ(historyPaths(*workspace), (std::vector<std::string>{"code/x.txt", "code/y.txt", "other.txt"}));
    // Equal ids show that the entries themselves were moved, not dropped and recorded anew under
    // the new paths.
    auto moved = workspace->changes();
    EXPECT_EQ(moved[0].id, x.id);
    EXPECT_EQ(moved[1].id, y.id);
    // The diff text names the file, so it has to be rewritten along with the path.
    EXPECT_NE(moved[0].unifiedDiff.find("code/x.txt"), std::string::npos);
    EXPECT_EQ(workspace->fileOperationDisposition(prepared), TessalProjectFileOperationDisposition::succeeded);
    // The saved history says the same, and a reopened workspace changes nothing more.
    workspace.reset();
    // The first workspace is gone by now, so this one knows only what was saved.
    auto reopened = open();
    EXPECT_EQ(historyPaths(*reopened), (std::vector<std::string>{"code/x.txt", "code/y.txt", "other.txt"}));
    // The agent must read again before it edits.
    EXPECT_NE(developmentErrorOf([&] { reopened->writeFile("code/x.txt", "changed"); }), "");
    // The workspace created this file, so its state before the change was no file at all, and
    // reverting removes it from its new place.
    reopened->revert("code/x.txt");
    EXPECT_FALSE(exists("code/x.txt"));
}

TEST_F(WorkspaceFileOperations, TrashDropsHistoryAndDestinationsWithHistoryAreRefused) {
    auto workspace = open();
    // Has to be configured before the trash operation below, so that the item goes into the test's
    // folder and not the user's Trash.
    workspace->configureFileTrash(std::make_shared<FolderTrash>(temp.path() / "trash"));
    workspace->writeFile("gone/a.txt", "a\n");
    workspace->writeFile("old.txt", "o\n");
    // Both items are deleted behind the workspace's back: the paths are free on disk while their
    // history stays. The refusals below can then only come from the history.
    std::filesystem::remove(project / "old.txt");
    std::filesystem::remove_all(project / "gone");
    write("keep.txt", "k\n");
    constexpr const char* kDestinationHistory =
        "The destination has existing change history. Inspect it before moving another item there.";
    EXPECT_EQ(developmentErrorOf([&] {
                  workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("keep.txt", "old.txt"));
              }),
              kDestinationHistory);
    EXPECT_EQ(developmentErrorOf([&] {
                  // "gone" has no entry of its own. The entry for gone/a.txt beneath it is enough
                  // to refuse it as a destination.
                  workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("keep.txt", "gone"));
              }),
              kDestinationHistory);
    write("trashed/t.txt", "t\n");
    // t.txt was not created by the workspace, so it is read in a fresh scope before it is edited.
    // The edit gives it a history entry for the trash operation to drop.
    workspace->beginTaskReadScope();
    workspace->readFile("trashed/t.txt", 1000, true);
    workspace->writeFile("trashed/t.txt", "t2\n");
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::trash("trashed"));
    workspace->performFileOperation(prepared);
    EXPECT_FALSE(exists("trashed"));
    // Only the trashed file's entry is gone. Files that disappeared by other means, old.txt and
    // gone/a.txt, keep theirs.
    EXPECT_EQ(historyPaths(*workspace), (std::vector<std::string>{"gone/a.txt", "old.txt"}));
    // A new read scope drops reviewed operations that have not started.
    auto pending = workspace->prepareFileOperation(TessalProjectFileOperationRequest::rename("keep.txt", "kept.txt"));
    workspace->beginTaskReadScope();
    EXPECT_EQ(developmentErrorOf([&] { workspace->performFileOperation(pending); }),
              "Prepare and review this file operation again before performing it.");
}

// Both files have entries of their own, so moving a.txt's entry to b.txt would leave two for one
// path. The opening has to fail as a whole, without merging them or choosing one.
TEST_F(WorkspaceFileOperations, ConflictingMovedHistoryStopsTheOpeningAndChangesNothing) {
    auto workspace = open();
    auto a = workspace->writeFile("a.txt", "a\n");
    workspace->writeFile("b.txt", "b\n");
    // A journal record saying a.txt moved onto b.txt, with a.txt's entry archived.
    TessalProjectFileJournalRecord record;
    record.identity.rootPath = std::filesystem::canonical(project).string();
    auto& operation = record.identity.operation;
    operation.id = Uuid::random();
    operation.request = TessalProjectFileOperationRequest::move("a.txt", "b.txt");
    operation.snapshot.entries.push_back({"", false, {1, 2, "r", "s"}, std::string(64, 'a')});
    operation.preparedAt = Date::now();
    // The record claims a finished move while the saved history still lists a.txt, which is the
    // state the next opening tries to complete. Request and snapshot are filled in first because
    // impact() is called on the operation here.
    record.state = {TessalProjectFileOperationPhase::succeeded,
                    TessalProjectFileOperationResult{operation.id, TessalProjectFileOperationKind::move,
                                                     operation.impact(), std::nullopt},
                    Date::now(), std::nullopt};
    record.archivedChanges = {a};
    workspace->fileOperations().journal().save(record);
    // Closing comes after the record is saved and before the files are read, so the copies taken
    // below hold exactly what the failing opening will find.
    workspace.reset();
    auto history = readFile(std::filesystem::path(
        storageRoot / "DevelopmentProjects" / DevelopmentWorkspace::hash(std::filesystem::canonical(project).string()) /
        "changes.json"));
    auto journalFile = readFile(journalFolder() / (operation.id.text() + ".json"));
    EXPECT_EQ(developmentErrorOf([&] { open(); }),
              "Moved change history conflicts with another saved edit; both were preserved.");
    // Whole file contents are compared, so even a rewrite that keeps the meaning but changes the
    // text would fail.
    EXPECT_EQ(readFile(journalFolder() / (operation.id.text() + ".json")), journalFile);
    EXPECT_EQ(readFile(std::filesystem::path(storageRoot / "DevelopmentProjects" /
                                             DevelopmentWorkspace::hash(std::filesystem::canonical(project).string()) /
                                             "changes.json")),
              history);
}

TEST_F(WorkspaceFileOperations, PruningNeedsAProviderAndKeepsReferencedRecords) {
    write("a.txt", "a\n");
    // 1024 records fill the journal exactly: the next operation is refused until some are pruned.
    auto ids = placeFinalRecords(1024);
    {
        // Without a provider nothing is pruned, and a full journal refuses new work.
        auto workspace = open();
        // Preparing still works with a full journal. The refusal comes when the operation is
        // performed, before an item is touched, and the count below shows that neither step left a
        // record.
        auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::rename("a.txt", "b.txt"));
        EXPECT_EQ(developmentErrorOf([&] { workspace->performFileOperation(prepared); }),
                  "The file-operation history is full. No item was changed.");
        EXPECT_EQ(journalEntries(), 1024u);
    }
    // The provider names the records still referenced elsewhere, here just the oldest. It captures
    // `ids` by reference, which holds because `ids` is declared earlier and outlives the
    // workspace.
    auto workspace = std::make_unique<DevelopmentWorkspace>(project, [&] { return std::set<Uuid>{ids[0]}; });
    // Pruning happens during construction and goes from 1024 records down to 512. Without its
    // reference ids[0] would be the first to go; ids[1], the next oldest, is removed, and the
    // newest, ids[1023], stays. The 512 include ids[0], so 511 unreferenced records survive.
    EXPECT_EQ(journalEntries(), 512u);
    EXPECT_TRUE(std::filesystem::exists(journalFolder() / (ids[0].text() + ".json")));
    EXPECT_FALSE(std::filesystem::exists(journalFolder() / (ids[1].text() + ".json")));
    EXPECT_TRUE(std::filesystem::exists(journalFolder() / (ids[1023].text() + ".json")));
    // With room in the journal again, the same rename that was refused above goes through.
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::rename("a.txt", "b.txt"));
    workspace->performFileOperation(prepared);
    EXPECT_TRUE(exists("b.txt"));
}

// No FolderTrash is configured, so the item goes through the real desktop Trash, and a separate
// program has to be able to read what was written there.
TEST_F(WorkspaceFileOperations, TrashedItemsAreRestoredByTheDesktopsTrashTools) {
    if (!std::filesystem::exists("/usr/bin/trash-list") || !std::filesystem::exists("/usr/bin/trash-restore")) {
        GTEST_SKIP() << "trash-cli is not installed";
    }
    auto data = temp.path() / "data";
    std::optional<std::string> saved;
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // records that the variable was not set, which differs from set but empty.
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved = old;
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The space matters: the Trash format stores the original path percent-encoded, and the tools
    // must arrive at the same name again.
    write("docs/report one.md", "report\n");
    auto workspace = open();
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::trash("docs/report one.md"));
    auto result = workspace->performFileOperation(prepared);
    EXPECT_FALSE(exists("docs/report one.md"));
    auto canonical = std::filesystem::canonical(project);
    EXPECT_EQ(result.recoveryURL, file_url::fromPath(data / "Trash/files/report one.md"));

    // The tools get this list as their environment, so it has to name the same data folder as the
    // one set above, or they would look in another Trash.
    std::vector<std::string> environment{"XDG_DATA_HOME=" + data.string(), "HOME=" + temp.path().string(),
                                         "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    SubprocessOptions list;
    list.executable = "/usr/bin/trash-list";
    list.environment = environment;
    auto listed = Subprocess::run(list);
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find((canonical / "docs/report one.md").string()), std::string::npos) << listed.output;

    SubprocessOptions restore;
    restore.executable = "/usr/bin/trash-restore";
    restore.environment = environment;
    // trash-restore offers items that came from below its working directory, and the recorded
    // paths are canonical.
    restore.workingDirectory = canonical;
    restore.standardInput = SubprocessOptions::Stream::pipe;
    auto child = Subprocess::spawn(restore);
    // The tool lists the items and asks for a number. Only one was trashed, so 0 selects it, and
    // closing the pipe afterwards gives end of input instead of leaving the tool waiting for more.
    safe_file::writeAll(child->standardInput(), "0\n");
    child->closeStandardInput();
    auto restored = child->capture({});
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_EQ(read("docs/report one.md"), "report\n");
    // Environment variables belong to the whole process, so the old state is put back for the
    // tests that follow.
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(WorkspaceFileOperations, WhileACommandRunsFileOperationsWaitButWritesGoOn) {
    if (Sandbox::availability() != Sandbox::Availability::available) GTEST_SKIP() << "no sandbox for commands here";
    write("a.txt", "a\n");
    auto workspace = open();
    // Prepared before the command starts, so that performing an operation already reviewed is
    // tested as well as preparing a new one.
    auto prepared = workspace->prepareFileOperation(TessalProjectFileOperationRequest::rename("a.txt", "b.txt"));
    Task running = startLongCommand(*workspace);
    constexpr const char* kWait = "Wait for the current project command before changing file locations.";
    EXPECT_EQ(
        developmentErrorOf([&] { workspace->prepareFileOperation(TessalProjectFileOperationRequest::trash("a.txt")); }),
        kWait);
    EXPECT_EQ(developmentErrorOf([&] { workspace->performFileOperation(prepared); }), kWait);
    EXPECT_EQ(
        developmentErrorOf([&] { workspace->configureFileTrash(std::make_shared<FolderTrash>(temp.path() / "t")); }),
        "Wait for the current project command before configuring file operations.");
    workspace->writeFile("new.txt", "n\n");
    workspace->revert("new.txt");
    // Joining after the cancel makes sure the command is over. Otherwise the next attempt could
    // still get the waiting message instead of the one about changed files.
    running.cancel();
    running.join();
    // The write and revert changed the folder that holds a.txt: a new review is needed.
    EXPECT_EQ(developmentErrorOf([&] { workspace->performFileOperation(prepared); }),
              "The files or destination changed after review. No item was changed.");
    // The same rename succeeds once it is prepared against the current state of the folder.
    workspace->performFileOperation(
        workspace->prepareFileOperation(TessalProjectFileOperationRequest::rename("a.txt", "b.txt")));
    EXPECT_TRUE(exists("b.txt"));
}

TEST_F(WorkspaceFileOperations, AVolumeThatIgnoresCaseComparesHistoryPathsWithoutCase) {
    // Replaces what would be detected from the volume, so the comparison without case can be
    // tested on an ordinary disk.
    TessalProjectFileAccess::overrideCaseSensitivity(false);
    auto workspace = open();
    workspace->writeFile("Docs/x.txt", "x\n");
    // With the folder gone from disk, only the history entry for Docs/x.txt can stand in the way
    // of "docs".
    std::filesystem::remove_all(project / "Docs");
    write("a.txt", "a\n");
    auto error = developmentErrorOf(
        [&] { workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("a.txt", "docs")); });
    // Lifted before the second attempt below, which then follows the real volume. Where case
    // matters, "docs" and "Docs" are different paths and the move can be prepared, hence the empty
    // error.
    TessalProjectFileAccess::overrideCaseSensitivity(std::nullopt);
    EXPECT_EQ(error, "The destination has existing change history. Inspect it before moving another item there.");
    EXPECT_EQ(developmentErrorOf(
                  [&] { workspace->prepareFileOperation(TessalProjectFileOperationRequest::move("a.txt", "docs")); }),
              "");
}

// A folder on a volume that really ignores letter case (vfat, exfat, or an ext4
// casefold folder), mounted by whoever runs the tests, named by this variable.
TEST(FileOperationsOnACaseInsensitiveVolume, SpellingsAsStoredAndCaseOnlyRenamesRefused) {
    const char* folder = std::getenv("TESSAL_TEST_CASE_INSENSITIVE_DIR");
    if (!folder) GTEST_SKIP() << "set TESSAL_TEST_CASE_INSENSITIVE_DIR to a folder on a case-insensitive volume";
    TemporaryDirectory storage;
    // The volume belongs to whoever runs the tests, so a random name avoids meeting other contents
    // or a leftover from an earlier run.
    auto project = std::filesystem::path(folder) / ("tessal-" + Uuid::random().text());
    std::filesystem::create_directories(project);
    writeFile(project / "README.md", "r");
    {
        TessalProjectFileAccess access(std::filesystem::canonical(project),
                                       [](std::string_view c) { return ProjectPathPolicy::allowedComponent(c); });
        // Only README.md exists, so a request for readme.md finds an item only where the volume
        // itself ignores case.
        auto snapshot = access.snapshot(TessalProjectFileOperationRequest::trash("readme.md"));
        EXPECT_FALSE(snapshot.isCaseSensitive);
        // On such a volume readme.md already leads to README.md, so a rename that changes nothing
        // but case sees its own source as an existing destination.
        EXPECT_EQ(developmentErrorOf(
                      [&] { access.normalized(TessalProjectFileOperationRequest::rename("README.md", "readme.md")); }),
                  "The destination already exists or is unavailable. Existing items were preserved.");
    }
    std::filesystem::remove_all(project);
}

}  // namespace
}  // namespace tessal::test
