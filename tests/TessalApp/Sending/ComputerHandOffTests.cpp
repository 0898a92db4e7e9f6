/*
 * Sends prompts through a whole application model and tells from the engine's request count, the
 * pending goal and the page shown which way each was routed. Both fixtures send through the
 * composer, pump the manual executor until generation ends and hand back the last message. The
 * first has a model without tools and no project. The second has a project and a scheduled task
 * whose request is kept open in the engine's handler, so that the task is still running while the
 * test sends. Counts and flags are shared with that handler and guarded by a mutex.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Clock.h"
#include "Platform/StoragePaths.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Schedules/TessalScheduledTaskStore.h"
#include "TessalCore/Web/TessalAssistantRequestPolicy.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

// A chat request for work on the desktop goes to the automation centre: the reply reads
// "Starting computer controls", the goal waits for the centre and the centre is shown;
// nothing is asked of the model. Other requests, a Plan request, one sent with routing
// off, one about an automation snapshot and one invoking a skill stay chat replies.
// A project's request goes there only while a scheduled task runs.

namespace tessal::test {
namespace {

// Has no project folder, so the routing here rests on the prompt, the mode, the settings and the
// kind of connection.
class ComputerHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        StoragePaths::overrideStorageRoot(folder / "storage");
        // The model offers only completion, so it can answer a chat but is not described as able
        // to call tools.
        engine.answer("GET", "/api/tags", 200,
                      R"({"models":[{"name":"qwen3","size":5,"capabilities":["completion"]}]})");
        engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion"]})");
        // Each chat request gets the same answer, so it is the count that shows whether the model
        // was asked at all.
        engine.respond("POST", "/api/chat", [this](const std::string& body) {
            std::lock_guard lock(mutex);
            // The suggested questions after a reply are asked on their own time.
            if (body.find("suggested follow-up questions") == std::string::npos) ++chats;
            return std::pair<int, std::string>{
                200, R"({"model":"qwen3","message":{"role":"assistant","content":"A chat reply."},"done":true})"};
        });
        engine.start();
        model = std::make_unique<TracedAppModel>(folder / "storage", trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
    }
    // Work still queued is run while the model exists, and the engine stops after the model is
    // gone, since its handler uses members of the fixture.
    void TearDown() override {
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        engine.stop();
        StoragePaths::overrideStorageRoot({});
    }

    // Waits for the reply to end and returns the last message of the first chat in the list, which
    // the tests rely on being the one just used. It checks with EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    const ChatMessage& send(const std::string& prompt, ComposerMode mode = ComposerMode::chat) {
        model->composer()->setMode(mode);
        model->composer()->setDraft(prompt);
        EXPECT_TRUE(model->conversations()->canSend());
        model->sending()->send();
        executor->runUntil([this] { return !model->isGenerating(); });
        executor->runUntilIdle();
        return model->chatList()->chats().front().messages.back();
    }
    int chatRequests() {
        std::lock_guard lock(mutex);
        return chats;
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    std::mutex mutex;
    // Chat requests so far, without those for suggested questions, which would make the number
    // depend on timing.
    int chats = 0;
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(ComputerHandOff, AChatRequestToWorkOnTheDesktopGoesToTheCentre) {
    EXPECT_TRUE(model->agentTools()->automaticRequestRouting()) << "on from the start";
    const auto& reply = send("Press the button in Target");
    const auto& goal = model->agentTools()->pendingAgentGoal();
    ASSERT_TRUE(goal.has_value());
    EXPECT_EQ(goal->goal, "Press the button in Target");
    // The goal names the reply it came from, so the two stay tied together.
    EXPECT_EQ(goal->messageID, reply.id);
    EXPECT_TRUE(model->agentTools()->isComputerWorkActive());
    EXPECT_TRUE(model->navigation()->showAutomation());
    EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Starting computer controls"));
    ASSERT_TRUE(reply.activity.has_value());
    EXPECT_EQ(reply.activity->entries().back().title(), "Starting computer controls");
    EXPECT_EQ(chatRequests(), 0) << "nothing is asked of the model";
}

// With only a server connection, a desktop request in Chat is answered with where to
// choose the engine on this computer: guidance, not a failure, and the status line beside
// it offers Manage Models….
TEST_F(ComputerHandOff, OnAServerConnectionTheRequestIsAnsweredWithWhereToSwitch) {
    const std::string guidance =
        "Choose On this computer in Manage Models to use computer and browser controls. Custom model connections "
        "support Chat, Plan, and project Agent tasks.";
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Lab";
    profile.endpoint = "https://api.example.com/v1";
    profile.selectedModel = "qwen3";
    // The profile names a server, but the client still points at the scripted engine, so a request
    // sent by mistake would be counted and would not leave the machine.
    auto client = std::make_shared<OllamaClient>(engine.baseURL());
    client->applyTestSeams({nullptr, {}, nullptr});
    model->selection()->replaceConfiguredProvider(client, {profile});
    // The prompt is the one that goes to the centre in the test above. The selection has to count
    // as a server connection before the send, as that is what turns the hand-off into guidance.
    model->selection()->builtin = false;
    const auto& reply = send("Press the button in Target");
    EXPECT_EQ(reply.content, guidance);
    ASSERT_TRUE(reply.activity.has_value());
    EXPECT_EQ(reply.activity->state(), ResponseActivity::State::completed);
    EXPECT_FALSE(model->agentTools()->pendingAgentGoal());
    EXPECT_FALSE(model->agentTools()->isComputerWorkActive());
    EXPECT_FALSE(model->navigation()->showAutomation());
    // The same sentence appears in the reply and on the status line.
    EXPECT_EQ(model->statusLines()->statusMessage().toStdString(), guidance);
    EXPECT_TRUE(model->statusLines()->statusOffersModels());
    EXPECT_EQ(chatRequests(), 0) << "nothing is asked of the model";
}

// Several rows reuse the prompt that is handed off in the first test and change one thing about
// it, the mode, the routing setting or an added skill command, so the change is what keeps it a
// chat reply.
TEST_F(ComputerHandOff, OtherRequestsStayChatReplies) {
    AutomationSnapshot snapshot;
    snapshot.applicationName = "Target";
    snapshot.text = "[1] push button Press me";
    // The step in "before" is optional: an empty function tests as false and is skipped. An empty
    // prompt means that the step fills in the composer's draft.
    struct Row {
        const char* name;
        const char* prompt;
        ComposerMode mode;
        std::function<void(TracedAppModel&)> before;
    };
    // The snapshot is copied into its function, so the row does not depend on the local variable.
    const std::vector<Row> rows = {
        {"a question", "What does the button in Target do?", ComposerMode::chat, {}},
        {"a Plan request", "Press the button in Target", ComposerMode::plan, {}},
        {"routing off", "Press the button in Target", ComposerMode::chat,
         [](TracedAppModel& app) { app.agentTools()->setAutomaticRequestRouting(false); }},
        {"a skill command", "Press the button in Target with $tidy", ComposerMode::chat, {}},
        {"work on code", "Rename the Calculator class to Adder", ComposerMode::chat, {}},
        {"work on code in Ukrainian", "Відкрий модуль калькулятора і додай тест", ComposerMode::chat, {}},
        {"about a snapshot", "", ComposerMode::chat,
         [snapshot](TracedAppModel& app) { app.conversations()->actions()->discussSnapshot(snapshot); }},
    };
    int expected = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one model, and one of them turns routing off, so it is turned on again
        // before each.
        model->agentTools()->setAutomaticRequestRouting(true);
        // Opened before the row's own step, so that what the step puts in the composer belongs to
        // the new chat.
        model->conversations()->newConversation();
        std::string prompt = row.prompt;
        if (row.before) row.before(*model);
        // send() writes the draft itself, so the text left by the snapshot step is read out here
        // and passed back in.
        if (prompt.empty()) prompt = model->composer()->draft();
        const auto& reply = send(prompt, row.mode);
        EXPECT_EQ(reply.content, "A chat reply.");
        // The expected count rises by one a row, from 1 to 7, so a row that asked twice or not at
        // all would fail at its own place.
        EXPECT_EQ(chatRequests(), ++expected);
        EXPECT_FALSE(model->agentTools()->pendingAgentGoal().has_value());
        EXPECT_FALSE(model->navigation()->showAutomation());
    }
}

// A project request for work on the desktop runs the project's agent, which has the
// desktop tools; while a scheduled task runs the agent gets none, so the request goes to
// the automation centre instead. A Plan request never goes there.
class ScheduledHandOff : public ::testing::Test {
protected:
    // One prompt for all three tests, so only the mode and the scheduled task can change where it
    // goes.
    static constexpr const char* prompt = "Open Firefox and click the Downloads button";

    void SetUp() override {
        ensureQtApplication();
        StoragePaths::overrideStorageRoot(folder / "storage");
        engine.answer("GET", "/api/tags", 200,
                      R"({"models":[{"name":"qwen3","size":5,"capabilities":["completion","tools"]}]})");
        engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion","tools"]})");
        // The scheduled task's request waits until the test lets it go; the agent's get a
        // final answer at once.
        engine.respond("POST", "/api/chat", [this](const std::string& body) {
            std::unique_lock lock(mutex);
            // The scheduled task's request is told apart by its prompt, which has to match the
            // definition made below.
            if (body.find("Say good morning") != std::string::npos) {
                scheduledWaiting = true;
                changed.notify_all();
                // Waiting gives up the mutex, so other requests can be counted while this one is
                // held. If the release came first, the condition is already true and the answer
                // goes out at once.
                changed.wait(lock, [this] { return scheduledReleased; });
                return std::pair<int, std::string>{
                    200, R"({"model":"qwen3","message":{"role":"assistant","content":"Good morning"},"done":true})"};
            }
            // Counts whatever is not the scheduled task's request, suggested questions included,
            // so the tests ask for zero or for more than zero and not for an exact number.
            ++agentRequests;
            return std::pair<int, std::string>{
                200,
                R"({"model":"qwen3","message":{"role":"assistant","content":"Done."},"done":true,"done_reason":"stop"})"};
        });
        engine.start();
        // The schedule begins a minute ago and the progress carries a time an hour ahead; the
        // tests start the task with runNow and do not wait for the clock.
        const Date now = Date::now();
        scheduled = TessalScheduledTask(
            Uuid::random(),
            TessalScheduledTaskDefinition(
                "Morning note", "Say good morning",
                TessalScheduledTaskContext(
                    std::nullopt, TessalScheduledTaskMode::chat,
                    TessalScheduledModelSelection(std::nullopt, "qwen3", false, AgentEffort::automatic), std::nullopt)),
            TessalTaskSchedule(now.addingSeconds(-60), TessalTaskRecurrence::daily, "UTC"),
            TessalScheduledTaskProgress(true, now.addingSeconds(3600)));
        // Saved before the model is built, because the model's own store reads the same file.
        TessalScheduledTaskStore(folder / "scheduled-tasks.json").save({scheduled});
        model = std::make_unique<TracedAppModel>(
            folder / "storage", trace, executor, sleeper, nullptr,
            std::make_unique<TessalScheduledTasksModel>(TessalScheduledTaskStore(folder / "scheduled-tasks.json"),
                                                        Clock::system()));
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        std::filesystem::create_directories(folder / "project");
        const auto root = std::filesystem::canonical(folder / "project");
        model->workspace()->state()->setWorkspaceURL(root);
        model->workspace()->state()->developmentWorkspace = std::make_shared<DevelopmentWorkspace>(root);
    }
    // The held request is let go first, as the scheduled run could not finish while it waits for
    // an answer. The inner block gives the mutex back before anything here waits, since the
    // handler needs it to return.
    void TearDown() override {
        {
            std::lock_guard lock(mutex);
            scheduledReleased = true;
        }
        changed.notify_all();
        model->schedules()->tasks()->shutdown();
        // Empty when the test started no scheduled task. Otherwise the run is brought to its end
        // before the model it uses is destroyed.
        if (const auto run = model->schedules()->tasks()->execution())
            executor->runUntil([&run] { return run->isDone(); });
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        engine.stop();
        StoragePaths::overrideStorageRoot({});
    }

    // Starts the scheduled task through the scheduler and waits until it asks the model.
    void startScheduledTask() {
        model->schedules()->tasks()->runNow(scheduled.id);
        ASSERT_TRUE(model->schedules()->runs()->isRunningScheduledTask());
        // Once this holds, the task has a request open and stays running until TearDown, so it
        // cannot end between here and the test's send.
        executor->runUntil([this] {
            std::lock_guard lock(mutex);
            return scheduledWaiting;
        });
    }
    // Finds the selected chat by id and not by its place in the list, so a chat of the scheduled
    // task would not be taken for it. The wait watches the foreground reply, which can end while
    // the scheduled task is still held.
    const ChatMessage& send(ComposerMode mode) {
        model->composer()->setMode(mode);
        model->composer()->setDraft(prompt);
        EXPECT_TRUE(model->conversations()->canSend());
        model->sending()->send();
        executor->runUntil([this] { return !model->isGenerating(); });
        executor->runUntilIdle();
        for (const auto& chat : model->chatList()->chats())
            if (chat.id == model->selectedConversationID()) return chat.messages.back();
        throw std::runtime_error("no selected chat");
    }
    // Checks the three traces a hand-off leaves: the waiting goal, the active computer work and
    // the centre on show.
    void expectNothingHandedOff() {
        EXPECT_FALSE(model->agentTools()->pendingAgentGoal().has_value());
        EXPECT_FALSE(model->agentTools()->isComputerWorkActive());
        EXPECT_FALSE(model->navigation()->showAutomation());
    }
    int agentRequestCount() {
        std::lock_guard lock(mutex);
        return agentRequests;
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    std::mutex mutex;
    std::condition_variable changed;
    bool scheduledWaiting = false;
    bool scheduledReleased = false;
    int agentRequests = 0;
    TessalScheduledTask scheduled;
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(ScheduledHandOff, WhileAScheduledTaskRunsAProjectRequestGoesToTheCentre) {
    // Makes sure of the premise: if the prompt no longer counted as desktop work, the other two
    // tests would pass without showing anything.
    ASSERT_EQ(TessalAssistantRequestPolicy::classify(prompt, true), TessalAssistantRequestKind::computerTask);
    startScheduledTask();
    const auto& reply = send(ComposerMode::agent);
    const auto& goal = model->agentTools()->pendingAgentGoal();
    ASSERT_TRUE(goal.has_value());
    EXPECT_EQ(goal->goal, prompt);
    EXPECT_EQ(goal->messageID, reply.id);
    EXPECT_TRUE(model->navigation()->showAutomation());
    EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Starting computer controls"));
    ASSERT_TRUE(reply.activity.has_value());
    EXPECT_EQ(reply.activity->entries().back().title(), "Starting computer controls");
    EXPECT_EQ(agentRequestCount(), 0) << "the project agent did not run";
    // The task is still running after the send, so the condition for the hand-off held the whole
    // time.
    EXPECT_TRUE(model->schedules()->runs()->isRunningScheduledTask());
}

// The same prompt and mode as above with no scheduled task started, so the task alone makes the
// difference.
TEST_F(ScheduledHandOff, WithoutAScheduledTaskTheProjectAgentRuns) {
    const auto& reply = send(ComposerMode::agent);
    EXPECT_GT(agentRequestCount(), 0) << "the project agent asked the model";
    EXPECT_FALSE(reply.content.empty());
    expectNothingHandedOff();
}

// Here the prompt and the running task would call for a hand-off, and only the mode speaks against
// it.
TEST_F(ScheduledHandOff, APlanRequestIsNeverHandedOff) {
    startScheduledTask();
    const auto& reply = send(ComposerMode::plan);
    EXPECT_GT(agentRequestCount(), 0) << "the project agent asked the model";
    EXPECT_FALSE(reply.content.empty());
    expectNothingHandedOff();
    EXPECT_TRUE(model->schedules()->runs()->isRunningScheduledTask());
}

}  // namespace
}  // namespace tessal::test
