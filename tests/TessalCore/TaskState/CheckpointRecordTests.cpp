/*
 * Pins the JSON text of a saved task and the rules a task must meet to be accepted. goldenTask
 * supplies one well-filled state; the encoding tests compare it with literal text, read that text
 * back, or swap one piece of it before decoding. The later tests build states and records in
 * memory, break a rule and compare the message from stateErrorOf, where an empty string means
 * acceptance. Unreadable text shows up as DecodingError, while size, path and consistency rules
 * are exercised through the validate functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Platform/Json.h"
#include "TessalCore/TaskState/TaskStateTestSupport.h"

namespace tessal::test {
namespace {

constexpr const char* kProject = "/home/ada/project";

TessalDevelopmentTaskState goldenTask() {
    // The identifier is parsed from lower case, while the golden text holds it in upper case, so
    // writing it fixes the letter case.
    auto task =
        makeTask(kProject, *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), "Fix the parser", 787017600.25);
    task.plan = {{"Read the parser", TessalDevelopmentPlanStepStatus::inProgress}};
    task.progress.fileEvidence.files = {fileRecord("src/a.c", 'a', 787017601.5)};
    task.progress.checks = {{"make test", {-2, true}, "ok", at(787017602)}};
    task.progress.integrations = {
        {{"run_command", digest('b')}, TessalDevelopmentIntegrationStatus::started, "s", at(3)}};
    task.progress.context = {{"continue"}, {"chose C"}, "half way"};
    task.lifecycle.updatedAt = at(787017603.125);
    return task;
}

TEST(CheckpointRecord, WritesTheGoldenDocument) {
    // The comparison is byte for byte, so key order, the absence of spaces and the escaped slashes
    // are all part of the format. Whole seconds are written without a decimal point.
    const std::string expected =
        R"({"schemaVersion":1,"task":{"identity":{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","projectPath":"\/home\/ada\/project",)"
        R"("originalGoal":"Fix the parser","startedAt":787017600.25},"plan":[{"title":"Read the parser","status":"in_progress"}],)"
        R"("progress":{"files":[{"path":"src\/a.c","contentHash":")" +
        digest('a') +
        R"(","status":"saved","recordedAt":787017601.5}],"checks":[{"command":"make test","result":{"exitCode":-2,"timedOut":true},)"
        R"("summary":"ok","recordedAt":787017602}],"integrations":[{"identity":{"toolName":"run_command","argumentsHash":")" +
        digest('b') +
        R"("},"status":"started","summary":"s","recordedAt":3}],"context":{"guidance":["continue"],"decisions":["chose C"],)"
        R"("summary":"half way"}},"lifecycle":{"status":"running","updatedAt":787017603.125}}})";
    // Writing and reading are each checked against the literal; a mere round trip would also pass
    // if both sides changed in the same way.
    EXPECT_EQ(TessalDevelopmentTaskArchive::encode(goldenTask()), expected);
    auto archive = TessalDevelopmentTaskArchive::decode(expected);
    EXPECT_EQ(archive.schemaVersion, 1);
    EXPECT_EQ(archive.task, goldenTask());
}

// The id is the lower-case hexadecimal SHA-256 of the title's bytes. Changing the status therefore
// keeps the id, while changing the case of one letter gives another.
TEST(CheckpointRecord, PlanStepIdIsTheDigestOfItsTitleAndIsNotStored) {
    const TessalDevelopmentPlanStep abc{"abc"};
    EXPECT_EQ(abc.id(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ((TessalDevelopmentPlanStep{"abc", TessalDevelopmentPlanStepStatus::completed}.id()), abc.id());
    EXPECT_NE(TessalDevelopmentPlanStep{"Abc"}.id(), abc.id());
    // A checkpoint holds no id; one read back, or one that carries an "id" key, gets it from its title.
    const std::string encoded = TessalDevelopmentTaskArchive::encode(goldenTask());
    // A search for the bare key would hit the task identity, which has an "id" of its own. 738d is
    // the start of the step's digest checked below.
    EXPECT_EQ(encoded.find("\"id\":\"738d"), std::string::npos);
    auto read = TessalDevelopmentTaskArchive::decode(encoded).task;
    EXPECT_EQ(read.plan.at(0).id(), "738d031a226f5a4c08aae5c2f12f723f8fe640fe6b655820f78dc656bb660187");
    std::string withKey = encoded;
    const std::string step = R"({"title":"Read the parser")";
    // If the step text were not found, replace would get npos and throw std::out_of_range, so a
    // change in layout cannot slip through unnoticed.
    withKey.replace(withKey.find(step), step.size(), R"({"id":"other","title":"Read the parser")");
    EXPECT_EQ(TessalDevelopmentTaskArchive::decode(withKey).task.plan.at(0).id(), read.plan.at(0).id());
}

TEST(CheckpointRecord, WritesFileOperationListsOnlyWhenNotEmpty) {
    auto task = goldenTask();
    task.progress.fileEvidence.operations = {moveEvidence("docs", "archive/docs", 5)};
    const std::string encoded = TessalDevelopmentTaskArchive::encode(task);
    EXPECT_NE(encoded.find("\"fileOperations\""), std::string::npos);
    EXPECT_EQ(encoded.find("\"fileOperationIntents\""), std::string::npos);
    // The intents list was empty and its key left out, so equality here also shows that a missing
    // key reads back as an empty list.
    EXPECT_EQ(TessalDevelopmentTaskArchive::decode(encoded).task, task);
}

TEST(CheckpointRecord, DatesAndIdentifiersReadBackExactly) {
    auto task = goldenTask();
    // As a double, 0.1 + 0.2 is 0.30000000000000004 and needs 17 significant digits; written as
    // 0.3 it would read back as a different number.
    task.identity.startedAt = at(0.1 + 0.2);
    // The next double above 787017603 lies about 0.00000012 higher, so rounding to microseconds
    // would lose the difference.
    task.lifecycle.updatedAt = at(std::nextafter(787017603.0, 1e12));
    task.lifecycle.detail = "stopped \"here\"";
    auto decoded = TessalDevelopmentTaskArchive::decode(TessalDevelopmentTaskArchive::encode(task)).task;
    EXPECT_EQ(decoded.identity.startedAt.referenceSeconds(), task.identity.startedAt.referenceSeconds());
    EXPECT_EQ(decoded.lifecycle.updatedAt.referenceSeconds(), task.lifecycle.updatedAt.referenceSeconds());
    EXPECT_EQ(decoded, task);
}

// Each case replaces one piece of the golden document.
TEST(CheckpointRecord, DecodesStrictly) {
    const std::string golden = TessalDevelopmentTaskArchive::encode(goldenTask());
    // Swaps the first match. A missing pattern marks the test as failed but still returns the
    // unchanged document, so the other cases run. A pattern must be specific enough to hit the
    // intended place first, as "summary":"s" does, since the check's summary is "ok".
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string document = golden;
        auto position = document.find(from);
        EXPECT_NE(position, std::string::npos) << from;
        if (position != std::string::npos) document.replace(position, from.size(), to);
        return document;
    };
    struct Case {
        std::string name;
        std::string document;
        bool readable;
    };
    // Reading is strict about types, enum spelling and required keys, and lenient about unknown
    // keys, null in optional fields, slash escaping and the letter case of identifiers. Exit codes
    // must fit 32 signed bits: -2147483648 is read, while 2147483648 is one above the largest.
    // Because unknown keys are accepted, renaming files to filez fails through the missing files
    // key, not through the new one.
    const Case cases[] = {
        {"exit code as text", replaced(R"("exitCode":-2)", R"("exitCode":"-2")"), false},
        {"exit code beyond 32 bits", replaced(R"("exitCode":-2)", R"("exitCode":2147483648)"), false},
        {"exit code at the 32-bit minimum", replaced(R"("exitCode":-2)", R"("exitCode":-2147483648)"), true},
        {"file status in capitals", replaced(R"("status":"saved")", R"("status":"Saved")"), false},
        {"plan status in capitals", replaced(R"("in_progress")", R"("IN_PROGRESS")"), false},
        {"unknown task status", replaced(R"("status":"running")", R"("status":"paused")"), false},
        {"timedOut as number", replaced(R"("timedOut":true)", R"("timedOut":1)"), false},
        {"date as text", replaced(R"("recordedAt":3)", R"("recordedAt":"3")"), false},
        {"null summary", replaced(R"("summary":"s")", R"("summary":null)"), false},
        {"missing files", replaced(R"("files":)", R"("filez":)"), false},
        {"missing context", replaced(R"("context":)", R"("kontext":)"), false},
        {"lower-case identifier",
         replaced("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), true},
        {"unescaped slashes", replaced(R"(\/home\/ada\/project)", "/home/ada/project"), true},
        {"null detail", replaced(R"("updatedAt":787017603.125)", R"("updatedAt":787017603.125,"detail":null)"), true},
        {"unknown key", replaced(R"("schemaVersion":1)", R"("extra":[1],"schemaVersion":1)"), true},
        {"null optional lists", replaced(R"("checks":)", R"("fileOperations":null,"checks":)"), true},
        {"bad disposition",
         replaced(
             R"("checks":)",
             R"("fileOperationIntents":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","identity":)"
             R"({"toolName":"move_item","argumentsHash":"x"},"paths":{"sourcePath":"a"},"disposition":"Pending"}],"checks":)"),
         false},
    };
    for (const auto& c : cases) {
        bool readable = true;
        try {
            // The decoded value is not looked at. An exception other than DecodingError is not
            // caught here, so it fails the test instead of passing for an unreadable document.
            TessalDevelopmentTaskArchive::decode(c.document);
        } catch (const DecodingError&) {
            readable = false;
        }
        EXPECT_EQ(readable, c.readable) << c.name;
    }
}

TEST(CheckpointRecord, EvidenceWithImpactWinsOverPathsAndLegacyKeepsItsForm) {
    // Both forms at once, with different sources: a inside impact and z beside it. Reading back a
    // proves that impact takes precedence.
    const std::string both =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"move","recordedAt":1,)"
        R"("impact":{"paths":{"sourcePath":"a","destinationPath":"b"},"affectedFilePaths":["a\/x"]},"paths":{"sourcePath":"z"}})";
    auto evidence = json::parse(both).get<TessalDevelopmentFileOperationEvidence>();
    EXPECT_TRUE(evidence.impact.isComplete());
    EXPECT_EQ(evidence.impact.paths().sourcePath, "a");
    const std::string legacy =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"rename","paths":{"sourcePath":"a","destinationPath":"b"},"recordedAt":1})";
    auto old = json::parse(legacy).get<TessalDevelopmentFileOperationEvidence>();
    EXPECT_FALSE(old.impact.isComplete());
    // The legacy record is written back byte for byte without an impact key, so saving an old task
    // does not turn incomplete evidence into complete evidence.
    EXPECT_EQ(json::writeCompact(Json(old)), legacy);
}

TEST(CheckpointRecord, ValidationAtEveryLimit) {
    const std::string progress = "The saved task contains invalid or oversized progress evidence.";
    const std::string plan = "Provide one to twelve distinct bounded plan steps, with at most one in progress.";
    const std::string lifecycle = "The saved task has an invalid project, goal, or lifecycle.";
    struct Case {
        std::string name;
        // Applied to a freshly made task; message is the exact error expected afterwards, or empty
        // if the task must stay valid.
        std::function<void(TessalDevelopmentTaskState&)> change;
        std::string message;
    };
    // Numbered titles keep the step ids distinct, so the refusal at 13 comes from the count alone.
    auto steps = [](std::size_t count) {
        std::vector<TessalDevelopmentPlanStep> result;
        for (std::size_t index = 0; index < count; ++index) result.push_back({"step " + std::to_string(index)});
        return result;
    };
    auto files = [](std::size_t count) {
        std::vector<TessalDevelopmentFileProgress> result;
        for (std::size_t index = 0; index < count; ++index)
            result.push_back(fileRecord("f" + std::to_string(index), 'c', 1));
        return result;
    };
    // Parentheses select the count-and-value constructor, giving equal copies; 64 of them pass, so
    // repeated checks are allowed.
    auto checks = [](std::size_t count) {
        return std::vector<TessalDevelopmentCheckProgress>(count, {"make", {}, "", at(1)});
    };
    auto integrations = [](std::size_t count) {
        std::vector<TessalDevelopmentIntegrationProgress> result;
        for (std::size_t index = 0; index < count; ++index) {
            result.push_back(
                {{"tool" + std::to_string(index), digest('d')}, TessalDevelopmentIntegrationStatus::failed, "", at(1)});
        }
        return result;
    };
    // Each operation gets its own path and its own time, 1, 2, 3 and so on, so the records do not
    // disagree about their order.
    auto operations = [](std::size_t count) {
        std::vector<TessalDevelopmentFileOperationEvidence> result;
        for (std::size_t index = 0; index < count; ++index)
            result.push_back(trashEvidence("t" + std::to_string(index), index + 1));
        return result;
    };
    // Random ids keep the intents apart; they may all name the same path.
    auto intents = [](std::size_t count) {
        std::vector<TessalDevelopmentFileOperationIntent> result;
        for (std::size_t index = 0; index < count; ++index) {
            result.push_back(
                intentFor(Uuid::random(), "a", std::nullopt, TessalDevelopmentFileOperationDisposition::pending));
        }
        return result;
    };
    // Many limits come in pairs: the largest accepted size, then one more, which is refused. The
    // first case changes nothing and so proves the baseline valid. The NUL summary passes a length
    // of 3, because the constructor without one would stop at the NUL and store just "a".
    const Case cases[] = {
        {"empty plan", [](auto&) {}, ""},
        {"12 steps", [&](auto& t) { t.plan = steps(12); }, ""},
        {"13 steps", [&](auto& t) { t.plan = steps(13); }, plan},
        {"512-byte title", [](auto& t) { t.plan = {{std::string(512, 'x')}}; }, ""},
        {"513-byte title", [](auto& t) { t.plan = {{std::string(513, 'x')}}; }, plan},
        {"blank title", [](auto& t) { t.plan = {{"   "}}; }, plan},
        {"equal titles",
         [](auto& t) {
             // Equal titles give equal step ids, so two such steps could not be told apart.
             t.plan = {{"a"}, {"a"}};
         },
         plan},
        {"two in progress",
         [](auto& t) {
             t.plan = {{"a", TessalDevelopmentPlanStepStatus::inProgress},
                       {"b", TessalDevelopmentPlanStepStatus::inProgress}};
         },
         plan},
        {"256 files", [&](auto& t) { t.progress.fileEvidence.files = files(256); }, ""},
        {"257 files", [&](auto& t) { t.progress.fileEvidence.files = files(257); }, progress},
        {"two records of one path",
         [](auto& t) {
             // The first name uses one code point for the accented letter, the second an e
             // followed by a combining accent. The bytes differ, yet the names are canonically
             // equivalent Unicode and count as one path.
             t.progress.fileEvidence.files = {fileRecord("caf\u00e9", 'a', 1), fileRecord("cafe\u0301", 'b', 2)};
         },
         progress},
        {"64 checks", [&](auto& t) { t.progress.checks = checks(64); }, ""},
        {"65 checks", [&](auto& t) { t.progress.checks = checks(65); }, progress},
        {"64 integrations", [&](auto& t) { t.progress.integrations = integrations(64); }, ""},
        {"65 integrations", [&](auto& t) { t.progress.integrations = integrations(65); }, progress},
        {"64 operations", [&](auto& t) { t.progress.fileEvidence.operations = operations(64); }, ""},
        {"65 operations", [&](auto& t) { t.progress.fileEvidence.operations = operations(65); }, progress},
        {"two operations of one id",
         [&](auto& t) {
             auto list = operations(2);
             list[1].id = list[0].id;
             t.progress.fileEvidence.operations = list;
         },
         progress},
        {"64 intents", [&](auto& t) { t.progress.fileEvidence.intents = intents(64); }, ""},
        {"65 intents", [&](auto& t) { t.progress.fileEvidence.intents = intents(65); }, progress},
        {"16 decisions", [](auto& t) { t.progress.context.decisions = std::vector<std::string>(16, "d"); }, ""},
        {"17 decisions", [](auto& t) { t.progress.context.decisions = std::vector<std::string>(17, "d"); }, progress},
        {"64 x 2000 bytes of guidance",
         [](auto& t) { t.progress.context.guidance = std::vector<std::string>(64, std::string(2000, 'g')); }, ""},
        {"a 65th guidance entry",
         [](auto& t) { t.progress.context.guidance = std::vector<std::string>(65, std::string(10, 'g')); }, progress},
        {"one guidance byte more",
         [](auto& t) {
             // 64 entries of 2000 bytes make 128000; the extra letter brings entry 5 to 2001 bytes
             // and the sum to 128001.
             t.progress.context.guidance = std::vector<std::string>(64, std::string(2000, 'g'));
             t.progress.context.guidance[5] += "g";
         },
         progress},
        {"summary with NUL", [](auto& t) { t.progress.context.summary = std::string("a\0b", 3); }, progress},
        {"another project", [](auto& t) { t.identity.projectPath = "/home/ada/other"; }, lifecycle},
        {"infinite update time", [](auto& t) { t.lifecycle.updatedAt = at(std::numeric_limits<double>::infinity()); },
         lifecycle},
        {"1024-byte detail", [](auto& t) { t.lifecycle.detail = std::string(1024, 'd'); }, ""},
        {"1025-byte detail", [](auto& t) { t.lifecycle.detail = std::string(1025, 'd'); }, lifecycle},
        {"empty detail", [](auto& t) { t.lifecycle.detail = ""; }, ""},
        {"goal of spaces", [](auto& t) { t.identity.originalGoal = "  "; }, lifecycle},
        {"unsafe file path", [](auto& t) { t.progress.fileEvidence.files = {fileRecord("src/", 'a', 1)}; },
         "The task's file evidence has an unsafe path or invalid content hash."},
        {"integration tool of 257 bytes",
         [](auto& t) {
             // The digest is valid, so the 257-byte name alone causes the refusal. A bad single
             // record has its own message, unlike the shared one for counts.
             t.progress.integrations = {
                 {{std::string(257, 't'), digest('a')}, TessalDevelopmentIntegrationStatus::started, "", at(1)}};
         },
         "The task's integration evidence is invalid or oversized."},
        {"command of spaces",
         [](auto& t) {
             t.progress.checks = {{"  ", {}, "", at(1)}};
         },
         "The task's command evidence is invalid or oversized."},
    };
    for (const auto& c : cases) {
        auto task = makeTask(kProject);
        c.change(task);
        EXPECT_EQ(stateErrorOf([&] { task.validate(kProject); }), c.message) << c.name;
    }
}

TEST(CheckpointRecord, RecordRulesTable) {
    struct Case {
        std::string path;
        bool valid;
    };
    // A path must be relative, with no empty, . or .. component: src/ and src//app.c both contain
    // an empty one. The 4096-byte path is a single component, so the limit applies to the whole
    // path.
    const Case paths[] = {{"src/app.c", true},
                          {"a/b/c", true},
                          {"", false},
                          {" ", false},
                          {"/src/app.c", false},
                          {"src/", false},
                          {"src//app.c", false},
                          {"./src", false},
                          {"src/../x", false},
                          {"src/.", false},
                          {std::string(4096, 'p'), true},
                          {std::string(4097, 'p'), false}};
    for (const auto& c : paths) {
        auto file = fileRecord(c.path, 'a', 1);
        EXPECT_EQ(stateErrorOf([&] { TessalDevelopmentTaskState::validateFile(file); }).empty(), c.valid) << c.path;
    }
    // Two hashes have the wrong length; the third has the right 64 characters but starts with an
    // upper-case letter.
    for (const std::string& hash : {std::string(63, 'a'), std::string(65, 'a'), "A" + std::string(63, 'a')}) {
        TessalDevelopmentFileProgress file{"a", hash, TessalDevelopmentFileStatus::saved, at(1)};
        EXPECT_FALSE(stateErrorOf([&] { TessalDevelopmentTaskState::validateFile(file); }).empty()) << hash;
    }
    TessalDevelopmentCheckProgress check{"make", {-1, false}, "", at(1)};
    EXPECT_EQ(stateErrorOf([&] { TessalDevelopmentTaskState::validateCheck(check); }), "");
    check.summary = std::string(1025, 's');
    EXPECT_NE(stateErrorOf([&] { TessalDevelopmentTaskState::validateCheck(check); }), "");
    // The SHA-256 of no bytes at all: empty content has an ordinary hash.
    EXPECT_EQ(TessalDevelopmentFileProgress::hash(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Content is hashed byte by byte without Unicode normalization, unlike the path comparison,
    // where these two spellings are equal.
    EXPECT_NE(TessalDevelopmentFileProgress::hash("caf\u00e9"), TessalDevelopmentFileProgress::hash("cafe\u0301"));
}

TEST(CheckpointRecord, FileOperationRecordValidation) {
    using D = TessalDevelopmentFileOperationDisposition;
    const std::string inside = "A saved move cannot place an item inside itself.";
    // Containment goes by path components, not by text prefix: src/sub lies inside src, and src
    // counts as inside itself, but src2 merely shares its first letters.
    EXPECT_EQ(stateErrorOf([] { moveEvidence("src", "src/sub", 1).validate(); }), inside);
    EXPECT_EQ(stateErrorOf([] { moveEvidence("src", "src", 1).validate(); }), inside);
    EXPECT_EQ(stateErrorOf([] { moveEvidence("src", "src2", 1).validate(); }), "");
    EXPECT_EQ(stateErrorOf([] { moveEvidence("~/src", "b", 1).validate(); }),
              "A saved file operation has an unsafe project path.");
    EXPECT_EQ(stateErrorOf([] { moveEvidence("a", "b", std::numeric_limits<double>::quiet_NaN()).validate(); }),
              "The file operation has an invalid recording time.");
    auto trash = trashEvidence("a", 1);
    trash.impact = TessalDevelopmentFileOperationImpact::legacy({"a", "b"});
    EXPECT_EQ(stateErrorOf([&] { trash.validate(); }), "A saved Trash action cannot target another project path.");
    const std::string identity = "The saved file operation has an invalid tool identity.";
    auto intent = intentFor(Uuid::random(), "a", "b", D::pending);
    intent.identity.argumentsHash = std::string(64, 'A');
    EXPECT_EQ(stateErrorOf([&] { intent.validate(); }), identity);
    intent.identity.argumentsHash = std::string(63, 'a');
    EXPECT_EQ(stateErrorOf([&] { intent.validate(); }), identity);
    // Rebuilt with a valid hash. A bad tool name yields the same message as a bad hash, so a
    // leftover hash would hide what is being tested.
    intent = intentFor(Uuid::random(), "a", "b", D::pending);
    intent.identity.toolName = "update_plan";
    EXPECT_EQ(stateErrorOf([&] { intent.validate(); }), identity);
    intent = intentFor(Uuid::random(), "a", std::nullopt, D::pending);
    // A pending intent without a destination passes in the 64-intent case above; with rename_item
    // as its tool the destination becomes required.
    intent.identity.toolName = "rename_item";
    EXPECT_EQ(stateErrorOf([&] { intent.validate(); }), "A saved move or rename needs its destination path.");
}

}  // namespace
}  // namespace tessal::test
