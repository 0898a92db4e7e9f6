/*
 * Drives whole file operations through the engine: prepare gives a review, perform carries it out
 * once, and the journal keeps what happened for later recovery. The tests break this path at
 * chosen points, through a step observer that edits files or throws, or through a recording Trash
 * that fails, and then compare the disk, the saved record and the reported disposition. A record
 * that is left uncertain blocks later operations on overlapping paths, so tests with several cases
 * keep their files apart. The last two tests need a second volume under /dev/shm and skip
 * themselves without it.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Development/FileOperations/FileOperationTestSupport.h"
#include "Platform/FileURL.h"

namespace tessal::test {
namespace {

using Phase = TessalProjectFileOperationPhase;
using Disposition = TessalProjectFileOperationDisposition;

constexpr const char* kUncertain = "An earlier file operation has an uncertain outcome. Inspect its saved history.";

class FileOperationEngine : public FileOperationTest {
protected:
    void SetUp() override {
        FileOperationTest::SetUp();
        engine = makeEngine();
    }
    // Goes through the journal and not through the engine, so the tests see what was saved and can
    // compare it with what the engine reports.
    TessalProjectFileJournalRecord recordOf(const TessalPreparedProjectFileOperation& operation) {
        return journal().load(operation.id);
    }
    // The engine and the test share the returned object, so a test can set its hook before perform
    // and read the recorded paths afterwards.
    std::shared_ptr<RecordingTrash> useTrash(RecordingTrash::Mode mode = RecordingTrash::Mode::move) {
        auto trash = std::make_shared<RecordingTrash>(temp.path() / "trash", mode);
        engine->setTrash(trash);
        return trash;
    }
    // Makes the saves numbered in `failing` (1 = the started record) fail.
    void failSaves(std::set<int> failing) {
        // The counter rises before the lookup, so the first save is number 1. The set is captured
        // by value because the observer outlives this call. Throwing from the observer stands in
        // for a failing disk.
        engine->setStepObserver([this, failing](std::string_view step) {
            if (step != "journal.save") return;
            if (failing.count(++saves)) throw std::runtime_error("disk full");
        });
    }
    std::unique_ptr<TessalProjectFileOperations> engine;
    // Counts saves across the whole test; failSaves does not reset it, so a test that installs it
    // again must set it to 0 first.
    int saves = 0;
};

TEST_F(FileOperationEngine, MoveJournalsAndNeverRepeats) {
    put("docs/a.md", "a");
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::move("docs/a.md", "b.md"));
    EXPECT_EQ(engine->disposition(prepared.id), Disposition::notPerformed);
    auto result = engine->perform(prepared, {});
    EXPECT_TRUE(has("b.md"));
    EXPECT_FALSE(has("docs/a.md"));
    // Source first, then destination: both paths changed as far as the rest of the project is
    // concerned.
    EXPECT_EQ(result.affectedFilePaths(), (std::vector<std::string>{"docs/a.md", "b.md"}));
    EXPECT_FALSE(result.recoveryURL);
    auto record = recordOf(prepared);
    EXPECT_EQ(record.state.phase, Phase::succeeded);
    EXPECT_EQ(record.state.result, result);
    // A move is done in the project directly, so no staging place is recorded, unlike for the
    // Trash.
    EXPECT_FALSE(record.state.stagedURL);
    EXPECT_EQ(engine->disposition(prepared.id), Disposition::succeeded);
    EXPECT_EQ(engine->recovery(prepared.id).disposition, Disposition::succeeded);
    EXPECT_TRUE(engine->shouldReconcile(record));
    // Performing uses up the review. Even the same prepared value cannot run twice.
    EXPECT_EQ(fileOperationErrorOf([&] { engine->perform(prepared, {}); }),
              "Prepare and review this file operation again before performing it.");
}

TEST_F(FileOperationEngine, ChangesAfterReview) {
    put("a.md", "a");
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::rename("a.md", "b.md"));
    put("a.md", "edited");
    EXPECT_EQ(fileOperationErrorOf([&] { engine->perform(prepared, {}); }),
              "The files or destination changed after review. No item was changed.");
    // The change was found before the started record was written, so the journal has no trace of
    // the attempt.
    EXPECT_TRUE(journal().records().empty());
    // Changed after the started record: the record ends notPerformed.
    auto again = engine->prepare(TessalProjectFileOperationRequest::rename("a.md", "b.md"));
    // The "started" step comes after the first record is saved and before the item is moved, so
    // this edit lands in that gap. The engine therefore has to compare the source again after
    // journaling.
    engine->setStepObserver([this](std::string_view step) {
        if (step == "started") put("a.md", "edited again");
    });
    EXPECT_EQ(fileOperationErrorOf([&] { engine->perform(again, {}); }),
              "The files or destination changed after review. No item was changed.");
    EXPECT_EQ(recordOf(again).state.phase, Phase::notPerformed);
    EXPECT_EQ(engine->disposition(again.id), Disposition::notPerformed);
    EXPECT_FALSE(has("b.md"));
}

TEST_F(FileOperationEngine, FailingJournalSaves) {
    // An empty phase means that no record may exist at all. The disposition is what the engine
    // reports right after the failure; recovered is what it concludes from the record and the
    // disk.
    struct Case {
        std::set<int> failing;
        const char* message;
        bool moved;
        std::optional<Phase> phase;
        bool withResult;
        Disposition disposition;
        Disposition recovered;
    };
    // Save 1 is the started record and save 2 the final one. If only save 2 fails, or 2 and 3, a
    // later save still stores an uncertain record with the result, and recovery can settle on
    // succeeded. If 2, 3 and 4 all fail, the started record stays as it was, without a result, so
    // recovery remains uncertain. If save 1 fails, nothing has been moved.
    const Case cases[] = {
        {{1}, "disk full", false, std::nullopt, false, Disposition::notPerformed, Disposition::notPerformed},
        {{2},
         "The item changed, but its final history could not be confirmed. Inspect it before continuing.",
         true,
         Phase::uncertain,
         true,
         Disposition::uncertain,
         Disposition::succeeded},
        {{2, 3},
         "The item changed, but its final history could not be saved. Do not repeat this operation.",
         true,
         Phase::uncertain,
         true,
         Disposition::uncertain,
         Disposition::succeeded},
        {{2, 3, 4},
         "The file operation could not be confirmed or its final history saved. Do not repeat it.",
         true,
         Phase::started,
         false,
         Disposition::uncertain,
         Disposition::uncertain},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case has its own pair, s0.md and d0.md, then s1.md and d1.md. The uncertain records
        // left by earlier cases would otherwise block the next prepare.
        std::string source = "s" + std::to_string(index) + ".md";
        std::string destination = "d" + std::to_string(index++) + ".md";
        put(source, source);
        auto prepared = engine->prepare(TessalProjectFileOperationRequest::move(source, destination));
        // Restarts the numbering, so that 1 is this case's started record again.
        saves = 0;
        failSaves(c.failing);
        try {
            engine->perform(prepared, {});
            ADD_FAILURE() << c.message;
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // Must come off before the checks: the last line of the loop performs an operation again
        // and needs its saves to work.
        engine->setStepObserver({});
        EXPECT_EQ(has(destination), c.moved) << c.message;
        EXPECT_EQ(engine->disposition(prepared.id), c.disposition) << c.message;
        auto records = journal().records();
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const auto& r) { return r.identity.operation.id == prepared.id; });
        EXPECT_EQ(it != records.end(), c.phase.has_value()) << c.message;
        if (it != records.end()) {
            EXPECT_EQ(it->state.phase, *c.phase) << c.message;
            EXPECT_EQ(it->state.result.has_value(), c.withResult) << c.message;
            EXPECT_TRUE(engine->shouldReconcile(*it));
        }
        EXPECT_EQ(engine->recovery(prepared.id).disposition, c.recovered) << c.message;
        if (!c.phase) engine->perform(prepared, {});  // nothing was touched: the review still stands
    }
}

TEST_F(FileOperationEngine, TrashOfAFolderThroughTheTrash) {
    put("docs/report/a.md", "a");
    put("docs/report/b.md", "b");
    auto trash = useTrash();
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::trash("docs/report"));
    auto result = engine->perform(prepared, {});
    EXPECT_FALSE(has("docs/report"));
    EXPECT_EQ(result.recoveryURL, file_url::fromPath(temp.path() / "trash/report"));
    ASSERT_EQ(trash->originals.size(), 1u);
    // The Trash receives the staged item but is told the project path, the place the user knows it
    // by.
    EXPECT_EQ(trash->originals[0], project / "docs/report");
    // The directory named after the operation stays behind, but empty, once the Trash has taken
    // the item.
    auto staging = engine->stagingRoot() / prepared.id.text();
    EXPECT_TRUE(std::filesystem::is_directory(staging));
    EXPECT_TRUE(std::filesystem::is_empty(staging));
    auto record = recordOf(prepared);
    EXPECT_EQ(record.state.phase, Phase::succeeded);
    EXPECT_EQ(record.state.stagedURL, file_url::fromPath(staging / "report"));
    // For a folder the files inside it are reported, not the folder itself.
    EXPECT_EQ(result.affectedFilePaths(), (std::vector<std::string>{"docs/report/a.md", "docs/report/b.md"}));
}

TEST_F(FileOperationEngine, TrashThatFailsOrLeavesTheItem) {
    // One mode raises an error, the other returns as if it had worked but leaves the item in
    // staging. The engine has to notice the second by looking at the staged item.
    for (auto mode : {RecordingTrash::Mode::fail, RecordingTrash::Mode::leaveItem}) {
        // The name can be used again in the second round because the first ended as notPerformed,
        // and such a record does not block.
        put("a.md", "a");
        useTrash(mode);
        auto prepared = engine->prepare(TessalProjectFileOperationRequest::trash("a.md"));
        std::string message;
        try {
            engine->perform(prepared, {});
        } catch (const Error& error) {
            message = error.message();
        }
        // An error from the Trash reaches the caller with its own message; the silent failure gets
        // one from the engine.
        EXPECT_EQ(message, mode == RecordingTrash::Mode::fail
                               ? SafeFileError("Could not move to the Trash", EACCES).message()
                               : "The native Trash action did not move the staged item.");
        EXPECT_EQ(readFile(project / "a.md"), "a");
        EXPECT_EQ(recordOf(prepared).state.phase, Phase::notPerformed);
        EXPECT_EQ(engine->disposition(prepared.id), Disposition::notPerformed);
        EXPECT_FALSE(engine->recovery(prepared.id).preservedItemURL);
    }
}

TEST_F(FileOperationEngine, SourceTakenMeanwhileKeepsTheItemPreservedAndBlocksOverlaps) {
    put("docs/a.md", "original");
    auto trash = useTrash(RecordingTrash::Mode::fail);
    // Runs when the item is already staged, so docs/a.md is free and the newcomer takes it. The
    // Trash then fails, and the engine cannot put the original back without overwriting.
    trash->before = [this] { put("docs/a.md", "newcomer"); };
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::trash("docs/a.md"));
    auto staged = engine->stagingRoot() / prepared.id.text() / "a.md";
    EXPECT_EQ(fileOperationErrorOf([&] { engine->perform(prepared, {}); }),
              "The item is preserved at " + staged.string() +
                  ". Its original path could not be restored without replacing an item.");
    EXPECT_EQ(readFile(staged), "original");
    EXPECT_EQ(readFile(project / "docs/a.md"), "newcomer");
    auto record = recordOf(prepared);
    EXPECT_EQ(record.state.phase, Phase::uncertain);
    // No result is saved, since the item reached neither the Trash nor its old place.
    EXPECT_FALSE(record.state.result);
    auto recovery = engine->recovery(prepared.id);
    EXPECT_EQ(recovery.disposition, Disposition::uncertain);
    EXPECT_EQ(recovery.preservedItemURL, file_url::fromPath(staged));
    std::filesystem::remove(project / "docs/a.md");
    put("docs/b.md");
    put("b.md");
    const std::string blocked = std::string(kUncertain) + " Its preserved item is at " + staged.string() + ".";
    struct Case {
        TessalProjectFileOperationRequest request;
        bool isBlocked;
    };
    put("docs/a.md", "again");
    // The open record concerns docs/a.md. Moving its parent folder or the path itself overlaps
    // with it, while the sibling docs/b.md does not and stays usable.
    const Case cases[] = {
        {TessalProjectFileOperationRequest::move("docs", "archive"), true},
        {TessalProjectFileOperationRequest::rename("docs/a.md", "c.md"), true},
        {TessalProjectFileOperationRequest::move("docs/b.md", "notes.md"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileOperationErrorOf([&] { engine->prepare(c.request); }), c.isBlocked ? blocked : "");
    }
    // Frees the destination, so the refusal below can only come from the overlap and not from an
    // occupied path. A destination counts for overlaps just as a source does.
    std::filesystem::remove(project / "docs/a.md");
    EXPECT_EQ(
        fileOperationErrorOf([&] { engine->prepare(TessalProjectFileOperationRequest::move("b.md", "docs/a.md")); }),
        blocked);
}

TEST_F(FileOperationEngine, UnresolvedRecordsBlockWithTheirVolumesCaseRule) {
    put("DOCS/b.md");
    put("notes/c.md");
    // Saved straight to the journal without a prepare, so the engine can learn of it only from
    // there.
    auto record = journalRecord(project.string(), "docs/a.md", "");
    // With case ignored, the folder DOCS contains the recorded docs/a.md, so moving it is blocked.
    // The rule is taken from the record's snapshot, even when the disk running the test tells the
    // two names apart.
    record.identity.operation.snapshot.isCaseSensitive = false;
    journal().save(record);
    EXPECT_EQ(
        fileOperationErrorOf([&] { engine->prepare(TessalProjectFileOperationRequest::move("DOCS", "archive")); }),
        kUncertain);
    EXPECT_EQ(
        fileOperationErrorOf([&] { engine->prepare(TessalProjectFileOperationRequest::move("notes/c.md", "c.md")); }),
        "");
    // The item of the record is not at its source: it counts as moved.
    EXPECT_TRUE(engine->shouldReconcile(record));
    record.state.phase = Phase::notPerformed;
    EXPECT_FALSE(engine->shouldReconcile(record));
    record.state.phase = Phase::started;
    // Without entries there is no identity to compare with the disk, so the question ends in an
    // error and not in a guess.
    record.identity.operation.snapshot.entries.clear();
    EXPECT_EQ(fileOperationErrorOf([&] { engine->shouldReconcile(record); }),
              "The saved file operation has no source identity.");
}

TEST_F(FileOperationEngine, StartedRecordOfAnItemStillInPlaceIsNotReconciled) {
    put("a.md");
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::move("a.md", "b.md"));
    // Assembled by hand and never saved: shouldReconcile judges the record it is given against the
    // disk.
    TessalProjectFileJournalRecord record;
    record.identity = {project.string(), prepared};
    record.state.updatedAt = Date::now();
    EXPECT_FALSE(engine->shouldReconcile(record));
    // The first item is renamed, not deleted. It keeps its inode while the new a.md is created, so
    // the two cannot end up with the same identity.
    std::filesystem::rename(project / "a.md", project / "c.md");
    put("a.md");  // another item under the same name
    EXPECT_TRUE(engine->shouldReconcile(record));
}

TEST_F(FileOperationEngine, PendingReviewLimitAndRecoveryWithoutRecord) {
    put("a.md");
    std::vector<TessalPreparedProjectFileOperation> pending;
    // All these reviews share one source and differ only in their destination; pending reviews do
    // not block one another.
    for (std::size_t i = 0; i < TessalProjectFileOperations::maximumPendingReviews; ++i) {
        pending.push_back(
            engine->prepare(TessalProjectFileOperationRequest::rename("a.md", "b" + std::to_string(i) + ".md")));
    }
    EXPECT_EQ(fileOperationErrorOf([&] { engine->prepare(TessalProjectFileOperationRequest::rename("a.md", "z.md")); }),
              "Too many pending file-operation reviews. Finish the current response first.");
    auto recovery = engine->recovery(pending[0].id);
    EXPECT_EQ(recovery.disposition, Disposition::notPerformed);
    EXPECT_EQ(recovery.recordedAt, TessalProjectFileOperationRecovery::distantPast());
    // An id with a pending review is known not to have run. For an id the engine has never seen
    // nothing can be ruled out, so the answer is uncertain.
    EXPECT_EQ(engine->recovery(Uuid::random()).disposition, Disposition::uncertain);
    // Performing a review frees its place, so the next prepare fits under the limit again. The
    // item is now called b5.md, which is why the following request starts from that name.
    engine->perform(pending[5], {});
    EXPECT_EQ(
        fileOperationErrorOf([&] { engine->prepare(TessalProjectFileOperationRequest::rename("b5.md", "z.md")); }), "");
}

TEST_F(FileOperationEngine, StagingPathWithALinkIsRefused) {
    put("a.md");
    TemporaryDirectory elsewhere;
    std::filesystem::create_directories(projectStorage);
    // The link takes the place of the staging root before any Trash review has been prepared.
    // Following it would put project items in a directory outside the project's storage.
    std::filesystem::create_directory_symlink(elsewhere.path(), engine->stagingRoot());
    EXPECT_EQ(fileOperationErrorOf([&] { engine->prepare(TessalProjectFileOperationRequest::trash("a.md")); }),
              "Private Trash staging contains an unavailable directory or symbolic link.");
    EXPECT_TRUE(has("a.md"));
}

// A project on tmpfs (/dev/shm) and its storage on disk: a Trash would need a copy.
TEST(FileOperationVolumes, TrashAcrossDevicesIsRefusedAndMovesStillWork) {
    TemporaryDirectory storage;
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/dev/shm/tessal-project-XXXXXX";
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    std::filesystem::path project = pattern;
    struct stat shm {
    }, disk{};
    ::stat(project.c_str(), &shm);
    ::stat(storage.path().c_str(), &disk);
    // If both directories report the same device, a rename between them would work and the refusal
    // could not be provoked.
    if (shm.st_dev == disk.st_dev) {
        std::filesystem::remove_all(project);
        GTEST_SKIP() << "one volume only";
    }
    writeFile(project / "a.md", "a");
    {
        // Lives in its own block, so the engine is gone before the project folder is deleted
        // below.
        TessalProjectFileOperations engine(project, storage.path() / "KEY/FileOperations",
                                           [](std::string_view c) { return ProjectPathPolicy::allowedComponent(c); });
        // The refusal comes at prepare, before a review exists, so the item has not been touched.
        EXPECT_EQ(fileOperationErrorOf([&] { engine.prepare(TessalProjectFileOperationRequest::trash("a.md")); }),
                  "Trash requires private staging on the same volume. No project item was changed.");
        EXPECT_EQ(readFile(project / "a.md"), "a");
        // Source and destination are both inside the project, so the other volume holds only the
        // journal.
        auto moved = engine.prepare(TessalProjectFileOperationRequest::move("a.md", "b.md"));
        engine.perform(moved, {});
        EXPECT_EQ(readFile(project / "b.md"), "a");
    }
    std::filesystem::remove_all(project);
}

// The desktop's Trash on another volume than the staged item: the Trash step fails
// with the platform's error and the item goes back where it was.
TEST_F(FileOperationEngine, NativeTrashOnAnotherVolumeRestoresTheItem) {
    char pattern[] = "/dev/shm/tessal-data-XXXXXX";
    if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
    std::filesystem::path data = pattern;
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    // An empty optional remembers that the variable was not set.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("XDG_DATA_HOME")) saved = old;
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // No useTrash in this test, so the engine's own Trash runs and looks for its folder under the
    // data directory set above.
    put("a.md", "a");
    auto prepared = engine->prepare(TessalProjectFileOperationRequest::trash("a.md"));
    std::string message;
    try {
        engine->perform(prepared, {});
    } catch (const Error& error) {
        message = error.message();
    }
    // Only the start of the message is compared; the rest is shown if the check fails.
    EXPECT_EQ(message.find("Could not rename"), 0u) << message;
    EXPECT_EQ(readFile(project / "a.md"), "a");
    EXPECT_EQ(recordOf(prepared).state.phase, Phase::notPerformed);
    // A desktop Trash keeps an info file for each item. The failed attempt must not leave one that
    // describes an item the Trash never received.
    EXPECT_TRUE(std::filesystem::is_empty(data / "Trash/info"));
    // The environment belongs to the whole test process. A variable that was absent is removed
    // again and not set to an empty string, so later tests find it as it was.
    if (saved) {
        ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace tessal::test
