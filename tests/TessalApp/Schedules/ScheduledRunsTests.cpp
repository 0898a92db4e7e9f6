/*
 * Tests the object that carries out scheduled tasks without the full application model, giving it
 * a fake host, real state objects and a scripted engine. The scheduler starts a run, the run
 * writes a chat through the host and the response writer, and the host records what it was asked
 * to do. Tests advance the work through a manual executor and compare the recorded run with the
 * host's chats and counters. The remaining cases check what blocks a start and what a new task
 * takes over from the composer.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <memory>

#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalMessageViews.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledRuns.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Schedules/TessalScheduledTaskStore.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The chats and what the runs asked of the application.
class FakeScheduledRunsHost : public TessalScheduledRunsHost, public TessalMessageViews {
public:
    // Makes the first failingSaves saves fail and later ones succeed. With failingSaves at 1 the
    // first call compares 1 > 1 and fails, the second 2 > 1 and succeeds; at 0 they all succeed.
    FakeScheduledRunsHost() {
        list.setSaves({{}, {}, [this] {
                           ++saves;
                           return saves > failingSaves;
                       }});
    }
    // New chats go to the front, which is the order the tests expect from the list.
    void insertChat(const Conversation& chat) override { chats.insert(chats.begin(), chat); }
    void withdrawChat(const Uuid& id) override {
        std::erase_if(chats, [&id](const Conversation& chat) { return chat.id == id; });
    }
    // Other kinds of change are ignored, so toldMessages holds just the messages reported as
    // changed as a whole.
    void messageChanged(const Uuid&, const Uuid& messageID, Change change) override {
        if (change == Change::whole) toldMessages.push_back(messageID);
    }
    void registerSidebarChat(const Uuid& id) override { registered.push_back(id); }
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>&, const Uuid&, const Uuid&) override {}
    void refreshProject() override { ++projectRefreshes; }

    TessalChatList list;
    TessalQuitState quitState;
    int failingSaves = 0;
    int saves = 0;
    int projectRefreshes = 0;
    // A reference to the list's own items, so the host's edits and the code working through the
    // list share the same chats. The list must be declared above it.
    std::vector<Conversation>& chats = list.items();
    std::vector<Uuid> registered;
    std::vector<Uuid> toldMessages;
};

// The content goes into the JSON unescaped, so it must not contain quotes, backslashes or line
// breaks.
std::string chatPiece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// Gives the fixture a public way to set the built-in client, and to remove it with null during
// teardown.
class BuiltinModelSelection : public TessalModelSelectionModel {
public:
    void useClient(std::shared_ptr<ModelProvider> client) { setBuiltinClient(std::move(client)); }
};

class ScheduledRuns : public ::testing::Test {
protected:
    ScheduledRuns() {
        ensureQtApplication();
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    }
    // The order matters: the engine is released, the scheduler shut down and its run waited for,
    // and then the runs object goes before the things it points to. The scheduler is null if a
    // test never called make.
    ~ScheduledRuns() override {
        engine.release();
        if (tasks) {
            tasks->shutdown();
            if (const auto run = tasks->execution()) executor->runUntil([&run] { return run->isDone(); });
            executor->runUntilIdle();
        }
        // The client lets its connection go before the engine stops.
        runs.reset();
        modelSelection.useClient(nullptr);
        engine.stop();
    }

    // The next run lies an hour ahead, so the task waits for an explicit runNow even though its
    // schedule has already begun.
    static TessalScheduledTask task() {
        const Date now = Date::now();
        return TessalScheduledTask(
            Uuid::random(),
            TessalScheduledTaskDefinition(
                "Morning note", "Say good morning",
                TessalScheduledTaskContext(
                    std::nullopt, TessalScheduledTaskMode::chat,
                    TessalScheduledModelSelection(std::nullopt, "qwen3", false, AgentEffort::automatic), std::nullopt)),
            TessalTaskSchedule(now.addingSeconds(-60), TessalTaskRecurrence::daily, "UTC"),
            TessalScheduledTaskProgress(true, now.addingSeconds(3600)));
    }

    // The runs over a scheduler holding `scheduled`, and a scripted engine as the built-in client.
    TessalScheduledRuns& make(const TessalScheduledTask& scheduled) {
        // The scheduler learns of the task from this file, so it has to be written before the
        // scheduler is built on the same path.
        TessalScheduledTaskStore(folder / "scheduled-tasks.json").save({scheduled});
        engine.start();
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        modelSelection.useClient(client);
        tasks = std::make_unique<TessalScheduledTasksModel>(TessalScheduledTaskStore(folder / "scheduled-tasks.json"),
                                                            Clock::system());
        // The values are matched to the fields by position, so a change in the order of that
        // struct has to be repeated here. The raw pointers are to members of this fixture, which
        // keeps ownership, and the scheduler must already exist when its pointer is taken.
        TessalScheduledRuns::Collaborators with{
            executor,
            nullptr,
            &host.list,
            &host.quitState,
            tasks.get(),
            foregroundRun,
            &computerWork,
            &composer,
            &workspace,
            &sidebar,
            &modelSelection,
            &downloads,
            &voice,
            &balances,
            std::make_shared<TessalKeyWorker>(),
            nullptr,
            TessalAgentRequestsModel::Interactions::create(executor, defaults, Clock::system())};
        // Set by name after the positional values, and before the struct is moved into the runs
        // object.
        with.writer = &writer;
        runs = std::make_unique<TessalScheduledRuns>(host, std::move(with));
        return *runs;
    }
    void runToEnd(const TessalScheduledTask& scheduled) {
        tasks->runNow(scheduled.id);
        // Ends when the scheduler has no active task; the drain that follows runs whatever the end
        // of the run has queued.
        executor->runUntil([this] { return !tasks->activeTaskID(); });
        executor->runUntilIdle();
    }
    // Valid once a run has been recorded, as neither the task list nor the optional is checked.
    TessalScheduledTaskRun lastRun() const { return *tasks->tasks()[0].progress.lastRun; }

    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // Built from the executor above it, just as the composer and the workspace are built from the
    // defaults, so these declarations cannot be reordered freely.
    std::shared_ptr<TessalForegroundRun> foregroundRun = TessalForegroundRun::create(executor);
    OllamaScriptedEngine engine;
    TessalAgentToolsModel computerWork;
    TessalComposerModel composer{defaults};
    TessalWorkspaceState workspace{defaults};
    TessalSidebarState sidebar;
    BuiltinModelSelection modelSelection;
    TessalModelDownloads downloads;
    TessalVoiceModel voice;
    TessalBalancesModel balances;
    FakeScheduledRunsHost host;
    // Takes addresses inside the host, so the host has to be declared first and outlive the
    // writer.
    TessalResponseWriter writer{{&host.list, &host}};
    std::unique_ptr<TessalScheduledTasksModel> tasks;
    // Declared after everything it points to and therefore destroyed before it, even without the
    // explicit reset in the destructor.
    std::unique_ptr<TessalScheduledRuns> runs;
};

TEST_F(ScheduledRuns, ARunAnswersInANewChatFirstInTheListAndSaysWhenItRuns) {
    engine.stream("/api/chat", {chatPiece("Good"), chatPiece(" morning"), chatPiece("", true)});
    const auto scheduled = task();
    auto& model = make(scheduled);
    // The spy is attached before the start so that it catches the change to running as well as the
    // change back, which makes the two signals expected below.
    QSignalSpy running(&model, &TessalScheduledRuns::isRunningScheduledTaskChanged);
    tasks->runNow(scheduled.id);
    // Running is already reported when runNow returns, before the executor has done any work, and
    // it blocks a second start at once.
    EXPECT_TRUE(model.isRunningScheduledTask());
    EXPECT_FALSE(model.canRunScheduledTask());
    executor->runUntil([this] { return !tasks->activeTaskID(); });
    executor->runUntilIdle();

    EXPECT_FALSE(model.isRunningScheduledTask());
    EXPECT_EQ(running.count(), 2);
    EXPECT_EQ(lastRun().state, TessalScheduledTaskRunState::completed);
    ASSERT_EQ(host.chats.size(), 1u);
    const auto& chat = host.chats.front();
    // The run's record must point to the chat it created, since that id is the link from a
    // schedule to its answer.
    EXPECT_EQ(lastRun().output.conversationID, chat.id);
    EXPECT_EQ(chat.title, "Morning note");
    ASSERT_EQ(chat.messages.size(), 2u);
    EXPECT_EQ(chat.messages[0].content, "Say good morning");
    EXPECT_EQ(chat.messages[1].content, "Good morning");
    EXPECT_EQ(chat.messages[1].activity->state(), ResponseActivity::State::completed);
    // Comparing whole vectors also rules out a chat registered twice or a stray notice about
    // another message.
    EXPECT_EQ(host.registered, std::vector<Uuid>{chat.id});
    // Three pieces were streamed, yet a single whole change is expected, and it is for the reply,
    // not the prompt.
    EXPECT_EQ(host.toldMessages, std::vector<Uuid>{chat.messages[1].id});
    EXPECT_EQ(host.projectRefreshes, 1);
    EXPECT_TRUE(model.canRunScheduledTask());
}

TEST_F(ScheduledRuns, AChatThatCannotBeSavedIsWithdrawnAndTheRunFails) {
    const auto scheduled = task();
    make(scheduled);
    // Set after make and before the run, so the first save counted by the host is the one that
    // fails.
    host.failingSaves = 1;
    runToEnd(scheduled);
    EXPECT_EQ(lastRun().state, TessalScheduledTaskRunState::failed);
    EXPECT_EQ(lastRun().output.detail, "Conversation history could not be saved. This task was not started.");
    // The chat must be gone from the list again, and the empty sidebar record shows that it was
    // not registered ahead of the failed save.
    EXPECT_TRUE(host.chats.empty());
    EXPECT_TRUE(host.registered.empty());
    EXPECT_FALSE(runs->isRunningScheduledTask());
}

TEST_F(ScheduledRuns, NoTaskStartsWhileOtherWorkRunsOrTheApplicationQuits) {
    auto& model = make(task());
    // Without this starting point the blocked checks below could pass for some unrelated reason.
    ASSERT_TRUE(model.canRunScheduledTask());
    const std::pair<const char*, std::function<void(bool)>> blockers[] = {
        {"computer work", [this](bool on) { computerWork.setComputerWorkActive(on); }},
        {"planning controls", [this](bool on) { computerWork.setPlanningControls(on); }},
    };
    // Each blocker is switched on and off again, so the check must recover by itself and no
    // blocker can hide the effect of the next.
    for (const auto& [name, block] : blockers) {
        SCOPED_TRACE(name);
        block(true);
        EXPECT_FALSE(model.canRunScheduledTask());
        block(false);
        EXPECT_TRUE(model.canRunScheduledTask());
    }
    // The quit, which never ends, last.
    host.quitState.beginQuit();
    EXPECT_FALSE(model.canRunScheduledTask());
}

TEST_F(ScheduledRuns, ANewTaskTakesTheComposerModeAndTheOpenProject) {
    auto& model = make(task());
    // The mode is changed after the runs object exists, so the context must be read from the
    // composer at the time of the call and not when the object was built.
    ASSERT_TRUE(composer.setMode(ComposerMode::plan));
    const auto context = model.newTaskContext();
    EXPECT_EQ(context.mode, TessalScheduledTaskMode::plan);
    // The fixture opens no project, so the context must carry no path.
    EXPECT_EQ(context.workspacePath, std::nullopt);
    EXPECT_EQ(context.model.effort, composer.effort());
}

}  // namespace
}  // namespace tessal::test
