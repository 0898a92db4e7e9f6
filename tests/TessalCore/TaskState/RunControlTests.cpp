/*
 * Pins how a run notices that it is repeating itself and how many rounds it may take. callKey and
 * replyDigest reduce a tool call and its reply to hashes that do not depend on JSON layout;
 * observe decides whether a reply is new, raising progressVersion if so and otherwise noting the
 * tool's name. finishRound then turns the calls of one round into a single verdict. The work cycle
 * counts rounds and compares the progress version handed to it before it grants another cycle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Json.h"
#include "TessalCore/TaskState/TessalDevelopmentRunControl.h"
#include "TessalCore/TaskState/TessalDevelopmentRunLimits.h"
#include "TessalCore/TaskState/TessalDevelopmentWorkCycle.h"

namespace tessal {
namespace {

DevelopmentToolCall toolCall(const std::string& name, DevelopmentJSONObject arguments) {
    return DevelopmentToolCall(name, std::move(arguments), std::string("call-1"));
}

// Pastes the output in unescaped, so it must not contain quotes or backslashes.
std::string okReply(const std::string& output) {
    return R"({"ok":true,"output":")" + output + R"(","truncated":false})";
}

// Keys are saved in task checkpoints and compared by later versions: the canonical form
// ({"arguments":...,"name":...}, keys sorted by UTF-8 bytes, integral numbers as
// integers, "/" escaped, raw UTF-8) must never change.
TEST(RunControl, GoldenCallKeys) {
    struct Case {
        DevelopmentToolCall call;
        std::string key;
    };
    // In the last case the top-level keys arrive as z, É, E and are sorted by bytes as E (45), z
    // (7A), É (C3 89); the nested object's y and x change places too.
    const Case cases[] = {
        {toolCall("read_file", {{"path", "src/main.cpp"}}),
         "55de4cfa4d9b35833df8c884c49fc54cb721ba57c27ddef30b551525072bc990"},
        {toolCall("run_command", {{"timeout", 1}, {"ratio", 1.5}}),
         "94446e56b455d17c536d8141e32d5aa89f59b295f585373816b5cd1a2a72ed50"},
        {toolCall("write_file", {{"path", "docs/\u00fcn\u00efcode.md"},
                                 {"content", "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"}}),
         "7da88828f25d55310045eab18746044a8ed12f2ed892f3ee6d053860ee30b0e7"},
        {toolCall("x", {{"z", DevelopmentJSONArray{true, nullptr, DevelopmentJSONObject{{"y", 2}, {"x", "a/b"}}}},
                        {"\u00c9", "\u00e9"},
                        {"E", "e"}}),
         "4bdd8959fef4553234053dfaca9be3289b09ae7681008875a2b67c9fbea7374f"},
    };
    for (const auto& c : cases) EXPECT_EQ(TessalDevelopmentRunControl::callKey(c.call), c.key) << c.call.name();
    // The identifier plays no part.
    EXPECT_EQ(TessalDevelopmentRunControl::callKey(DevelopmentToolCall("read_file", {{"path", "src/main.cpp"}})),
              cases[0].key);
}

TEST(RunControl, GoldenReplyDigestIgnoresLayout) {
    const std::string golden = "27f149cbdfc3bb446a297e954b695b5bba1c60aef487017a3f6deb8816c37122";
    EXPECT_EQ(
        TessalDevelopmentRunControl::replyDigest(json::parse(R"({"ok":true,"output":"Wrote a/b","truncated":false})")),
        golden);
    // Another key order, added spaces and an escaped slash all parse to the same value.
    EXPECT_EQ(TessalDevelopmentRunControl::replyDigest(
                  json::parse("{ \"truncated\" : false, \"output\" : \"Wrote a\\/b\", \"ok\" : true }")),
              golden);
}

TEST(RunControl, ObserveTable) {
    struct Step {
        DevelopmentToolCall call;
        std::string reply;
        bool progress;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> repeated;
    };
    const auto readA = toolCall("read_file", {{"path", "a"}});
    const auto readB = toolCall("read_file", {{"path", "b"}});
    // What counts as new depends on the tool. read_file with other arguments is new even if the
    // reply is equal, while list_files is judged by its reply, so listing b with a's result is a
    // repeat. ok must be the JSON value true: the text "true", a missing ok and an array give no
    // progress, but no exception either. "Already matches a.txt" is no progress, whereas the bare
    // "Already matches" counts, so recognising an unchanged outcome takes more than those two
    // words.
    const Case cases[] = {
        {"same read, equal JSON in another layout",
         {{readA, okReply("x"), true}, {readA, R"({ "truncated":false, "output":"x", "ok":true })", false}},
         {"read_file"}},
        {"read with other arguments and an equal reply is new",
         {{readA, okReply("x"), true}, {readB, okReply("x"), true}},
         {}},
        {"a listing equal to an earlier listing is not new",
         {{toolCall("list_files", {{"path", "a"}}), okReply("x"), true},
          {toolCall("list_files", {{"path", "b"}}), okReply("x"), false}},
         {"list_files"}},
        {"listing tools keep their own keys",
         {{toolCall("list_files", {}), okReply("x"), true}, {toolCall("search", {}), okReply("x"), true}},
         {}},
        {"unchanged outcomes never count",
         {{toolCall("edit_file", {}), okReply("The replacement is unchanged; nothing written"), false},
          {toolCall("write_file", {}), okReply("Already matches a.txt"), false},
          {toolCall("run_command", {}), okReply("Previously attempted command (failed)"), false},
          {toolCall("write_file", {{"p", 1}}), okReply("Already matches"), true}},
         {"edit_file", "write_file", "run_command"}},
        {"failed, text true and empty replies",
         {{readA, R"({"ok":false,"output":"x"})", false},
          {readA, R"({"ok":"true","output":"x"})", false},
          {readA, "{}", false},
          {readA, R"(["ok"])", false}},
         {"read_file"}},
        {"plan and resume are exempt",
         {{toolCall("update_plan", {}), okReply("saved"), false},
          {toolCall("resume_task", {}), okReply("restored"), false}},
         {"update_plan", "resume_task"}},
    };
    for (const auto& c : cases) {
        // A control remembers what it has seen, so each case starts with a new one.
        TessalDevelopmentRunControl control;
        std::int64_t version = 0;
        for (const auto& step : c.steps) {
            control.observe(step.call, step.reply);
            if (step.progress) version += 1;
            EXPECT_EQ(control.progressVersion, version) << c.name;
        }
        // A name is listed once, in the order in which the tools first failed to make progress.
        EXPECT_EQ(control.repeatedTools, c.repeated) << c.name;
    }
}

TEST(RunControl, MalformedReplyChangesNothing) {
    TessalDevelopmentRunControl control;
    // A reply that cannot be parsed must throw before any state is touched; otherwise the tool
    // would stay listed as repeating.
    EXPECT_THROW(control.observe(toolCall("read_file", {}), "not json"), DecodingError);
    EXPECT_TRUE(control.repeatedTools.empty());
    EXPECT_FALSE(control.madeProgress);
}

TEST(RunControl, RoundsGuidanceAndRepeatedTools) {
    TessalDevelopmentRunControl control;
    const auto read = toolCall("read_file", {{"path", "a"}});
    control.observe(read, okReply("x"));
    control.finishRound();
    EXPECT_EQ(control.roundsWithoutProgress, 0);
    control.observe(read, okReply("x"));
    control.observe(read, okReply("x"));
    control.observe(toolCall("search", {}), R"({"ok":false})");
    control.finishRound();
    // Three fruitless calls count as one round, and read_file, repeated twice, is listed once.
    EXPECT_EQ(control.roundsWithoutProgress, 1);
    EXPECT_EQ(control.repeatedTools, (std::vector<std::string>{"read_file", "search"}));
    control.observe(read, okReply("x"));
    control.finishRound();
    EXPECT_EQ(control.roundsWithoutProgress, 2);
    EXPECT_EQ(control.repeatedTools.size(), 2u);

    control.appliedGuidance();
    EXPECT_EQ(control.roundsWithoutProgress, 0);
    EXPECT_EQ(control.repeatedTools.size(), 2u);  // kept until a round with progress ends
    const auto before = control.progressVersion;
    control.observe(read, okReply("x"));  // seen before guidance, new again after it
    EXPECT_EQ(control.progressVersion, before + 1);
    control.finishRound();
    EXPECT_TRUE(control.repeatedTools.empty());
    // finishRound clears the flag as well, so the next round starts without progress.
    EXPECT_FALSE(control.madeProgress);
}

TEST(WorkCycle, CyclesAndAllowance) {
    TessalDevelopmentWorkCycle cycle(20);
    // The allowance is twelve cycles: 20 x 12 = 240 rounds.
    EXPECT_EQ(cycle.roundAllowance(), 240);
    for (int round = 0; round < 19; ++round) cycle.startRound();
    EXPECT_FALSE(cycle.needsContinuation());
    cycle.startRound();
    EXPECT_TRUE(cycle.needsContinuation());
    cycle.lastProgressVersion = 5;
    // A cycle is renewed if the version is above the last one: 5 against 5 is refused and leaves
    // the 20 rounds standing, while 6 resets them and is stored.
    EXPECT_FALSE(cycle.continueIfProgress(5));
    EXPECT_EQ(cycle.roundsInCycle, 20);
    EXPECT_TRUE(cycle.continueIfProgress(6));
    EXPECT_EQ(cycle.roundsInCycle, 0);
    EXPECT_EQ(cycle.lastProgressVersion, 6);

    cycle.completedStage(9);
    EXPECT_EQ(cycle.lastProgressVersion, 9);
    while (cycle.canStartRound()) cycle.startRound();
    // The loop ran past the 20 rounds of a cycle without a renewal, so canStartRound goes by the
    // total; the 20 earlier rounds are part of the 240.
    EXPECT_EQ(cycle.totalRounds, 240);
    // 1000 is above 9, but with the total used up no progress buys another cycle.
    EXPECT_FALSE(cycle.continueIfProgress(1000));

    EXPECT_EQ(TessalDevelopmentWorkCycle(developmentBudget(AgentEffort::quick).maximumToolRounds).roundAllowance(),
              developmentBudget(AgentEffort::quick).maximumToolRounds * 12);
    EXPECT_EQ(TessalDevelopmentRunLimits::checkpointBytes, 4096u);
    EXPECT_EQ(TessalDevelopmentRunLimits::toolOutputBytes, 4000u);
}

}  // namespace
}  // namespace tessal
