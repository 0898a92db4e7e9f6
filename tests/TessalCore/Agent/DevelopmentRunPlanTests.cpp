/*
 * Tests how a run keeps its plan: which update_plan calls are stored, when one is refused, and
 * what a completed stage does to the rounds before it. Each test scripts the model's tool calls,
 * runs the agent, then reads a call's reply from the following request and compares it with the
 * saved checkpoint. The central rule is that a stage cannot be completed while code lacks a
 * passing check, whether this run wrote the code or a restored task had recorded it. One suite
 * runs a real check in the bubblewrap sandbox and is skipped where namespaces cannot be created.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Sandbox.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/TaskState/TessalDevelopmentFileProgress.h"

namespace tessal::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Provider = ScriptedDevelopmentProvider;

// Must equal the agent's refusal word for word. Some tests look for it and others require its
// absence, and those would pass unnoticed if the wording drifted apart.
constexpr const char* kVerifyFirst =
    "Verify the changed code with an appropriate local build or test before completing "
    "this stage.";

// For {{"Build", "completed"}} this gives {"plan":[{"step":"Build","status":"completed"}]}. Titles
// go in without escaping, so they must not contain quotes or backslashes.
std::string planArguments(const std::vector<std::pair<std::string, std::string>>& steps) {
    std::string json = R"({"plan":[)";
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (index > 0) json += ",";
        json += R"({"step":")" + steps[index].first + R"(","status":")" + steps[index].second + R"("})";
    }
    return json + "]}";
}

Provider::Step planCall(const std::vector<std::pair<std::string, std::string>>& steps, std::string id) {
    return Provider::toolCalls({modelCall("update_plan", planArguments(steps), std::move(id))});
}

// Flattens a saved plan to strings such as "Build:completed", so that one comparison covers
// titles, states and order. An empty plan gives an empty list.
std::vector<std::string> planOf(const TessalDevelopmentTaskState& task) {
    std::vector<std::string> lines;
    for (const auto& step : task.plan) lines.push_back(step.title + ":" + std::string(toRaw(step.status)));
    return lines;
}

// Contents of the step events ("Step n of m"), in order.
std::vector<std::string> stepCounts(const EventRecorder& events) {
    std::vector<std::string> counts;
    for (const auto& event : events.events()) {
        // The content is optional, so it is tested before it is read; other status events are
        // passed over by the "Step " prefix.
        if (event.kind == DevelopmentEvent::Kind::status && event.content && event.content->starts_with("Step "))
            counts.push_back(*event.content);
    }
    return counts;
}

// For update_plan, false means that no call was refused, because an applied plan sends no finished
// event.
bool sentFinishedEventFor(const EventRecorder& events, const std::string& tool) {
    for (const auto& event : events.events()) {
        if (event.kind == DevelopmentEvent::Kind::toolFinished && event.tool == tool) return true;
    }
    return false;
}

class RunPlans : public AgentRunTest {};

// The second call keeps both titles but sets Survey from completed back to in_progress. That alone
// is enough for a refusal.
TEST_F(RunPlans, ACompletedStageCannotBeDroppedAndThePlanStaysAsItWas) {
    provider->script({planCall({{"Survey", "completed"}, {"Write", "in_progress"}}, "p1"),
                      planCall({{"Survey", "in_progress"}, {"Write", "pending"}}, "p2"),
                      planCall({{"Survey", "completed"}, {"Write", "completed"}}, "p3"), Provider::reply("Done.")});
    auto agent = makeAgent();
    DevelopmentResult result = agent->run(parameters("Write the notes"));

    const auto requests = provider->requests();
    // Four requests for four script steps: the refusal went back to the model as a tool reply and
    // the run continued.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_THAT(toolReplyIn(requests[1], "p1"), HasSubstr(R"("ok":true)"));
    EXPECT_THAT(toolReplyIn(requests[1], "p1"), HasSubstr("Saved task checkpoint"));
    const std::string refused = toolReplyIn(requests[2], "p2");
    EXPECT_THAT(refused, HasSubstr(R"("ok":false)"));
    EXPECT_THAT(refused, HasSubstr("Completed stages must remain recorded. Add a follow-up stage for revisions."));
    EXPECT_EQ(result.finalMessage, "Done.");
    // The third call leaves Survey completed and moves Write forward, so it is accepted and
    // becomes the final plan.
    EXPECT_EQ(planOf(*checkpoint()), (std::vector<std::string>{"Survey:completed", "Write:completed"}));
    // Only the refusal is reported; an applied plan sends no finished event.
    int finished = 0;
    for (const auto& event : events.events()) {
        if (event.kind == DevelopmentEvent::Kind::toolFinished) {
            ++finished;
            EXPECT_EQ(event.message, "Tool could not complete");
        }
    }
    EXPECT_EQ(finished, 1);
}

// The second call only renames Write to Draft. The third completes Survey and the fourth completes
// Draft, so there are two completions and two restarts.
TEST_F(RunPlans, ARenameKeepsTheCycleWhileACompletionRestartsItAndCompactsEarlierRounds) {
    provider->script({planCall({{"Survey", "in_progress"}, {"Write", "pending"}}, "p1"),
                      planCall({{"Survey", "in_progress"}, {"Draft", "pending"}}, "p2"),
                      planCall({{"Survey", "completed"}, {"Draft", "in_progress"}}, "p3"),
                      planCall({{"Survey", "completed"}, {"Draft", "completed"}}, "p4"), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(parameters("Write the notes"));

    const auto requests = provider->requests();
    ASSERT_EQ(requests.size(), 5u);
    // After the rename the earlier round is still sent whole; after the completion only compacted.
    EXPECT_THAT(toolReplyIn(requests[2], "p1"), HasSubstr(R"("ok":true)"));
    // This is the first request after Survey was completed, so the replies from both earlier
    // rounds must be gone from it.
    EXPECT_EQ(toolReplyIn(requests[3], "p1"), "");
    EXPECT_EQ(toolReplyIn(requests[3], "p2"), "");
    // One count is sent per request: 1, 2 and 3 up to the call that completes Survey, then 1, and
    // 1 again because the next call completes Draft.
    const auto steps = stepCounts(events);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_THAT(steps[2], HasSubstr("Step 3 of"));
    EXPECT_THAT(steps[3], HasSubstr("Step 1 of"));
    EXPECT_THAT(steps[4], HasSubstr("Step 1 of"));
    EXPECT_FALSE(sentFinishedEventFor(events, "update_plan"));
}

// The script writes app.py and goes straight to completing the stage, with no run_command between
// the two.
TEST_F(RunPlans, CompletingAStageAfterACodeEditWithoutACheckIsRefused) {
    provider->script(
        {Provider::toolCalls({modelCall("write_file", R"({"path":"app.py","content":"print(1)\n"})", "w1")}),
         planCall({{"Build", "completed"}}, "p1"), Provider::reply("Done."), Provider::reply("Done."),
         Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(parameters("Write the app"));

    const auto requests = provider->requests();
    // A lower bound, since the run may turn back a "Done." while the code is unchecked. The spare
    // replies in the script leave room for that, and the reply to p1 is already in the third
    // request.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_THAT(toolReplyIn(requests[2], "p1"), HasSubstr(kVerifyFirst));
    // A refused update stores nothing, not even the stage in an unfinished state.
    EXPECT_TRUE(checkpoint()->plan.empty());
}

// Completing a stage after code edits, with a real check in the sandbox between them:
// it completes only when the check passed and the written files are still as recorded.
struct CheckedStageCase {
    std::string label;
    // The single statement in the body of the generated Python test. It is placed inside a JSON
    // string, so it must not contain double quotes or line breaks.
    std::string test;
    // Changes app.py behind the agent's back once the check has run.
    bool changeAfterCheck = false;
    bool accepted = false;
};

class RunCheckedStages : public AgentRunTest, public ::testing::WithParamInterface<CheckedStageCase> {
protected:
    // A machine that forbids namespaces skips the test, while a missing bwrap fails it. Either way
    // the test body does not run.
    void SetUp() override {
        AgentRunTest::SetUp();
        const auto availability = Sandbox::availability();
        if (availability == Sandbox::Availability::cannotCreateNamespaces)
            GTEST_SKIP() << "bubblewrap cannot create its namespaces on this machine";
        ASSERT_EQ(availability, Sandbox::Availability::available) << "bubblewrap (bwrap) is not installed";
    }
};

TEST_P(RunCheckedStages, AStageCompletesOnlyAfterAPassingCheckOfTheRecordedFiles) {
    const CheckedStageCase& row = GetParam();
    // Each doubled backslash leaves a backslash and an n in the JSON, which decoding turns into a
    // line break. The eight spaces put the row's statement inside test_app.
    const std::string test =
        "import unittest\\n\\nclass T(unittest.TestCase):\\n    def test_app(self):\\n        " + row.test + "\\n";
    // Both files are written before the check, so its result covers them. The name test_app.py
    // matters: unittest without arguments discovers files that match test*.py.
    provider->script(
        {Provider::toolCalls({modelCall("write_file", R"({"path":"app.py","content":"VALUE = 1\n"})", "w1")}),
         Provider::toolCalls({modelCall("write_file", R"({"path":"test_app.py","content":")" + test + R"("})", "w2")}),
         Provider::toolCalls(
             {modelCall("run_command", R"({"command":"python3 -m unittest","timeout_seconds":60})", "c1")}),
         [this, row](const TessalDevelopmentInferenceRequest& request) {
             // Runs when the model is asked for its next step, after the check's result and before
             // the plan update. The fixture writes the file directly and not through write_file,
             // so the recorded content is still "VALUE = 1" when the disk holds "VALUE = 2".
             if (row.changeAfterCheck) write("app.py", "VALUE = 2\n");
             // toolCalls builds a step, which is a function, so it is called at once with the
             // current request to get its result.
             return Provider::toolCalls({modelCall("update_plan", planArguments({{"Build", "completed"}}), "p1")})(
                 request);
         },
         Provider::reply("Done."), Provider::reply("Done."), Provider::reply("Done.")});
    auto agent = makeAgent();
    agent->run(parameters("Write the app"));

    const auto requests = provider->requests();
    ASSERT_GE(requests.size(), 5u);
    // Makes sure the check itself ended as the row intends, so that a refusal further down has the
    // cause the row names.
    EXPECT_THAT(toolReplyIn(requests[3], "c1"), HasSubstr(row.test == "pass" ? R"("ok":true)" : R"("ok":false)"));
    const std::string reply = toolReplyIn(requests[4], "p1");
    if (row.accepted) {
        EXPECT_THAT(reply, HasSubstr(R"("ok":true)"));
        EXPECT_EQ(planOf(*checkpoint()), std::vector<std::string>{"Build:completed"});
    } else {
        EXPECT_THAT(reply, HasSubstr(kVerifyFirst));
        EXPECT_TRUE(checkpoint()->plan.empty());
    }
}

// Passed is accepted. FileChangedAfterwards has a passing check but different content on disk, and
// Failed has unchanged files but a failing check; both are refused with the same message.
INSTANTIATE_TEST_SUITE_P(Rows, RunCheckedStages,
                         ::testing::Values(CheckedStageCase{"Passed", "pass", false, true},
                                           CheckedStageCase{"FileChangedAfterwards", "pass", true, false},
                                           CheckedStageCase{"Failed", "self.fail('broken')", false, false}),
                         [](const auto& info) { return info.param.label; });

TEST_F(RunPlans, AnEvidenceCheckThatCannotReadARecordedFileIsReported) {
    // A continued task whose saved code file has become a folder.
    saveUnfinishedTask("Write the app", [](TessalDevelopmentTaskState& task) {
        // Recorded as saved with the hash of a real file's content, so completing a stage has to
        // read the path again to compare.
        TessalDevelopmentFileProgress file;
        file.path = "src/app.py";
        file.contentHash = TessalDevelopmentFileProgress::hash("print(1)\n");
        file.status = TessalDevelopmentFileStatus::saved;
        file.recordedAt = Date::now();
        task.progress.fileEvidence.files = {file};
    });
    // Creates src and, inside it, a folder named app.py where the record expects a file, so that
    // reading it fails.
    std::filesystem::create_directories(project / "src" / "app.py");
    // The folder goes before the finish, whose own check would fail on it too.
    provider->script({planCall({{"Build", "completed"}}, "p1"),
                      [this](const TessalDevelopmentInferenceRequest&) {
                          std::filesystem::remove_all(project / "src");
                          return DevelopmentStep(DevelopmentMessage("assistant", "Done."));
                      },
                      Provider::reply("Done."), Provider::reply("Done.")});
    auto agent = makeAgent();
    // The text equals the saved task's goal, which makes this run continue that task and take over
    // its file record.
    agent->run(parameters("Write the app"));

    const std::string reply = toolReplyIn(provider->requests()[1], "p1");
    EXPECT_THAT(reply, HasSubstr(R"("ok":false)"));
    EXPECT_THAT(reply, HasSubstr("Do not bypass a refused tool or project boundary."));
    // The failed read must be told apart from a missing check: asking the model to run a build
    // would not help with a path that cannot be read.
    EXPECT_THAT(reply, Not(HasSubstr(kVerifyFirst)));
    // The failure must also be kept in the task's decisions, where it outlasts the reply. All
    // records of the chat are searched, and none may have stored the plan.
    bool noted = false;
    for (const auto& task : chatStore().taskRecords()) {
        for (const auto& decision : task.progress.context.decisions)
            noted = noted || decision.starts_with("update_plan did not complete: ");
        EXPECT_TRUE(task.plan.empty());
    }
    EXPECT_TRUE(noted);
}

// resume_task switches to the chat's other unfinished task; its saved guidance joins
// the run, and its saved code (or code this run already edited) still needs a check.
struct ResumeCase {
    std::string label;
    // The path decides the case: src/parser.py counts as code and needs a check, notes.md does
    // not.
    std::string savedFile;
    // Adds a write_file of tool.py before the task is resumed.
    bool editsCodeFirst = false;
    bool completionRefused = false;
};

class RunResumes : public AgentRunTest, public ::testing::WithParamInterface<ResumeCase> {};

// The run starts with a goal that differs from the saved one, so the saved task comes in only
// through resume_task.
TEST_P(RunResumes, TheRestoredTaskDecidesWhatNeedsACheck) {
    const ResumeCase& row = GetParam();
    const auto saved = saveUnfinishedTask("Keep the parser tidy", [&](TessalDevelopmentTaskState& task) {
        task.progress.context.guidance = {"Keep the public API"};
        TessalDevelopmentFileProgress file;
        file.path = row.savedFile;
        // A fixed hash is enough, as the test never creates this file in the project. The
        // SavedNotes row is still accepted, so a recorded file that is not code does not hold a
        // stage back.
        file.contentHash = TessalDevelopmentFileProgress::hash("x");
        file.status = TessalDevelopmentFileStatus::saved;
        file.recordedAt = Date::now();
        task.progress.fileEvidence.files = {file};
    });
    // The optional edit comes first and moves each later step, and so each request index, up by
    // one.
    std::vector<Provider::Step> steps;
    if (row.editsCodeFirst)
        steps.push_back(
            Provider::toolCalls({modelCall("write_file", R"({"path":"tool.py","content":"x = 1\n"})", "w1")}));
    steps.push_back(Provider::toolCalls({modelCall("resume_task", "{}", "r1")}));
    steps.push_back(planCall({{"Parser", "completed"}}, "p1"));
    for (int index = 0; index < 3; ++index) steps.push_back(Provider::reply("Done."));
    provider->script(std::move(steps));

    auto agent = makeAgent();
    agent->run(parameters("Fix the lexer"));

    const auto requests = provider->requests();
    // Index of the request that carries the reply to r1. Without the edit it is 1, right after the
    // opening request; with it, request 1 answers w1 and request 2 answers r1.
    const std::size_t afterResume = row.editsCodeFirst ? 2 : 1;
    // Guards the access to afterResume + 1 below, which holds the reply to the plan call.
    ASSERT_GT(requests.size(), afterResume + 1);
    EXPECT_THAT(toolReplyIn(requests[afterResume], "r1"), HasSubstr(R"("ok":true)"));
    // The restored guidance has to arrive as a user message with exactly the saved text, in the
    // first request after the switch.
    bool guidanceSent = false;
    for (const auto& message : requests[afterResume].messages)
        guidanceSent = guidanceSent || (message.role == "user" && message.content == "Keep the public API");
    EXPECT_TRUE(guidanceSent);
    const std::string planReply = toolReplyIn(requests[afterResume + 1], "p1");
    if (row.completionRefused) {
        EXPECT_THAT(planReply, HasSubstr(kVerifyFirst));
    } else {
        EXPECT_THAT(planReply, HasSubstr(R"("ok":true)"));
        EXPECT_THAT(planReply, Not(HasSubstr(kVerifyFirst)));
    }
    // Looked up by the saved task's id, because after the switch the plan belongs to that task and
    // not to the one the run began with.
    EXPECT_EQ(checkpoint(saved.id())->plan.empty(), row.completionRefused);
}

// In NotesAfterAnEdit the restored task holds only notes, yet completion is refused: tool.py was
// edited before the switch, and resuming does not clear the need for a check.
INSTANTIATE_TEST_SUITE_P(Rows, RunResumes,
                         ::testing::Values(ResumeCase{"SavedCode", "src/parser.py", false, true},
                                           ResumeCase{"SavedNotes", "notes.md", false, false},
                                           ResumeCase{"NotesAfterAnEdit", "notes.md", true, true}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace tessal::test
