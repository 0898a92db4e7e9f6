/*
 * Checks the decoders that turn model tool calls into plan updates, resume requests and folder
 * requests, plus the patterns that read a goal's intent. Refusals are tabled through
 * invalidToolReason, which reduces a decode to its error sentence, so one loop can cover accepted
 * and refused rows. The folder tests use a real temporary directory, because the answer for a bare
 * folder name depends on what lies beside the project. Limits are tested on both sides of the
 * boundary.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Development/Basics/DevelopmentError.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "TessalCore/TaskState/TessalDevelopmentFolderIntent.h"
#include "TessalCore/Tools/TessalDevelopmentFolderTool.h"
#include "TessalCore/Tools/TessalDevelopmentPlanTool.h"
#include "TessalCore/Tools/TessalDevelopmentResumeTool.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// The sentence of the invalidTool error `body` throws; "" when it throws nothing.
template <class Body>
std::string invalidToolReason(Body&& body) {
    try {
        // Just DevelopmentAgentError is caught below; another exception type escapes and fails the
        // test instead of passing as a refusal.
        body();
    } catch (const DevelopmentAgentError& error) {
        // Does not stop on a mismatch, so the reason is still returned and the caller's comparison
        // runs too.
        EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::invalidTool);
        return error.reason();
    }
    return {};
}

// Builds one plan entry with exactly the two keys the decoder accepts; rows that need a missing or
// extra key write the object out by hand.
DevelopmentJSONValue step(const std::string& title, const std::string& status) {
    return DevelopmentJSONObject{{"step", title}, {"status", status}};
}

DevelopmentToolCall planCall(DevelopmentJSONObject arguments) {
    return DevelopmentToolCall("update_plan", std::move(arguments));
}

TEST(PlanTool, DecodesStepsInOrderWithTrimmedTitles) {
    // Order is kept and outer white space, including the newline, is removed from the titles. "Fix
    // it" and "fix it" may stand together, because titles are compared with their letter case.
    auto update = TessalDevelopmentPlanTool::decode(
        planCall({{"plan", DevelopmentJSONArray{step("  Read the code\n", "completed"), step("Fix it", "in_progress"),
                                                step("fix it", "pending")}},
                  {"explanation", ""}}));
    ASSERT_EQ(update.steps.size(), 3u);
    EXPECT_EQ(update.steps[0],
              (TessalDevelopmentPlanStep{"Read the code", TessalDevelopmentPlanStepStatus::completed}));
    EXPECT_EQ(update.steps[1].status, TessalDevelopmentPlanStepStatus::inProgress);
    EXPECT_EQ(update.steps[2].title, "fix it");  // letter case makes titles distinct
    // An empty explanation is kept as a present value, while a missing one gives nullopt; code
    // that treats the two alike would lose that difference.
    EXPECT_EQ(update.explanation, std::optional<std::string>(""));
    EXPECT_EQ(
        TessalDevelopmentPlanTool::decode(planCall({{"plan", DevelopmentJSONArray{step("a", "pending")}}})).explanation,
        std::nullopt);
}

TEST(PlanTool, RefusalTable) {
    // Numbers the titles, since equal titles would be refused for being duplicates and the count
    // limit would go untested.
    auto steps = [](std::size_t count) {
        DevelopmentJSONArray list;
        for (std::size_t index = 0; index < count; ++index)
            list.push_back(step("Step " + std::to_string(index), "pending"));
        return list;
    };
    struct Case {
        const char* name;
        DevelopmentToolCall call;
        bool accepted;
    };
    // Planted as the bad value in several rows, so that the loop can look for it in the error
    // text.
    const std::string secret = "SECRET-VALUE";
    // A plan takes 1 to 12 steps with at most one in progress. The 512-byte title limit applies
    // after trimming: the accepted row is 514 bytes with its two spaces. Duplicates are also found
    // after trimming and by canonical equivalence, so both spellings of "café" collide. Unknown
    // keys are refused in the call and inside a step, and status words must match in case.
    const Case cases[] = {
        {"twelve steps", planCall({{"plan", steps(12)}}), true},
        {"thirteen steps", planCall({{"plan", steps(13)}}), false},
        {"empty plan", planCall({{"plan", DevelopmentJSONArray{}}}), false},
        {"plan not an array", planCall({{"plan", secret}}), false},
        {"steps instead of plan", planCall({{"steps", steps(1)}}), false},
        {"extra argument", planCall({{"plan", steps(1)}, {"note", secret}}), false},
        {"other tool name", DevelopmentToolCall("resume_task", {{"plan", steps(1)}}), false},
        {"titles equal after trimming",
         planCall({{"plan", DevelopmentJSONArray{step("a", "pending"), step(" a ", "pending")}}}), false},
        {"canonically equal titles",
         planCall({{"plan", DevelopmentJSONArray{step("caf\u00e9", "pending"), step("cafe\u0301", "pending")}}}),
         false},
        {"two in progress",
         planCall({{"plan", DevelopmentJSONArray{step("a", "in_progress"), step("b", "in_progress")}}}), false},
        {"status in other case", planCall({{"plan", DevelopmentJSONArray{step("a", "Pending")}}}), false},
        {"unknown status", planCall({{"plan", DevelopmentJSONArray{step("a", secret)}}}), false},
        {"step with a note",
         planCall({{"plan",
                    DevelopmentJSONArray{DevelopmentJSONObject{{"step", "a"}, {"status", "pending"}, {"note", "x"}}}}}),
         false},
        {"step without status", planCall({{"plan", DevelopmentJSONArray{DevelopmentJSONObject{{"step", "a"}}}}}),
         false},
        {"numeric step",
         planCall({{"plan", DevelopmentJSONArray{DevelopmentJSONObject{{"step", 3}, {"status", "pending"}}}}}), false},
        {"blank step", planCall({{"plan", DevelopmentJSONArray{step("   ", "pending")}}}), false},
        {"step of 512 bytes",
         planCall({{"plan", DevelopmentJSONArray{step(" " + std::string(512, 'a') + " ", "pending")}}}), true},
        {"step of 513 bytes", planCall({{"plan", DevelopmentJSONArray{step(std::string(513, 'a'), "pending")}}}),
         false},
        {"explanation of 1024 bytes", planCall({{"plan", steps(1)}, {"explanation", std::string(1024, 'e')}}), true},
        {"explanation of 1025 bytes", planCall({{"plan", steps(1)}, {"explanation", std::string(1025, 'e')}}), false},
        {"numeric explanation", planCall({{"plan", steps(1)}, {"explanation", 4}}), false},
        {"explanation with NUL", planCall({{"plan", steps(1)}, {"explanation", std::string("a\0b", 3)}}), false},
    };
    for (const auto& c : cases) {
        std::string reason = invalidToolReason([&] { TessalDevelopmentPlanTool::decode(c.call); });
        if (c.accepted) {
            EXPECT_EQ(reason, "") << c.name;
        } else {
            // Each refusal gives the same fixed sentence, so the message does not tell which rule
            // failed.
            EXPECT_EQ(reason, TessalDevelopmentPlanTool::invalidMessage) << c.name;
            // Error text must never echo an argument; this would still catch it if the fixed
            // sentence later gained details.
            EXPECT_EQ(reason.find(secret), std::string::npos) << c.name;
        }
    }
}

TEST(ResumeTool, TakesNoArguments) {
    EXPECT_EQ(invalidToolReason([] { TessalDevelopmentResumeTool::validate(DevelopmentToolCall("resume_task", {})); }),
              "");
    // A key alone is enough for refusal, even when its value is empty or null. The last call has
    // no arguments and is refused for its tool name.
    for (const auto& call :
         {DevelopmentToolCall("resume_task", {{"id", ""}}), DevelopmentToolCall("resume_task", {{"x", nullptr}}),
          DevelopmentToolCall("update_plan", {})}) {
        EXPECT_EQ(invalidToolReason([&] { TessalDevelopmentResumeTool::validate(call); }),
                  TessalDevelopmentResumeTool::invalidMessage);
    }
}

class FolderToolTest : public ::testing::Test {
protected:
    // The project needs a real parent folder with known contents, because the bare-name test adds
    // siblings beside it.
    void SetUp() override {
        project = temp.path() / "Alpha";
        std::filesystem::create_directories(project);
    }

    // Supplies the project folder that decode takes beside the call, so a test can state just the
    // tool and its arguments.
    TessalDevelopmentFolderRequest decode(const std::string& name, DevelopmentJSONObject arguments) {
        return TessalDevelopmentFolderTool::decode(DevelopmentToolCall(name, std::move(arguments)), project);
    }

    test::TemporaryDirectory temp;
    std::filesystem::path project;
};

TEST_F(FolderToolTest, RefusalTable) {
    const std::string invalidPath(TessalDevelopmentFolderTool::invalidPathMessage);
    const std::string invalidFlag(TessalDevelopmentFolderTool::invalidOpenFlagMessage);
    struct Case {
        const char* name;
        std::string tool;
        DevelopmentJSONObject arguments;
        std::string reason;
    };
    // Keys are checked before values: with both an unknown key and a text flag, the path message
    // wins. open_as_project belongs to create_folder alone, so open_project_folder refuses it as
    // an extra key. A path may have 4096 bytes but not 4097, and the flag must be a real boolean,
    // not "true".
    const Case cases[] = {
        {"open with open_as_project", "open_project_folder", {{"path", "x"}, {"open_as_project", true}}, invalidPath},
        {"create with an extra key", "create_folder", {{"path", "x"}, {"mode", "0700"}}, invalidPath},
        {"no arguments", "create_folder", {}, invalidPath},
        {"numeric path", "create_folder", {{"path", 7}}, invalidPath},
        {"empty path", "create_folder", {{"path", ""}}, invalidPath},
        {"path of 4097 bytes", "create_folder", {{"path", std::string(4097, 'p')}}, invalidPath},
        {"path with NUL", "create_folder", {{"path", std::string("a\0b", 3)}}, invalidPath},
        {"flag as text", "create_folder", {{"path", "x"}, {"open_as_project", "true"}}, invalidFlag},
        {"extra key wins over a bad flag", "create_folder", {{"open_as_project", "true"}, {"zz", 1}}, invalidPath},
        {"path of 4096 bytes", "create_folder", {{"path", std::string(4096, 'p')}}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(invalidToolReason([&] { decode(c.tool, c.arguments); }), c.reason) << c.name;
    }
}

TEST_F(FolderToolTest, OpenFlagAndPathsNeverRewritten) {
    // open_project_folder implies the open flag without being told, and the tilde is passed on
    // unexpanded.
    EXPECT_EQ(decode("open_project_folder", {{"path", "~/Beta"}}), (TessalDevelopmentFolderRequest{"~/Beta", true}));
    EXPECT_EQ(decode("create_folder", {{"path", "out"}, {"open_as_project", true}}),
              (TessalDevelopmentFolderRequest{"out", true}));
    // Three of these end in the project's name or a folder of that name, yet stay as written: the
    // project is meant only by the bare name, not by a path ending in it.
    for (const std::string path : {"~/Alpha", "../Alpha", "sub/Alpha", "Beta"}) {
        EXPECT_EQ(decode("create_folder", {{"path", path}}), (TessalDevelopmentFolderRequest{path, false})) << path;
    }
}

TEST_F(FolderToolTest, BareProjectNameMeansTheProjectItself) {
    // The sibling "alpha" beside the project resolves to the project folder only where
    // the name is the project's own: on this case-sensitive volume it is another folder.
    EXPECT_EQ(decode("create_folder", {{"path", "Alpha"}}), (TessalDevelopmentFolderRequest{project.string(), false}));
    // Relies on neither "alpha" nor "ALPHA" existing beside the project yet, so these calls must
    // come before the folders created further down.
    EXPECT_EQ(decode("create_folder", {{"path", "alpha"}}), (TessalDevelopmentFolderRequest{"alpha", false}));
    // Giving the flag at all, even as false, switches the substitution off: the same name without
    // it became the full project path above.
    EXPECT_EQ(decode("create_folder", {{"path", "Alpha"}, {"open_as_project", false}}),
              (TessalDevelopmentFolderRequest{"Alpha", false}));
    EXPECT_EQ(decode("open_project_folder", {{"path", "ALPHA"}}), (TessalDevelopmentFolderRequest{"ALPHA", true}));

    // A real sibling folder of the same name in other letters is another folder.
    std::filesystem::create_directory(temp.path() / "ALPHA");
    // Now that a real ALPHA exists, the name must still pass through unchanged and not be folded
    // into Alpha.
    EXPECT_EQ(decode("create_folder", {{"path", "ALPHA"}}), (TessalDevelopmentFolderRequest{"ALPHA", false}));

    // A sibling that is a link is refused while it is inspected.
    std::filesystem::create_directory_symlink(project, temp.path() / "alpha");
    EXPECT_THROW(decode("create_folder", {{"path", "alpha"}}), DevelopmentError);  // a link on the way is refused
}

TEST(FolderIntent, GoalPatterns) {
    struct Case {
        std::string goal;
        bool lookup;
        bool move;
    };
    const Case cases[] = {
        {"Please find the config files in this folder", true, false},
        {"  CAN YOU list the logs", true, false},
        {"Find the logs and then create a folder for them", false, false},
        {"Find the logs. Make a folder", false, false},
        {"Create a folder for the logs", false, false},
        {"Can you move this conversation to my other project", false, true},
        {"switch to the website repo", false, true},
        {"  Please, Switch To the website repo", false, true},
        {"I think we should move this chat to another folder", false, false},
        {"i need you to move the current chat into ~/x", false, true},
        {"findings please", false, false},
    };
    // Both patterns run on each goal, so a row also shows that the other one stays quiet.
    for (const auto& c : cases) {
        EXPECT_EQ(TessalDevelopmentFolderIntent::isLookup(c.goal), c.lookup) << c.goal;
        EXPECT_EQ(TessalDevelopmentFolderIntent::isMoveRequest(c.goal), c.move) << c.goal;
    }
}

// Plan and resume names are checked here as well, since the decoders refuse a call whose name
// differs.
TEST(FolderTool, NamesComeFromTheToolNameTable) {
    EXPECT_EQ(TessalDevelopmentFolderTool::names().size(), 2u);
    EXPECT_TRUE(TessalDevelopmentFolderTool::names().count("create_folder"));
    EXPECT_TRUE(TessalDevelopmentFolderTool::names().count("open_project_folder"));
    EXPECT_EQ(TessalDevelopmentPlanTool::name, "update_plan");
    EXPECT_EQ(TessalDevelopmentResumeTool::name, "resume_task");
}

}  // namespace
}  // namespace tessal
