// The task store on real folders: links anywhere in the chain, size and entry limits,
// foreign checkpoints that must stay byte for byte, and a writer killed mid-save.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "Platform/Subprocess.h"
#include "Platform/Text.h"
#include "TessalCore/TaskState/TaskStateTestSupport.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

constexpr const char* kStoreProject = "/projects/app";
// Set by the kill test and read by its child process; without it the child test skips itself
// instead of looping forever.
constexpr const char* kSaveLoopVariable = "TESSAL_TASK_STORE_SAVE_LOOP";

// GoogleTest builds a new fixture for each test, so each starts with its own temporary folder in
// which neither TaskStates nor CHAT exists yet.
class TaskStore : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return temp.path() / "TaskStates" / "CHAT"; }
    // Returns a new store per call, so store().load(...) reads with an object that has saved
    // nothing. Tests about what a store remembers of its own saves keep one object in a local
    // instead.
    TessalDevelopmentTaskStore store() const { return TessalDevelopmentTaskStore(folder(), kStoreProject); }
    mode_t modeOf(const std::filesystem::path& path) const {
        // lstat reports on a link itself, not on its target. The struct starts zeroed, so a path
        // that cannot be read yields mode 0 and fails the comparison; the mask drops the file type
        // bits and keeps the permissions.
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    TemporaryDirectory temp;
};

TEST_F(TaskStore, MissingFolderLoadsNothingAndTheFirstSaveCreatesItPrivately) {
    auto tasks = store();
    const auto task = makeTask(kStoreProject);
    EXPECT_FALSE(tasks.load(task.id()));
    EXPECT_TRUE(tasks.unfinishedTasks().empty());
    // Loading and listing must leave the disk untouched; the folders may appear with the first
    // save.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "TaskStates"));
    tasks.save(task);
    // Both levels are checked, since a private CHAT folder below an open TaskStates would still
    // show its name to other users.
    EXPECT_EQ(modeOf(temp.path() / "TaskStates"), 0700u);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(tasks.fileURL(task.id())), 0600u);
    EXPECT_EQ(tasks.load(task.id()), task);
}

TEST_F(TaskStore, RefusesLinksAnywhereInTheChain) {
    const auto task = makeTask(kStoreProject);
    std::filesystem::create_directories(temp.path() / "real");
    // The link sits one level above the store's folder, and CHAT does not exist behind it, so the
    // refusal has to come from checking the parent and not just the last component.
    std::filesystem::create_symlink(temp.path() / "real", temp.path() / "TaskStates");
    const std::string linked = "Task history directories must not contain symbolic links.";
    EXPECT_EQ(stateErrorOf([&] { store().load(task.id()); }), linked);
    EXPECT_EQ(stateErrorOf([&] { store().save(task); }), linked);
    EXPECT_EQ(stateErrorOf([&] { store().unfinishedTasks(); }), linked);
    // Removes the link and leaves its target, so a real TaskStates can take its place. A plain
    // file then stands where the CHAT folder belongs, which is refused with the same message as a
    // link.
    std::filesystem::remove(temp.path() / "TaskStates");
    std::filesystem::create_directories(folder().parent_path());
    writeFile(folder(), "not a folder");
    EXPECT_EQ(stateErrorOf([&] { store().save(task); }), linked);
}

TEST_F(TaskStore, CheckpointLinkIsRefusedAndKept) {
    const auto task = makeTask(kStoreProject);
    TessalDevelopmentTaskStore other(temp.path() / "elsewhere", kStoreProject);
    // The link's target is a valid checkpoint of the same task and project, so its content gives
    // no ground for refusal; the link alone does.
    other.save(task);
    std::filesystem::create_directories(folder());
    std::filesystem::create_symlink(other.fileURL(task.id()), store().fileURL(task.id()));
    const std::string bounded = "Task history must be a bounded regular file, not a symbolic link.";
    EXPECT_EQ(stateErrorOf([&] { store().load(task.id()); }), bounded);
    EXPECT_EQ(stateErrorOf([&] { store().save(task); }), bounded);
    // A save that renamed a new file over this path would have replaced the link with a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_symlink(store().fileURL(task.id())));
}

