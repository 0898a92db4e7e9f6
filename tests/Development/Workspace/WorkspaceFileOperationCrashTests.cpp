// An operation cut off by SIGKILL at each of its write-ahead points: a child run of
// this test program performs it and kills itself at the named step; the next opening
// must tell what happened, move history exactly once, and lose or duplicate nothing.

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/FileURL.h"
#include "Platform/Subprocess.h"

namespace tessal::test {
namespace {

// The parent sets these variables for the child alone. Without the step variable the child test
// skips itself, so an ordinary run of the whole test program does not get killed by it.
constexpr const char* kStepVariable = "TESSAL_FILE_OPERATION_CRASH_STEP";
constexpr const char* kFolderVariable = "TESSAL_FILE_OPERATION_CRASH_FOLDER";
constexpr const char* kKindVariable = "TESSAL_FILE_OPERATION_CRASH_KIND";

TessalProjectFileOperationRequest crashRequest(const std::string& kind) {
    return kind == "trash" ? TessalProjectFileOperationRequest::trash("src")
                           : TessalProjectFileOperationRequest::move("src", "dst");
}

// The child: runs only when the parent test starts this program for it.
TEST(FileOperationCrashChild, PerformsUntilTheNamedStep) {
    const char* step = std::getenv(kStepVariable);
    if (!step) GTEST_SKIP() << "started by FileOperationCrash tests only";
    // Building a path or string from a null pointer is undefined, so the folder and kind must be
    // set whenever the step is. crashAt sets all three together.
    std::filesystem::path folder = std::getenv(kFolderVariable);
    std::string kind = std::getenv(kKindVariable);
    // The override must come before the workspace is built, so that its saved state lands under
    // the folder the parent passed.
    StoragePaths::overrideStorageRoot(folder / "storage");
    DevelopmentWorkspace workspace(folder / "project");
    auto prepared = workspace.prepareFileOperation(crashRequest(kind));
    std::string target = step;
    workspace.fileOperations().setStepObserver([target](std::string_view current) {
        // SIGKILL cannot be caught: no destructor, flush or cleanup runs, and the next opening has
        // only what had reached the file system by this step.
        if (current == target) ::raise(SIGKILL);
    });
    // Returning from here means that no observed step matched, for example after a step was
    // renamed. Exit code 3 then differs from the 137 the parent expects.
    workspace.performFileOperation(prepared);
    ::_exit(3);  // the step never came
}

// Shared by both crash tests. crashAt fills `ids`, and historyPaths checks the reopened history
// against them.
class FileOperationCrash : public WorkspaceTest {
protected:
    // Sets up two changed files in src/, runs the child until `step`, and reopens.
    std::unique_ptr<DevelopmentWorkspace> crashAt(const std::string& kind, const std::string& step) {
        {
            // The inner block closes this workspace before the child starts, so the parent has
            // none open on the project while the child works.
            auto workspace = open();
            ids.push_back(workspace->writeFile("src/a.txt", "a\n").id);
            ids.push_back(workspace->writeFile("src/b.txt", "b\n").id);
        }
        // XDG_DATA_HOME sends the child's Trash into the test's folder, where trashed() counts it,
        // and keeps the run out of the user's own Trash.
        const auto environment = environmentWith({{kStepVariable, step},
                                                  {kFolderVariable, temp.path().string()},
                                                  {kKindVariable, kind},
                                                  {"XDG_DATA_HOME", (temp.path() / "data").string()}});
        SubprocessOptions options;
        options.executable = std::filesystem::read_symlink("/proc/self/exe").string();
        // The filter admits the child test alone. Without it the child would also run the crash
        // tests and start children of its own.
        options.arguments = {"--gtest_filter=FileOperationCrashChild.*"};
        options.environment = environment;
        auto run = Subprocess::run(options);
        // A process ended by a signal is reported as 128 plus the signal number, here 128 + 9 =
        // 137. A skipped child would give 0 and a step that never came 3.
        EXPECT_EQ(run.exitCode, 128 + SIGKILL) << kind << " " << step << "\n" << run.output;
        auto workspace = open();
        auto again = open();  // a second opening changes nothing more
        EXPECT_EQ(workspace->changes(), again->changes());
        return workspace;
    }
    // ASSERT macros cannot be used in a function that returns a value, so an empty journal is
    // reported by EXPECT and yields a default record instead of calling front() on an empty
    // vector.
    TessalProjectFileJournalRecord onlyRecord(DevelopmentWorkspace& workspace) {
        auto records = workspace.fileOperations().journal().records();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? TessalProjectFileJournalRecord{} : records.front();
    }
    // Besides collecting paths, it checks that each change still has an id handed out before the
    // crash. An entry recreated under a new id fails even when its path is right, and a duplicate
    // shows up as an extra path.
    std::vector<std::string> historyPaths(DevelopmentWorkspace& workspace) {
        std::vector<std::string> paths;
        for (const auto& change : workspace.changes()) {
            paths.push_back(change.path);
            EXPECT_TRUE(std::find(ids.begin(), ids.end(), change.id) != ids.end());
        }
        return paths;
    }
    // Counts top-level entries, so the folder src with its two files counts as one. A Trash folder
    // that was never created counts as zero, because iterating over it would throw.
    std::size_t trashed() {
        auto files = temp.path() / "data/Trash/files";
        if (!std::filesystem::exists(files)) return 0;
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(files)) ++count;
        return count;
    }
    // crashAt appends, so a test with several cases clears this before each one; otherwise ids of
    // an earlier case would still be accepted.
    std::vector<Uuid> ids;
};

// At "moved" the files are already in dst but the outcome is still uncertain. The history must
// follow where the files are, not whether the operation was recorded as finished.
TEST_F(FileOperationCrash, MoveAtEachStep) {
    using Disposition = TessalProjectFileOperationDisposition;
    struct Case {
        const char* step;
        bool atDestination;
        Disposition disposition;
    };
    const Case cases[] = {
        {"started", false, Disposition::uncertain},
        {"moved", true, Disposition::uncertain},
        {"finished", true, Disposition::succeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The cases share one fixture. A journal left from the previous case would give onlyRecord
        // two records, and a leftover dst would occupy the destination.
        std::filesystem::remove_all(project);
        std::filesystem::remove_all(storageRoot);
        std::filesystem::create_directories(project);
        ids.clear();
        auto workspace = crashAt("move", c.step);
        EXPECT_EQ(exists("dst/a.txt"), c.atDestination);
        EXPECT_EQ(exists("src/a.txt"), !c.atDestination);
        auto record = onlyRecord(*workspace);
        EXPECT_EQ(workspace->fileOperationRecovery(record.identity.operation.id).disposition, c.disposition);
        using Paths = std::vector<std::string>;
        Paths expected = c.atDestination ? Paths{"dst/a.txt", "dst/b.txt"} : Paths{"src/a.txt", "src/b.txt"};
        EXPECT_EQ(historyPaths(*workspace), expected);
        // An unresolved record blocks overlapping work until it is inspected.
        if (c.disposition == Disposition::uncertain) {
            // The destination is whichever of src and dst is absent from disk: dst after
            // "started", src after "moved". The refusal therefore comes from the unresolved
            // record, not from an item already there.
            write("src2.txt", "x");
            EXPECT_EQ(developmentErrorOf([&] {
                          workspace->prepareFileOperation(
                              TessalProjectFileOperationRequest::move("src2.txt", c.atDestination ? "src" : "dst"));
                      }),
                      "An earlier file operation has an uncertain outcome. Inspect its saved history.");
        }
    }
}

TEST_F(FileOperationCrash, TrashAtEachStep) {
    using Disposition = TessalProjectFileOperationDisposition;
    struct Case {
        const char* step;
        // Exactly one of inProject, preserved and inTrash is true in each row, since the folder is
        // in one place at a time. At "staged" it has left the project but has not reached the
        // Trash.
        bool inProject;
        bool preserved;
        bool inTrash;
        Disposition disposition;
    };
    const Case cases[] = {
        {"started", true, false, false, Disposition::uncertain},
        {"staged", false, true, false, Disposition::uncertain},
        {"trashed", false, false, true, Disposition::uncertain},
        {"finished", false, false, true, Disposition::succeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        std::filesystem::remove_all(project);
        std::filesystem::remove_all(storageRoot);
        // The Trash lies outside both the project and the storage root. Left alone, the "finished"
        // case would find the src trashed by the case before it and count two.
        std::filesystem::remove_all(temp.path() / "data");
        std::filesystem::create_directories(project);
        ids.clear();
        auto workspace = crashAt("trash", c.step);
        EXPECT_EQ(exists("src/a.txt"), c.inProject);
        EXPECT_EQ(trashed(), c.inTrash ? 1u : 0u);
        auto record = onlyRecord(*workspace);
        auto recovery = workspace->fileOperationRecovery(record.identity.operation.id);
        EXPECT_EQ(recovery.disposition, c.disposition);
        EXPECT_EQ(recovery.preservedItemURL.has_value(), c.preserved);
        if (c.preserved) {
            auto staged = file_url::toPath(*recovery.preservedItemURL);
            // An ASSERT stops here because the next line dereferences the result. The preserved
            // item is the src folder itself, so a.txt lies directly in it.
            ASSERT_TRUE(staged);
            EXPECT_EQ(readFile(*staged / "a.txt"), "a\n");
        }
        // Trashed items leave the history; an item still in the project keeps it.
        using Paths = std::vector<std::string>;
        Paths expected = c.inProject ? Paths{"src/a.txt", "src/b.txt"} : Paths{};
        EXPECT_EQ(historyPaths(*workspace), expected);
    }
}

}  // namespace
}  // namespace tessal::test
