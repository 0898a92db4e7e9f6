// Whole development runs against a scripted provider, a real workspace and real task
// checkpoints: what the user sees, what the caller gets and what stays on disk.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/UserDefaults.h"
#include "TessalCore/Agent/AgentTestSupport.h"
#include "TessalCore/TaskState/TessalDevelopmentFileProgress.h"

namespace tessal::test {
namespace {

// Runs the agent from goal to final answer and compares four views of the outcome: the returned
// result, the recorded event lines, the requests the provider received and the saved checkpoint.
// The table tests give a row a new session and provider, clear the events, optionally save an
// unfinished task and queue the replies before they build and start the agent. That order matters
// because session, provider and events are fixture members shared by the rows. The two prefixes
// are the keys for counting reminders inside a request, so they must match the start of the
// agent's English wording.
constexpr const char* kVerificationNotePrefix = "Verification still lacks a current successful local build or test.";
constexpr const char* kPlanReminderPrefix = "The saved plan still has unfinished stages.";

// How many messages of the request start with `prefix`.
std::size_t messagesStartingWith(const TessalDevelopmentInferenceRequest& request, const std::string& prefix) {
    // Matching on the prefix leaves the rest of a reminder free to vary. The count covers the
    // entire transcript of the request, so a reminder kept from an earlier round is counted again.
    return std::ranges::count_if(
        request.messages, [&](const DevelopmentMessage& message) { return message.content.starts_with(prefix); });
}

class AgentRuns : public AgentRunTest {};

// The first row finishes in one round. In the others the model insists three times that it is
// finished: the first two answers lead to another round, and the third ends the run as
// interrupted.
TEST_F(AgentRuns, WholeRunTable) {
    const std::string opening =
        "status: Working in project with coder · balanced | Up to 20 tool rounds per work "
        "cycle; up to 3 build or test attempts per stage.";
    // step(2) gives "status: Considering the next step | Step 2 of 20". The 20 is the balanced
    // limit that also stands in the opening line, so the two must change together.
    auto step = [](int number) {
        return "status: Considering the next step | Step " + std::to_string(number) + " of 20";
    };
    const std::string diagnosis = "The parser test fails because its fixture lacks a trailing newline.";
    const std::string unverifiedSource =
        "Finished.\n\nSource verification remains unfinished. Completed edits are saved for continuation.";
    // The model's answer comes first and the check result is appended to it. The command and the
    // exit code 1 come from the check that the matching row records.
    const std::string keptDiagnosis =
        diagnosis +
        "\n\nVerification: latest `ctest --test-dir build` failed (exit 1).\n\nThe latest "
        "requested check did not pass. The task remains unfinished.";
    // Unlike the two texts above, this one replaces the model's "All set.", and the row expects no
    // assistant event for it.
    const std::string planPause =
        "Work paused with unfinished plan stages after recovery. Completed actions are saved.";

    struct Row {
        std::string name;
        // Fills the unfinished task that the run continues; none: a new task.
        std::function<void(TessalDevelopmentTaskState&)> saved;
        // One reply is used per round, so the size of this list is also the expected step count,
        // and its last entry is the expected saved summary.
        std::vector<std::string> replies;
        std::vector<std::string> events;
        std::string finalMessage;
        bool isComplete;
        TessalDevelopmentTaskStatus status;
        // Per request: verification notes and plan reminders it carries.
        std::vector<std::pair<std::size_t, std::size_t>> notes;
    };
    const Row rows[] = {
        {"verified finish",
         nullptr,
         {"Done."},
         {opening, step(1), "assistant: Done. | Done."},
         "Done.",
         true,
         TessalDevelopmentTaskStatus::completed,
         {{0, 0}}},
        {"restored source evidence: two reminders, then unverified",
         [](TessalDevelopmentTaskState& task) {
             // The hashed text must equal what the loop writes to src/main.cpp, or the restored
             // record would describe other content than the file on disk.
             task.recordFile({"src/main.cpp", TessalDevelopmentFileProgress::hash("int main() {}\n"),
                              TessalDevelopmentFileStatus::saved, Date::now()});
         },
         {"Finished.", "Finished.", "Finished."},
         {opening, step(1), step(2), step(3), "assistant: " + unverifiedSource + " | " + unverifiedSource},
         unverifiedSource,
         false,
         TessalDevelopmentTaskStatus::interrupted,
         {{0, 0}, {1, 0}, {1, 0}}},
        {"unfinished plan: two reminders, then a pause",
         [](TessalDevelopmentTaskState& task) {
             // The expected reminder counts are 0, 1 and 2, because plan reminders add up in the
             // transcript. Verification notes behave differently: in the rows that have them, the
             // second and third requests both carry exactly one.
             task.plan = {{"Write the parser", TessalDevelopmentPlanStepStatus::inProgress},
                          {"Test the parser", TessalDevelopmentPlanStepStatus::pending}};
         },
         {"All set.", "All set.", "All set."},
         {opening, step(1), step(2), step(3)},
         planPause,
         false,
         TessalDevelopmentTaskStatus::interrupted,
         {{0, 0}, {0, 1}, {0, 2}}},
        // A run that changed nothing keeps its diagnosis of a failing check.
        {"failed check, nothing changed: the answer stays",
         [](TessalDevelopmentTaskState& task) {
             task.recordCheck({"ctest --test-dir build", {1, false}, "1 test failed", Date::now()});
         },
         {diagnosis, diagnosis, diagnosis},
         {opening, step(1), step(2), step(3), "assistant: " + keptDiagnosis + " | " + keptDiagnosis},
         keptDiagnosis,
         false,
         TessalDevelopmentTaskStatus::interrupted,
         {{0, 0}, {1, 0}, {1, 0}}},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // New random ids keep a row from sharing a session or response with the row before it.
        session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
        write("src/main.cpp", "int main() {}\n");
        provider = std::make_shared<ScriptedDevelopmentProvider>();
        events.clear();
        // Stays empty for a new task, and the checkpoint lookup at the end is then made without an
        // id.
        std::optional<Uuid> taskID;
        // A row with nullptr holds an empty std::function, which tests as false, so no earlier
        // task is saved for it.
        if (row.saved) taskID = saveUnfinishedTask("Fix the parser", row.saved).id();
        for (const auto& reply : row.replies) provider->script({ScriptedDevelopmentProvider::reply(reply)});

        auto agent = makeAgent();
        auto inbox = std::make_shared<TessalSteeringInbox>();
        auto run = parameters("Fix the parser");
        run.steeringInbox = inbox;
        DevelopmentResult result = agent->run(run);

        EXPECT_EQ(result.model, "coder");
        EXPECT_EQ(result.finalMessage, row.finalMessage);
        EXPECT_EQ(result.isComplete, row.isComplete);
        EXPECT_EQ(result.steps, static_cast<std::int64_t>(row.replies.size()));
        // Stays empty even in the row whose restored task already lists src/main.cpp as saved: the
        // result reports the changes of this run, not those of the task's past.
        EXPECT_TRUE(result.changedFiles.empty());
        EXPECT_TRUE(result.commands.empty());
        EXPECT_EQ(events.lines(), row.events);
        EXPECT_FALSE(agent->isRunning());
        // Every way out closes the inbox.
        EXPECT_FALSE(inbox->append(TessalSteeringMessage(Uuid::random(), "one more thing")));

        auto requests = provider->requests();
        // This has to be an ASSERT, since the loop below uses one index for both lists.
        ASSERT_EQ(requests.size(), row.notes.size());
        for (std::size_t index = 0; index < requests.size(); ++index) {
            EXPECT_EQ(messagesStartingWith(requests[index], kVerificationNotePrefix), row.notes[index].first) << index;
            EXPECT_EQ(messagesStartingWith(requests[index], kPlanReminderPrefix), row.notes[index].second) << index;
        }

        auto saved = checkpoint(taskID);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->lifecycle.status, row.status);
        // The detail holds the text shown to the user, while the summary holds the model's bare
        // reply. In the source evidence row these are the long unverified text and plain
        // "Finished.".
        EXPECT_EQ(saved->lifecycle.detail, row.finalMessage);
        EXPECT_EQ(saved->progress.context.summary, row.replies.back());
    }
}

TEST_F(AgentRuns, ChangedFilesLeaveOutWhatTheWorkspaceHeldBefore) {
    write("notes.md", "old\n");
    workspace->readFile("notes.md", 10000, true);
    // This change goes through the same workspace object that the run uses later, so the workspace
    // already knows of a changed file when the run starts.
    workspace->writeFile("notes.md", "earlier run\n");
    // The edit is made inside the scripted step, so it happens while the run is waiting for its
    // reply. The step also returns a closing answer without tool calls, which makes this a run of
    // one round.
    provider->script({[this](const TessalDevelopmentInferenceRequest&) {
        workspace->readFile("README.md", 10000, true);
        workspace->writeFile("README.md", "# Project\n");
        return DevelopmentStep(DevelopmentMessage("assistant", "Wrote the readme."));
    }});
    // The step above is queued but has not run yet, so it will find this draft and replace it
    // during the run.
    write("README.md", "draft\n");

    auto agent = makeAgent();
    DevelopmentResult result = agent->run(parameters("Write a readme"));

    EXPECT_EQ(result.changedFiles, std::vector<std::string>{"README.md"});
    // Markdown is not code, so nothing asks for a check.
    EXPECT_TRUE(result.isComplete);
}

// The user reads the run in the interface language; the model reads English throughout.
TEST_F(AgentRuns, TheTimelineAndAPausedReplyReadInTheInterfaceLanguage) {
    struct Row {
        const char* language;
        AgentEffort effort;
        DevelopmentMode mode;
        std::vector<std::string> events;
        std::string finalMessage;
    };
    // The rows differ in more than language: balanced effort in plan mode gives 20 rounds and
    // planning steps, deep effort in agent mode gives 30 rounds and ordinary steps.
    const Row rows[] = {
        {"tr",
         AgentEffort::balanced,
         DevelopmentMode::plan,
         {"status: project içinde coder ile çalışılıyor · Orta | Her çalışma döngüsünde en çok 20 araç turu; her "
          "aşamada en çok 3 derleme veya test denemesi.",
          "status: Sonraki planlama adımı değerlendiriliyor | Adım 1 / 20",
          "status: Sonraki planlama adımı değerlendiriliyor | Adım 2 / 20",
          "status: Sonraki planlama adımı değerlendiriliyor | Adım 3 / 20"},
         "İş, kurtarmadan sonra planın tamamlanmamış aşamalarıyla duraklatıldı. Tamamlanan işlemler kaydedildi."},
        {"uk",
         AgentEffort::deep,
         DevelopmentMode::agent,
         {"status: Робота в project з coder · Високий | До 30 раундів інструментів за робочий цикл; до 3 спроб "
          "збирання або тестування на етап.",
          "status: Обмірковування наступного кроку | Крок 1 з 30",
          "status: Обмірковування наступного кроку | Крок 2 з 30",
          "status: Обмірковування наступного кроку | Крок 3 з 30"},
         "Роботу призупинено після відновлення з незавершеними етапами плану. Виконані дії збережено."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        auto defaults = UserDefaults::inMemory();
        defaults->setString("TessalLanguage", row.language);
        // Replaces the standard defaults for the whole process, so it comes before the task is
        // saved and the agent is built.
        UserDefaults::setStandard(defaults);
        session = {Uuid::random(), Uuid::random(), std::nullopt, {}};
        provider = std::make_shared<ScriptedDevelopmentProvider>();
        events.clear();
        const auto taskID = saveUnfinishedTask("Fix the parser", [](TessalDevelopmentTaskState& task) {
                                // A single stage still in progress is enough to block completion,
                                // which leads three "All set." replies to the translated pause
                                // text.
                                task.plan = {{"Write the parser", TessalDevelopmentPlanStepStatus::inProgress}};
                            }).id();
        for (int reply = 0; reply < 3; ++reply) provider->script({ScriptedDevelopmentProvider::reply("All set.")});

        auto agent = makeAgent();
        auto run = parameters("Fix the parser", row.effort);
        run.mode = row.mode;
        DevelopmentResult result = agent->run(run);
        // Cleared straight after the run and before the checks, because a failing ASSERT leaves
        // the test early and would otherwise carry the language into later tests.
        UserDefaults::setStandard(nullptr);

        EXPECT_EQ(events.lines(), row.events);
        EXPECT_EQ(result.finalMessage, row.finalMessage);
        EXPECT_EQ(checkpoint(taskID)->lifecycle.detail, row.finalMessage);
        const auto requests = provider->requests();
        ASSERT_EQ(requests.size(), 3u);
        // Counted with the English prefix although the interface is Turkish or Ukrainian. Both
        // reminders of the run are still present in the third request.
        EXPECT_EQ(messagesStartingWith(requests[2], kPlanReminderPrefix), 2u);
    }
}

}  // namespace
}  // namespace tessal::test