TEST_F(TaskStore, SizeLimitOnSaveAndLoad) {
    auto tasks = store();
    // The limit is inclusive: 2,000,000 encoded bytes are saved and loaded, and one byte more is
    // refused in both directions.
    const auto largest = taskOfEncodedSize(kStoreProject, 2'000'000);
    tasks.save(largest);
    EXPECT_EQ(tasks.load(largest.id()), largest);
    const auto larger = taskOfEncodedSize(kStoreProject, 2'000'001);
    EXPECT_EQ(stateErrorOf([&] { tasks.save(larger); }), "The task checkpoint exceeds its bounded storage allowance.");
    // Written directly because save has just refused this task, so load's own check is the one
    // being tested. The folder exists from the first save.
    writeFile(tasks.fileURL(larger.id()), TessalDevelopmentTaskArchive::encode(larger));
    EXPECT_EQ(stateErrorOf([&] { tasks.load(larger.id()); }),
              "Task history must be a bounded regular file, not a symbolic link.");
}

// Each case puts other bytes under the file name of task and then saves task. The save must throw,
// and the file must afterwards hold exactly the bytes put there.
TEST_F(TaskStore, ForeignOrUnreadableCheckpointsStayByteForByte) {
    auto tasks = store();
    const auto task = makeTask(kStoreProject);
    const std::string identity = "The saved task checkpoint has an invalid version or identity.";
    struct Case {
        std::string name;
        std::string bytes;
        // An empty message means that a DecodingError is expected instead of a state error.
        std::string message;
    };
    // Has its own random id, so the id inside its checkpoint disagrees with the file name it is
    // stored under.
    auto copied = makeTask(kStoreProject);
    std::string version2 = TessalDevelopmentTaskArchive::encode(task);
    // The replaced text is 17 characters long: 13 letters, two quotes, the colon and the digit.
    // The rest of the checkpoint stays valid, leaving the version as the sole difference.
    version2.replace(version2.find("\"schemaVersion\":1"), 17, "\"schemaVersion\":2");
    const Case cases[] = {
        {"another task's checkpoint", TessalDevelopmentTaskArchive::encode(copied), identity},
        {"schema version 2", version2, identity},
        {"another project", TessalDevelopmentTaskArchive::encode(makeTask("/projects/other", task.id())),
         "The saved task has an invalid project, goal, or lifecycle."},
        {"not JSON", "{\"schemaVersion\":1,", ""},
    };
    // No save has run yet to create the folder, and writeFile needs it.
    std::filesystem::create_directories(folder());
    for (const auto& c : cases) {
        writeFile(tasks.fileURL(task.id()), c.bytes);
        // Without this flag, a save that wrongly succeeded would pass through neither catch block
        // and leave just the byte comparison to notice it.
        bool refused = false;
        try {
            tasks.save(task);
        } catch (const TessalDevelopmentTaskStateError& error) {
            refused = true;
            EXPECT_EQ(error.message(), c.message) << c.name;
        } catch (const DecodingError&) {
            refused = true;
            EXPECT_EQ(c.message, "") << c.name;
        }
        EXPECT_TRUE(refused) << c.name;
        EXPECT_EQ(readFile(tasks.fileURL(task.id())), c.bytes) << c.name;
    }
}

TEST_F(TaskStore, AFileReplacedAfterOurSaveIsReadBackInFull) {
    // One store object is used throughout, because the case at hand is a store that has already
    // written this file and might take its content for granted.
    auto tasks = store();
    auto task = makeTask(kStoreProject);
    tasks.save(task);
    task.recordDecision("second save");
    tasks.save(task);  // the file still holds our own bytes
    const std::string foreign = TessalDevelopmentTaskArchive::encode(makeTask("/projects/other", task.id()));
    writeFile(tasks.fileURL(task.id()), foreign);
    EXPECT_EQ(stateErrorOf([&] { tasks.save(task); }), "The saved task has an invalid project, goal, or lifecycle.");
    EXPECT_EQ(readFile(tasks.fileURL(task.id())), foreign);
}

