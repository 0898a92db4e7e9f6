/*
 * Drives scheduled tasks through a whole application model, with a scripted engine playing the
 * model server and a manual executor deciding when queued work runs. A test prepares the task and
 * the engine's answers, builds the model over a temporary folder, starts the task and then reads
 * the outcome from both the stored run and the chat it produced. Success, several failures, a stop
 * and a blocked start are covered. Answers and task changes that the model must see from the start
 * have to be in place before it is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "Platform/Clock.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalCore/Schedules/TessalScheduledTaskStore.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Builds one line of the engine's newline-delimited JSON stream. The content is pasted in without
// escaping, so it must hold no quotes, backslashes or line breaks.
std::string piece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// One application model over a real scheduler and a scripted engine, in a temporary root.
struct Harness {
    Harness() {
        ensureQtApplication();
        // This is the default model list; a test can script the same path again before the engine
        // starts, as the row without models does.
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    }
    ~Harness() {
        // The engine is released before the wait for the run and stopped after the model is gone,
        // so the model does not outlive the server it talks to.
        engine.release();
        if (model) {
            model->schedules()->tasks()->shutdown();
            // There is no execution when no run is under way, and then there is nothing to wait
            // for.
            if (const auto run = model->schedules()->tasks()->execution())
                executor->runUntil([&run] { return run->isDone(); });
            executor->runUntilIdle();
            // The model goes while the executor, the folder and the engine still exist.
            model.reset();
        }
        engine.stop();
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The task reaches the scheduler through the file: it is saved here, and the scheduler gets a
    // store on the same path. Later changes to the caller's task object therefore have no effect
    // on the run. The engine must be started before its base URL is given to the client.
    TracedAppModel& makeModel(const TessalScheduledTask& task) {
        TessalScheduledTaskStore(folder / "scheduled-tasks.json").save({task});
        engine.start();
        model = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper, nullptr,
                                                 std::make_unique<TessalScheduledTasksModel>(
                                                     TessalScheduledTaskStore(folder / "scheduled-tasks.json"), clock));
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        // The name has to match both the model in the tag list and the one saved in the task.
        model->selection()->useModel("qwen3");
        return *model;
    }

    // The schedule began a minute ago, but the next run is an hour ahead, so the task is not due
    // and a test starts it with runNow. A test that needs a due task moves nextRunAt into the past
    // before the task is saved.
    static TessalScheduledTask task(TessalScheduledTaskMode mode = TessalScheduledTaskMode::chat) {
        const Date now = Date::now();
        return TessalScheduledTask(
            Uuid::random(),
            TessalScheduledTaskDefinition(
                "Morning note", "Say good morning",
                TessalScheduledTaskContext(
                    std::nullopt, mode,
                    TessalScheduledModelSelection(std::nullopt, "qwen3", false, AgentEffort::automatic), std::nullopt)),
            TessalTaskSchedule(now.addingSeconds(-60), TessalTaskRecurrence::daily, "UTC"),
            TessalScheduledTaskProgress(true, now.addingSeconds(3600)));
    }

    // Runs the task now and waits for its end.
    void runToEnd(const TessalScheduledTask& task) {
        model->schedules()->tasks()->runNow(task.id);
        // The active id is cleared when the run ends; draining the executor afterwards lets work
        // that is still queued finish before a test looks at the results.
        executor->runUntil([this] { return !model->schedules()->tasks()->activeTaskID(); });
        executor->runUntilIdle();
    }

    // Needs a run that has been recorded, since the optional is dereferenced without a check.
    TessalScheduledTaskRun lastRun() const { return *model->schedules()->tasks()->tasks()[0].progress.lastRun; }
    // Gives null when the run recorded no chat or when that chat is not in the list. The pointer
    // is to an element of the list, so it must not be kept across a change to the chats.
    const Conversation* runChat() const {
        const auto id = lastRun().output.conversationID;
        for (const auto& chat : model->chatList()->chats())
            if (id && chat.id == *id) return &chat;
        return nullptr;
    }

    // Declared first and so destroyed last, after the members that use files below it.
    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    // Real time is used here because task() takes its dates from Date::now(); a fixed clock would
    // not agree with them.
    std::shared_ptr<Clock> clock = Clock::system();
    OllamaScriptedEngine engine;
    std::unique_ptr<TracedAppModel> model;
};

// Inheriting the harness gives each TEST_F a fresh one and direct access to its members. The table
// test below creates one per row instead, so that no row sees another's files or answers.
class ScheduledRunner : public ::testing::Test, public Harness {};

TEST(ScheduledRunnerOutcomes, TheOutcomeOfEachEndIsRecordedInTheRunAndItsChat) {
    struct Row {
        const char* name;
        // Runs before the task is saved and the engine started, so it can change both, but the
        // harness has no model yet and it must not touch that pointer.
        std::function<void(TessalScheduledTask&, Harness&)> before;
        TessalScheduledTaskRunState state;
        bool chatKept;
        // For a failure this is expected both as the run's detail and, if a chat is kept, as the
        // reply. For a success it is the reply alone. Empty skips the exact comparison, yet the
        // reply must still not be empty.
        std::string text;
    };
    const std::string connectionMissing =
        "The saved model connection is no longer available. Edit this schedule to choose a connection.";
    const std::vector<Row> rows = {
        {"success",
         [](TessalScheduledTask&, Harness& f) {
             f.engine.stream("/api/chat", {piece("Good"), piece(" morning"), piece("", true)});
         },
         TessalScheduledTaskRunState::completed, true, "Good morning"},
        {"connection deleted",
         [](TessalScheduledTask& t, Harness&) { t.definition.context.model.connectionID = Uuid::random(); },
         TessalScheduledTaskRunState::failed, true, connectionMissing},
        {"Auto finds no model",
         [](TessalScheduledTask& t, Harness& f) {
             // Both changes are needed: the task must ask for automatic choice, and the list must
             // offer it nothing to choose.
             t.definition.context.model.automaticallySelect = true;
             f.engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
         },
         TessalScheduledTaskRunState::failed, true, "No installed model is eligible for Auto."},
        {"provider fails",
         [](TessalScheduledTask&, Harness& f) {
             f.engine.answer("POST", "/api/chat", 500, R"({"error":"model exploded"})");
         },
         TessalScheduledTaskRunState::failed, true, ""},
        {"history cannot be saved at the start",
         [](TessalScheduledTask&, Harness& f) { std::filesystem::create_directory(f.folder / "conversations.json"); },
         TessalScheduledTaskRunState::failed, false,
         "Conversation history could not be saved. This task was not started."},
        {"source folder removed",
         [](TessalScheduledTask& t, Harness& f) {
             // The two paths differ on purpose: the project folder is registered further down,
             // while the workspace folder is neither created nor attached.
             t.definition.context.mode = TessalScheduledTaskMode::plan;
             t.definition.context.projectPath = (f.folder / "project").string();
             t.definition.context.workspacePath = (f.folder / "elsewhere").string();
         },
         TessalScheduledTaskRunState::failed, false,
         "This chat’s source folder is no longer attached. Select a source folder to start a new chat."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Harness f;
        auto scheduled = Harness::task();
        row.before(scheduled, f);
        f.makeModel(scheduled);
        // Registering a project needs a live model, so it cannot happen in the row's own step. The
        // test is by row name, and renaming the row would silently skip this setup.
        if (std::string(row.name) == "source folder removed") {
            std::filesystem::create_directories(f.folder / "project");
            f.model->sidebar()->changeSidebar([&f](SidebarOrganization& organization) {
                organization.registerProject((f.folder / "project").string());
            });
        }
        f.runToEnd(scheduled);
        EXPECT_EQ(f.lastRun().state, row.state);
        EXPECT_FALSE(f.model->schedules()->runs()->isRunningScheduledTask());
        const auto* chat = f.runChat();
        EXPECT_EQ(chat != nullptr, row.chatKept);
        if (!row.text.empty()) {
            // A completed run records a fixed sentence as its detail, and the answer itself is
            // found in the chat.
            if (row.state == TessalScheduledTaskRunState::completed)
                EXPECT_EQ(f.lastRun().output.detail, "Scheduled task completed.");
            else
                EXPECT_EQ(f.lastRun().output.detail, row.text);
        }
        if (chat) {
            EXPECT_EQ(f.model->chatList()->chats().front().id, chat->id);
            EXPECT_EQ(chat->title, "Morning note");
            // This must be an ASSERT because the lines below index the second message; a failure
            // here ends the test and leaves out the remaining rows.
            ASSERT_EQ(chat->messages.size(), 2u);
            EXPECT_EQ(chat->messages[0].content, "Say good morning");
            if (!row.text.empty()) EXPECT_EQ(chat->messages[1].content, row.text);
            EXPECT_FALSE(chat->messages[1].content.empty());
            // However the run ended, its reply must not be left looking as if it were still in
            // progress.
            EXPECT_NE(chat->messages[1].activity->state(), ResponseActivity::State::working);
        } else {
            // A run refused before it starts must leave no chat behind under its title.
            for (const auto& conversation : f.model->chatList()->chats()) EXPECT_NE(conversation.title, "Morning note");
        }
    }
}

TEST_F(ScheduledRunner, AStopEndsTheRunStoppedWithTheStopTextInItsChat) {
    // No piece says done, so the answer does not complete by itself before the stop.
    engine.stream("/api/chat", {piece("Partial")}, true, 1);
    auto scheduled = task();
    makeModel(scheduled);
    model->schedules()->tasks()->runNow(scheduled.id);
    EXPECT_TRUE(model->schedules()->runs()->isRunningScheduledTask());
    // Waiting for the request to arrive makes the stop hit a run that is really talking to the
    // engine, not one that has yet to send anything.
    executor->runUntil([this] { return !engine.received("/api/chat").empty(); });
    model->schedules()->tasks()->stop();
    executor->runUntil([this] { return !model->schedules()->tasks()->activeTaskID(); });
    executor->runUntilIdle();
    EXPECT_EQ(lastRun().state, TessalScheduledTaskRunState::stopped);
    const auto* chat = runChat();
    ASSERT_NE(chat, nullptr);
    // The exact match also shows that the stop text stands alone, without the streamed "Partial".
    EXPECT_EQ(chat->messages[1].content, "Stopped. Review any completed edits before running again.");
    EXPECT_EQ(chat->messages[1].activity->state(), ResponseActivity::State::stopped);
    EXPECT_FALSE(model->schedules()->runs()->isRunningScheduledTask());
}

TEST_F(ScheduledRunner, TheCanRunChecksKeepADueTaskWaiting) {
    auto scheduled = task();
    // Five seconds overdue, so that the voice state set below is what holds the task back at the
    // tick. It is set before makeModel because that call saves the task.
    scheduled.progress.nextRunAt = Date::now().addingSeconds(-5);
    makeModel(scheduled);
    model->tracedVoice()->currentPhase = TessalVoicePhase::listening;
    model->schedules()->tasks()->tick();
    EXPECT_FALSE(model->schedules()->tasks()->activeTaskID());
    // The tick passes over the blocked task without starting it, while an explicit request has to
    // tell the user why nothing happened.
    model->schedules()->tasks()->runNow(scheduled.id);
    EXPECT_EQ(model->schedules()->tasks()->errorMessage(), "A task is already running. Try again when it finishes.");
    EXPECT_FALSE(model->schedules()->runs()->isRunningScheduledTask());
}

TEST_F(ScheduledRunner, AnAgentAnswerListsItsCommandsByteForByte) {
    DevelopmentResult result;
    result.finalMessage = "Checked the build.";
    CommandResult passed;
    passed.command = "make check";
    passed.output = "all good";
    passed.exitCode = 0;
    // Without output the line for it stays in the answer as an empty one, and the timeout takes
    // the place of the exit code.
    CommandResult slow;
    slow.command = "sleep 100";
    slow.timedOut = true;
    result.commands = {passed, slow};
    EXPECT_EQ(TessalScheduledRuns::scheduledAnswer(result),
              "Checked the build.\n\n```\n$ make check\nall good\n[exit 0]\n```\n\n```\n$ sleep 100\n\n[timeout]\n```");
}

}  // namespace
}  // namespace tessal::test
