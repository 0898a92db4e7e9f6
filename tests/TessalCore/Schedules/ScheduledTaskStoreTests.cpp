/*
 * Tests TessalScheduledTaskStore against real files in temporary directories: what it writes, what
 * it refuses to read or save, and what is left on disk afterwards. One fully filled task and its
 * exact JSON text serve as the reference, and many refusal cases are made by altering that text in
 * a single place. Refusals by the store's own rules are compared by kind through storeErrorOf,
 * while malformed JSON is expected as a DecodingError. A recurring check is that a failed load or
 * a refused save leaves the existing file byte for byte as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/JsonCoding.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"
#include "TessalCore/Schedules/TessalScheduledTaskStore.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using TaskErrorKind = TessalScheduledTaskError::Kind;

// Fixed ids, because they appear literally in the expected file text below.
const Uuid kTaskID = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Uuid kRunID = *Uuid::parse("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
const Uuid kConnectionID = *Uuid::parse("01234567-89AB-4CDE-8F01-23456789ABCD");
const Uuid kConversationID = *Uuid::parse("FEDCBA98-7654-4321-8FED-CBA987654321");

// The default argument is evaluated at each call, so tasks made without an id don't collide. The
// next run is 86400 seconds, one day, after the start, which fits the daily recurrence.
TessalScheduledTask storedTask(Uuid id = Uuid::random()) {
    TessalScheduledModelSelection model(std::nullopt, "llama3", false, AgentEffort::automatic);
    TessalScheduledTaskContext context(std::nullopt, TessalScheduledTaskMode::chat, model, std::nullopt);
    return TessalScheduledTask(
        id, TessalScheduledTaskDefinition("Brief", "Summarise.", context),
        TessalTaskSchedule(Date::fromReferenceSeconds(0.125), TessalTaskRecurrence::daily, "UTC"),
        TessalScheduledTaskProgress(true, Date::fromReferenceSeconds(86400.125)));
}

// Fills the optional fields that storedTask leaves out, so that the reference text covers them.
// Any change here must be matched in kGolden, and the other way round.
TessalScheduledTask fullTask() {
    TessalScheduledModelSelection model(kConnectionID, "llama3", false, AgentEffort::extraHigh);
    TessalScheduledTaskContext context("/w", TessalScheduledTaskMode::agent, model, "/p");
    TessalScheduledTaskRun run(kRunID, Date::fromReferenceSeconds(100), TessalScheduledTaskRunState::completed,
                               TessalScheduledTaskRunOutput(Date::fromReferenceSeconds(100.5),
                                                            Date::fromReferenceSeconds(200), kConversationID, "d"));
    return TessalScheduledTask(
        kTaskID, TessalScheduledTaskDefinition("T", "Do it", context),
        TessalTaskSchedule(Date::fromReferenceSeconds(0), TessalTaskRecurrence::daily, "Europe/Berlin"),
        TessalScheduledTaskProgress(true, Date::fromReferenceSeconds(86400), run));
}

// The exact bytes that saving fullTask() must give: no spaces, keys in alphabetical order, slashes
// escaped as "\/", whole seconds without a decimal point, and the effort extraHigh spelled
// "xhigh".
const char* kGolden =
    R"({"tasks":[{"definition":{"context":{"mode":"agent","model":{"automaticallySelect":false,)"
    R"("connectionID":"01234567-89AB-4CDE-8F01-23456789ABCD","effort":"xhigh","model":"llama3"},)"
    R"("projectPath":"\/p","workspacePath":"\/w"},"prompt":"Do it","title":"T"},)"
    R"("id":"11111111-2222-4333-8444-555555555555","progress":{"isEnabled":true,"lastRun":{)"
    R"("id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","output":{"conversationID":"FEDCBA98-7654-4321-8FED-CBA987654321",)"
    R"("detail":"d","finishedAt":200,"startedAt":100.5},"scheduledAt":100,"state":"completed"},"nextRunAt":86400},)"
    R"("schedule":{"recurrence":"daily","startsAt":0,"timeZoneIdentifier":"Europe\/Berlin"}}],"version":1})";

// Gives the kind of a scheduled-task error, or no value when the operation succeeds. Nothing else
// is caught here, so an error of an unrelated type makes the test fail instead of passing for a
// refusal.
template <class F>
std::optional<TaskErrorKind> storeErrorOf(F&& operation) {
    try {
        operation();
    } catch (const TessalScheduledTaskError& error) {
        return error.kind();
    }
    return std::nullopt;
}

// Lists what an interrupted or careless save could leave behind. The folder must exist, since the
// iterator throws otherwise.
std::vector<std::string> temporaryLeftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        // rfind with position 0 can only match at the start, which makes this a prefix test.
        if (name.rfind(".scheduled-tasks-", 0) == 0) names.push_back(name);
    }
    return names;
}

class ScheduledTaskStoreTest : public ::testing::Test {
protected:
    // The members are initialised in the order of their declaration, so root must stay before
    // folder, and folder before file. Only root exists on disk at first; tests that need the
    // folder create it or let a save do so.
    test::TemporaryDirectory root;
    fs::path folder = root / "TessalAI";
    fs::path file = folder / "scheduled-tasks.json";
};

// A missing file is an empty list, not an error, and loading must not create the folder as a side
// effect.
TEST_F(ScheduledTaskStoreTest, MissingFolderLoadsEmptyAndCreatesNothing) {
    TessalScheduledTaskStore store(file);
    EXPECT_TRUE(store.load().empty());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ScheduledTaskStoreTest, WritesTheGoldenFile) {
    TessalScheduledTaskStore store(file);
    store.save({fullTask()});
    // Compares raw bytes, so a change in key order, escaping or number format fails even if the
    // result would still load.
    EXPECT_EQ(test::readFile(file), kGolden);
    EXPECT_EQ(store.load(), std::vector<TessalScheduledTask>{fullTask()});
}

TEST_F(ScheduledTaskStoreTest, RoundTripKeepsOrderAndSubSecondInstants) {
    std::vector<TessalScheduledTask> tasks;
    for (int index = 0; index < 100; ++index) {
        auto task = storedTask();
        // Most of these fractions have no exact binary form, so an instant written with too few
        // digits would come back different. A hundred tasks is also the largest list allowed; 101
        // are refused further down.
        task.schedule.startsAt = Date::fromReferenceSeconds(0.1 * index + 1e-6);
        task.progress.nextRunAt = Date::fromReferenceSeconds(754321.123456789 + index);
        tasks.push_back(task);
    }
    TessalScheduledTaskStore store(file);
    store.save(tasks);
    EXPECT_EQ(store.load(), tasks);
}

TEST_F(ScheduledTaskStoreTest, PrivateModesAndNoTemporaryFileLeft) {
    // The folder is made beforehand with wider permissions, so the save has to narrow an existing
    // folder, not just create a new one correctly.
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    TessalScheduledTaskStore store(file);
    store.save({storedTask()});
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: only the owner may
    // enter the folder or read the file.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(temporaryLeftovers(folder).empty());
}

// Each row prepares the path in its own way and names the expected error kind, or none when the
// file must load. Apart from the intended defect the content is kept valid, so that no other rule
// can cause the refusal.
TEST_F(ScheduledTaskStoreTest, LoadRefusals) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::optional<TaskErrorKind> expected;
        std::size_t tasks = 0;
    };
    const std::string empty = R"({"tasks":[],"version":1})";
    // Spaces after the document are allowed, so padding changes the size and nothing else. The
    // size must not be below that of the empty document, as the unsigned subtraction would wrap
    // round.
    auto padded = [&](std::size_t size) { return empty + std::string(size - empty.size(), ' '); };
    auto taskJson = json::writeCompact(json::parse(kGolden)["tasks"][0]);
    // The limit is inclusive: 4 * 1024 * 1024 = 4194304 bytes load and one more is refused. The
    // rows capture the local texts by reference, which is fine because the table is used only
    // within this test.
    const std::vector<Case> cases = {
        {"4 MiB exactly", [&](const fs::path& p) { test::writeFile(p, padded(4'194'304)); }, std::nullopt},
        {"one byte over 4 MiB", [&](const fs::path& p) { test::writeFile(p, padded(4'194'305)); },
         TaskErrorKind::invalidStore},
        {"link to a valid file",
         [&](const fs::path& p) {
             // The target is valid and the relative link resolves beside it, so being a link is
             // the only ground for refusal.
             test::writeFile(p.parent_path() / "real.json", empty);
             fs::create_symlink("real.json", p);
         },
         TaskErrorKind::invalidStore},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, TaskErrorKind::invalidStore},
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, TaskErrorKind::invalidStore},
        {"whitespace after the document", [&](const fs::path& p) { test::writeFile(p, empty + " \n\t\r"); },
         std::nullopt},
        {"version 2", [&](const fs::path& p) { test::writeFile(p, R"({"tasks":[)" + taskJson + R"(],"version":2})"); },
         TaskErrorKind::unsupportedVersion},
        {"101 tasks",
         [&](const fs::path& p) {
             std::string tasks;
             for (int index = 0; index < 101; ++index) {
                 auto task = json::parse(taskJson);
                 // Each copy needs an id of its own: repeated ids give the same error kind, and
                 // the row would pass without ever testing the limit of 100.
                 task["id"] = Uuid::random().text();
                 tasks += (index ? "," : "") + json::writeCompact(task);
             }
             test::writeFile(p, R"({"tasks":[)" + tasks + R"(],"version":1})");
         },
         TaskErrorKind::invalidStore},
        {"repeated id",
         [&](const fs::path& p) {
             test::writeFile(p, R"({"tasks":[)" + taskJson + "," + taskJson + R"(],"version":1})");
         },
         TaskErrorKind::invalidStore},
        {"invalid task",
         [&](const fs::path& p) {
             auto task = json::parse(taskJson);
             // A title of only spaces counts as no title. The form is right, so this is an invalid
             // task, not a decoding error.
             task["definition"]["title"] = " ";
             test::writeFile(p, R"({"tasks":[)" + json::writeCompact(task) + R"(],"version":1})");
         },
         TaskErrorKind::invalidTask},
        {"unknown zone",
         [&](const fs::path& p) {
             auto task = json::parse(taskJson);
             task["schedule"]["timeZoneIdentifier"] = "Mars/Olympus";
             test::writeFile(p, R"({"tasks":[)" + json::writeCompact(task) + R"(],"version":1})");
         },
         TaskErrorKind::invalidSchedule},
        {"extra keys and null last run, lower-case ids",
         [&](const fs::path& p) {
             auto task = json::parse(taskJson);
             task["extra"] = 1;
             task["definition"]["context"]["model"]["extra"] = "x";
             task["progress"]["lastRun"] = nullptr;
             // The last digit is changed to a letter, since an id made only of digits would look
             // the same in either case.
             task["id"] = "11111111-2222-4333-8444-55555555555a";
             test::writeFile(p, "{ \"version\" : 1, \"other\" : [], \"tasks\" : [" + json::writeCompact(task) + "] }");
         },
         std::nullopt, 1},
    };
    for (const auto& row : cases) {
        // A new directory for each row, because the rows leave links, pipes and folders under the
        // same file name.
        test::TemporaryDirectory scratch;
        const fs::path path = scratch / "scheduled-tasks.json";
        row.make(path);
        TessalScheduledTaskStore store(path);
        std::vector<TessalScheduledTask> loaded;
        EXPECT_EQ(storeErrorOf([&] { loaded = store.load(); }), row.expected) << row.name;
        // When load throws, the assignment never happens and the list stays empty, so refused rows
        // expect 0 tasks.
        EXPECT_EQ(loaded.size(), row.tasks) << row.name;
    }
}

// The error must say where the bad value is, with list positions in brackets, so that a fault can
// be found in a long file.
TEST_F(ScheduledTaskStoreTest, DecodingErrorsNameTheirKeyPath) {
    struct Case {
        std::string name;
        std::function<void(Json&)> change;
        std::string path;
    };
    // The first row has two faults, and the missing definition is expected to be reported, not the
    // version: the tasks are decoded before the version is judged. Texts for enumerations must
    // match exactly, so "Completed" is refused for "completed".
    const std::vector<Case> cases = {
        {"version 2 and a task without definition",
         [](Json& d) {
             d["version"] = 2;
             d["tasks"][0].erase("definition");
         },
         "tasks[0].definition"},
        {"state in another case", [](Json& d) { d["tasks"][0]["progress"]["lastRun"]["state"] = "Completed"; },
         "tasks[0].progress.lastRun.state"},
        {"run without output", [](Json& d) { d["tasks"][0]["progress"]["lastRun"].erase("output"); },
         "tasks[0].progress.lastRun.output"},
        {"effort outside its table",
         [](Json& d) { d["tasks"][0]["definition"]["context"]["model"]["effort"] = "high"; },
         "tasks[0].definition.context.model.effort"},
        {"bad identifier", [](Json& d) { d["tasks"][0]["id"] = "not-a-uuid"; }, "tasks[0].id"},
        {"instant as text", [](Json& d) { d["tasks"][0]["schedule"]["startsAt"] = "0"; }, "tasks[0].schedule.startsAt"},
    };
    for (const auto& row : cases) {
        Json document = json::parse(kGolden);
        row.change(document);
        fs::create_directories(folder);
        test::writeFile(file, json::writeCompact(document));
        TessalScheduledTaskStore store(file);
        try {
            store.load();
            // Reached only if the load succeeds, which would otherwise let the row pass unnoticed.
            ADD_FAILURE() << row.name;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.path(), row.path) << row.name;
        }
    }
}

TEST_F(ScheduledTaskStoreTest, BytesAfterTheDocumentOtherThanWhitespaceAreRefusedAndTheFileKept) {
    // The length 9 covers two zero bytes and the seven letters of "garbage"; without it the text
    // would end at the first zero byte and be empty.
    for (const std::string& tail : {std::string(1, '\0'), std::string("\0\0garbage", 9), std::string(" x")}) {
        fs::create_directories(folder);
        const std::string bytes = kGolden + tail;
        test::writeFile(file, bytes);
        TessalScheduledTaskStore store(file);
        EXPECT_THROW(store.load(), DecodingError) << tail.size();
        // Loading only reports the problem; it must not trim, move or rewrite the file.
        EXPECT_EQ(test::readFile(file), bytes);
    }
}

TEST_F(ScheduledTaskStoreTest, RefusedSavesLeaveTheFileAsItWas) {
    TessalScheduledTaskStore store(file);
    store.save({fullTask()});
    // Filled with default tasks first and then replaced one by one, which gives 101 valid tasks
    // with different ids, so only their number is wrong.
    std::vector<TessalScheduledTask> tooMany(101);
    for (auto& task : tooMany) task = storedTask();
    auto invalid = storedTask();
    invalid.definition.prompt = "";
    const std::vector<std::pair<std::vector<TessalScheduledTask>, TaskErrorKind>> cases = {
        {tooMany, TaskErrorKind::invalidStore},
        {{storedTask(kTaskID), storedTask(kTaskID)}, TaskErrorKind::invalidStore},
        {{storedTask(), invalid}, TaskErrorKind::invalidTask},
    };
    for (const auto& [tasks, kind] : cases) {
        // A lambda can't capture a structured binding in C++17, so the list gets an ordinary
        // reference.
        const auto& list = tasks;
        EXPECT_EQ(storeErrorOf([&] { store.save(list); }), kind);
        EXPECT_EQ(test::readFile(file), kGolden);
    }
}

// The limit applies to the encoded text, not to the length of the fields. Each slash is written as
// two bytes: unescaped, 40 * (12000 + 65536) = 3101440 bytes would fit, but 40 * (12000 + 131072)
// = 5722880 are over 4194304.
TEST_F(ScheduledTaskStoreTest, EncodedListOver4MiBIsRefused) {
    std::vector<TessalScheduledTask> tasks;
    for (int index = 0; index < 40; ++index) {
        auto task = storedTask();
        task.definition.prompt = std::string(12000, 'p');
        task.progress.lastRun = TessalScheduledTaskRun(
            Uuid::random(), Date::fromReferenceSeconds(1), TessalScheduledTaskRunState::failed,
            TessalScheduledTaskRunOutput(Date::fromReferenceSeconds(1), Date::fromReferenceSeconds(2), std::nullopt,
                                         std::string(65536, '/')));
        tasks.push_back(task);
    }
    TessalScheduledTaskStore store(file);
    EXPECT_EQ(storeErrorOf([&] { store.save(tasks); }), TaskErrorKind::invalidStore);
    // The size is checked before the file is put in place, so a first save that is refused leaves
    // no file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ScheduledTaskStoreTest, StorageFolderMustBeAFolder) {
    test::TemporaryDirectory elsewhere;
    // The link leads to a usable directory, yet the save is refused, and the directory must stay
    // empty: nothing may be written through the link.
    fs::create_symlink(elsewhere.path(), folder);
    EXPECT_EQ(storeErrorOf([&] { TessalScheduledTaskStore(file).save({storedTask()}); }), TaskErrorKind::invalidStore);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    // Removes the link itself and not its target, which frees the name for an ordinary file in the
    // second half.
    fs::remove(folder);
    test::writeFile(folder, "not a folder");
    EXPECT_EQ(storeErrorOf([&] { TessalScheduledTaskStore(file).save({storedTask()}); }), TaskErrorKind::invalidStore);
    EXPECT_EQ(test::readFile(folder), "not a folder");
}

// The temporary name is longer than the file's own: in a folder deep enough, the file's path
// still fits the system's limit and the temporary file's does not (permissions would not stop
// a test run as root).
TEST_F(ScheduledTaskStoreTest, TemporaryFileThatCannotBeCreatedIsStoreUnavailable) {
    std::string deep = root.path().string();
    while (deep.size() < 3800) deep += "/" + std::string(200, 'd');
    // Brings the path to exactly 4050 characters. The loop stops between 3800 and 4000, so this
    // last name has 49 to 249 characters, within the usual limit of 255 for one name. The file's
    // path is then 4050 + 1 + 20 = 4071 long, which leaves room for names of up to 44 characters
    // below 4096.
    deep += "/" + std::string(4050 - deep.size() - 1, 'e');
    const fs::path deepFile = fs::path(deep) / "scheduled-tasks.json";
    ASSERT_LT(deepFile.string().size(), 4096u);
    TessalScheduledTaskStore store(deepFile);
    EXPECT_EQ(storeErrorOf([&] { store.save({storedTask()}); }), TaskErrorKind::storeUnavailable);
    EXPECT_FALSE(fs::exists(deepFile));
    // After the failed save the store still answers as for a missing file, with an empty list and
    // no error.
    EXPECT_TRUE(store.load().empty());
}

// A file that cannot be loaded used to block every save until it was repaired by hand.
// It is now kept, byte for byte, under a name of its own, and the new list is saved.
TEST_F(ScheduledTaskStoreTest, UnloadableFileIsSetAsideNotLostAndDoesNotBlockSaves) {
    fs::create_directories(folder);
    const std::string broken = "{\"tasks\":[oops";
    test::writeFile(file, broken);
    TessalScheduledTaskStore store(file);
    // The failed load leaves the file where it is; it is the next save that moves it aside.
    EXPECT_THROW(store.load(), DecodingError);
    EXPECT_EQ(test::readFile(file), broken);
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));

    store.save({fullTask()});
    EXPECT_EQ(test::readFile(file), kGolden);
    // The store reports where the old file went, so a caller can tell the user.
    ASSERT_EQ(store.lastSetAside(), fs::path(file.string() + ".unreadable"));
    EXPECT_EQ(test::readFile(file.string() + ".unreadable"), broken);

    // A second bad file, written by a fresh store, never replaces the first one set aside.
    const std::string version2 = R"({"tasks":[],"version":2})";
    test::writeFile(file, version2);
    TessalScheduledTaskStore fresh(file);
    // This store has not loaded anything, so the save itself has to find out that the present file
    // is unusable. An empty list is a valid thing to save.
    fresh.save({});
    EXPECT_EQ(test::readFile(file.string() + ".unreadable"), broken);
    // The plain name is taken, so a number is added, starting at 2.
    EXPECT_EQ(test::readFile(file.string() + ".unreadable-2"), version2);
    EXPECT_TRUE(fresh.load().empty());
    EXPECT_TRUE(temporaryLeftovers(folder).empty());
}

}  // namespace
}  // namespace tessal