TEST_F(TaskStore, AFileRewrittenInPlaceToTheSameSizeIsReadBackInFull) {
    auto tasks = store();
    auto task = makeTask(kStoreProject);
    tasks.save(task);
    std::string changed = readFile(tasks.fileURL(task.id()));
    // The encoded form escapes slashes, hence the raw string. Changing the last letter of the
    // project keeps the length, so a store comparing file sizes alone would miss the change. The
    // closing quote ties the match to the end of the value.
    const std::string ours = R"(\/projects\/app")";
    changed.replace(changed.find(ours), ours.size(), R"(\/projects\/apq")");
    writeFile(tasks.fileURL(task.id()), changed);
    EXPECT_EQ(stateErrorOf([&] { tasks.save(task); }), "The saved task has an invalid project, goal, or lifecycle.");
    EXPECT_EQ(readFile(tasks.fileURL(task.id())), changed);
}

// Saves reuse their buffers: each file holds exactly its own checkpoint, shorter or longer
// than the one before, of the same task or another.
TEST_F(TaskStore, EverySaveWritesItsOwnBytesWhateverCameBefore) {
    auto tasks = store();
    auto task = makeTask(kStoreProject);
    const auto other = makeTask(kStoreProject);
    auto longer = task;
    longer.recordDecision(std::string(50'000, 'd'));
    // longer and task share an id and so a file, which goes from long to short, then back to long
    // and short, with a save of another file in between. Bytes left over from the 50,000 character
    // decision would show in the comparison with a fresh encoding.
    const std::vector<const TessalDevelopmentTaskState*> saves{&longer, &task, &other, &longer, &task};
    for (const auto* saved : saves) {
        tasks.save(*saved);
        EXPECT_EQ(readFile(tasks.fileURL(saved->id())), TessalDevelopmentTaskArchive::encode(*saved));
        EXPECT_EQ(tasks.load(saved->id()), *saved);
    }
}

TEST_F(TaskStore, ListingCountsVisibleEntriesAndSkipsOthers) {
    auto tasks = store();
    const auto open = makeTask(kStoreProject);
    auto done = makeTask(kStoreProject);
    done.lifecycle.status = TessalDevelopmentTaskStatus::completed;
    auto stopped = makeTask(kStoreProject);
    stopped.lifecycle.status = TessalDevelopmentTaskStatus::stopped;
    tasks.save(open);
    tasks.save(done);
    tasks.save(stopped);
    // Neither name is a checkpoint: one is not an id, the other has its extension in upper case.
    // Both are skipped as records but still count as entries.
    writeFile(folder() / "notes.json", "{}");
    writeFile(folder() / (Uuid::random().text() + ".JSON"), "{}");
    std::filesystem::rename(tasks.fileURL(stopped.id()), folder() / (text::lowercased(stopped.id().text()) + ".json"));
    EXPECT_EQ(tasks.unfinishedTasks().size(), 1u);  // the lower-case name is read under its upper-case one
    // Three checkpoints and the two files above make 5 entries, so 4091 fillers bring the folder
    // to exactly 4096. The hidden file does not count, and one further visible file makes 4097,
    // which is refused.
    for (int index = 0; index < 4096 - 5; ++index) writeFile(folder() / ("filler" + std::to_string(index)), "");
    writeFile(folder() / ".hidden", "");
    // The open and the completed task. The stopped one stays unread because of its renamed file.
    EXPECT_EQ(tasks.taskRecords().size(), 2u);
    writeFile(folder() / "one-too-many", "");
    EXPECT_EQ(stateErrorOf([&] { tasks.taskRecords(); }),
              "The task history contains too many records to inspect safely.");
}

TEST_F(TaskStore, RemovingAForkOnlyWhileItIsUnchanged) {
    auto tasks = store();
    auto task = makeTask(kStoreProject);
    // Removing a fork that was never saved is accepted without an error.
    tasks.removeCreatedFork(task);  // nothing there
    tasks.save(task);
    auto changed = task;
    changed.recordDecision("another run worked on it");
    tasks.save(changed);
    // The caller's copy no longer equals the saved checkpoint, so the file stays. Passing the
    // current state below is what allows the removal.
    EXPECT_EQ(stateErrorOf([&] { tasks.removeCreatedFork(task); }),
              "The forked checkpoint changed; it was preserved for review.");
    EXPECT_TRUE(std::filesystem::exists(tasks.fileURL(task.id())));
    tasks.removeCreatedFork(changed);
    EXPECT_FALSE(std::filesystem::exists(tasks.fileURL(task.id())));
}

TEST_F(TaskStore, VerifiedContinuation) {
    auto tasks = store();
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    auto older = makeTask(kStoreProject, first, "Fix the parser");
    older.lifecycle.updatedAt = at(200);
    auto newer = makeTask(kStoreProject, second, "continue");
    // The later record has a goal of just "continue" and a date an hour ahead, so it is the newest
    // by far but cannot supply the original goal.
    newer.lifecycle = {TessalDevelopmentTaskStatus::stopped, Date::now().addingSeconds(3600), "cancelled"};
    tasks.save(older);
    tasks.save(newer);
    // The goal carries stray white space, one id appears twice and the last id has no checkpoint;
    // none of these may prevent the match.
    TessalDevelopmentContinuationContext context{
        "  Fix the parser\n", {second, first, second, Uuid::random()}, {"be careful"}};
    auto task = tasks.verifiedTask(context, false);
    ASSERT_TRUE(task);
    // The result joins two records: identity comes from the one holding the original goal, and
    // status and detail from the one updated last.
    EXPECT_EQ(task->id(), first);
    EXPECT_EQ(task->identity.originalGoal, "Fix the parser");
    EXPECT_EQ(task->lifecycle.status, TessalDevelopmentTaskStatus::stopped);
    EXPECT_EQ(task->lifecycle.detail, "cancelled");
    EXPECT_TRUE(tasks.verifiedTask(context, true));  // stopped counts as unfinished

    newer.lifecycle.status = TessalDevelopmentTaskStatus::completed;
    // The same context now leads to a completed task. With true as the second argument, which asks
    // for unfinished work, that is an error and not an empty result.
    tasks.save(newer);
    EXPECT_EQ(agentErrorOf([&] { tasks.verifiedTask(context, true); }),
              "The referenced task is already complete. Describe the additional work before starting it again.");
    // A third goal in the history makes the choice ambiguous, which is refused even when completed
    // tasks are acceptable.
    auto other = makeTask(kStoreProject, Uuid::random(), "Write docs");
    tasks.save(other);
    context.priorResponseIDs.push_back(other.id());
    EXPECT_EQ(agentErrorOf([&] { tasks.verifiedTask(context, false); }),
              "The verified continuation history contains different original tasks. Name the task to continue.");
    // When no id has a checkpoint there is nothing to verify, and the result is empty instead of
    // an error.
    EXPECT_FALSE(tasks.verifiedTask({"Fix", {Uuid::random()}, {}}, false));
}

TEST_F(TaskStore, ContinuationOrderAtEqualTimes) {
    auto a = makeTask(kStoreProject);
    auto b = makeTask(kStoreProject);
    a.lifecycle.updatedAt = b.lifecycle.updatedAt = at(50);
    // The two guidance lists differ by the word "continue" alone, which must not count as a
    // disagreement. With equal dates, the order then falls back to the id text, whatever the order
    // of the input.
    a.progress.context.guidance = {"continue", "x"};
    b.progress.context.guidance = {"x"};
    auto ordered = TessalDevelopmentTaskStore::orderedContinuationRecords({b, a});
    EXPECT_LT(ordered[0].id().text(), ordered[1].id().text());
    // A differing summary is a real disagreement, and with equal dates nothing tells which record
    // is the later one.
    b.progress.context.summary = "differs";
    EXPECT_EQ(stateErrorOf([&] {
                  TessalDevelopmentTaskStore::orderedContinuationRecords({a, b});
              }),
              "The continuation checkpoints disagree without a reliable update order. Review the saved tasks first.");
}

TEST_F(TaskStore, StoreNeedsASpecificFolderAndProject) {
    const std::string message = "Choose a specific local task checkpoint directory and project.";
    EXPECT_EQ(stateErrorOf([] { TessalDevelopmentTaskStore("/", kStoreProject); }), message);
    EXPECT_EQ(stateErrorOf([] { TessalDevelopmentTaskStore("relative/folder", kStoreProject); }), message);
    EXPECT_EQ(stateErrorOf([] { TessalDevelopmentTaskStore("/tmp/x", "relative"); }), message);
    // A slash followed by a space is accepted as a project path, so no state error is thrown.
    EXPECT_EQ(stateErrorOf([] { TessalDevelopmentTaskStore("/tmp/x", "/ "); }), "");
}

// The child of the kill test: saves two alternating checkpoints of one task forever.
TEST(TaskStoreSaveLoopChild, SavesUntilKilled) {
    const char* folder = std::getenv(kSaveLoopVariable);
    if (!folder) GTEST_SKIP() << "started by the kill test only";
    TessalDevelopmentTaskStore tasks(folder, kStoreProject);
    // The id is fixed because the parent process must load the same task without being told its
    // id. Both literals have to stay equal.
    auto task = makeTask(kStoreProject, *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    for (long round = 0;; ++round) {
        // Summary and guidance share one letter per round, 'b' in even rounds and 'a' in odd ones,
        // and keep their lengths. A file mixing two saves would therefore show two letters even
        // though its size looked right.
        task.progress.context.summary = std::string(1000, round % 2 ? 'a' : 'b');
        task.progress.context.guidance = {std::string(20000, round % 2 ? 'a' : 'b')};
        tasks.save(task);
        ::write(STDOUT_FILENO, "\x1e", 1);  // a mark the test output never holds
    }
}

TEST_F(TaskStore, AWriterKilledMidSaveLeavesAWholeCheckpoint) {
    const auto chat = folder();
    const auto environment = environmentWith({{kSaveLoopVariable, chat.string()}});
    SubprocessOptions options;
    // The running test binary starts itself again, with a filter that selects the endless test
    // alone.
    options.executable = std::filesystem::read_symlink("/proc/self/exe").string();
    options.arguments = {"--gtest_filter=TaskStoreSaveLoopChild.*"};
    options.environment = environment;
    const Uuid id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // All attempts share one folder, so the second and third child must also accept and replace
    // what a killed writer left behind.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto child = Subprocess::spawn(options);
        // Wait for a few saves, then kill it wherever it is.
        const std::size_t wanted = 2 + attempt * 3;
        std::size_t saves = 0;
        char buffer[256];
        while (saves < wanted) {
            // One read may bring several marks, mixed with the child's ordinary test output, so
            // marks are counted instead of reads. Zero or less means that the child closed its
            // output or the read failed.
            ssize_t count = ::read(child->standardOutput(), buffer, sizeof buffer);
            ASSERT_GT(count, 0) << "the saving child ended early";
            saves += std::count(buffer, buffer + count, '\x1e');
        }
        child->kill(SIGKILL);
        // The child must be gone before loading, so that no save is still running while the
        // checkpoint is examined.
        child->wait();
        auto loaded = store().load(id);
        ASSERT_TRUE(loaded) << attempt;
        // Either letter is acceptable, as the kill may fall before or after a replacement. What
        // matters is that both fields consist wholly of the letter found first.
        const char letter = loaded->progress.context.summary.front();
        EXPECT_EQ(loaded->progress.context.summary, std::string(1000, letter));
        EXPECT_EQ(loaded->progress.context.guidance.front(), std::string(20000, letter));
    }
}

}  // namespace
}  // namespace tessal::test
