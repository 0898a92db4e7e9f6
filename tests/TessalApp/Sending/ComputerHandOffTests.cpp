#include <gtest/gtest.h>

#include <mutex>

#include "Platform/StoragePaths.h"
#include "TessalApp/Core/TessalAppNavigationState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

// A chat request for work on the desktop goes to the automation centre: the reply reads
// "Starting computer controls", the goal waits for the centre and the centre is shown;
// nothing is asked of the model. Other requests, a Plan request, one sent with routing
// off, one about an automation snapshot and one invoking a skill stay chat replies.

namespace tessal::test {
namespace {

class ComputerHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        StoragePaths::overrideStorageRoot(folder / "storage");
        engine.answer("GET", "/api/tags", 200,
                      R"({"models":[{"name":"qwen3","size":5,"capabilities":["completion"]}]})");
        engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion"]})");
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
    void TearDown() override {
        for (const auto& handle : model->foregroundRun()->shutdown())
            executor->runUntil([&handle] { return handle.isDone(); });
        executor->runUntilIdle();
        model.reset();
        engine.stop();
        StoragePaths::overrideStorageRoot({});
    }

    const ChatMessage& send(const std::string& prompt, ComposerMode mode = ComposerMode::chat) {
        model->composer()->setMode(mode);
        model->composer()->setDraft(prompt);
        EXPECT_TRUE(model->canSend());
        model->send();
        executor->runUntil([this] { return !model->isGenerating(); });
        executor->runUntilIdle();
        return model->conversations().front().messages.back();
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
    int chats = 0;
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(ComputerHandOff, AChatRequestToWorkOnTheDesktopGoesToTheCentre) {
    EXPECT_TRUE(model->computerWork()->automaticRequestRouting()) << "on from the start";
    const auto& reply = send("Press the button in Target");
    const auto& goal = model->computerWork()->pendingAgentGoal();
    ASSERT_TRUE(goal.has_value());
    EXPECT_EQ(goal->goal, "Press the button in Target");
    EXPECT_EQ(goal->messageID, reply.id);
    EXPECT_TRUE(model->computerWork()->isComputerWorkActive());
    EXPECT_TRUE(model->appNavigation()->showAutomation());
    EXPECT_EQ(model->statusMessage(), std::optional<std::string>("Starting computer controls"));
    ASSERT_TRUE(reply.activity.has_value());
    EXPECT_EQ(reply.activity->entries().back().title(), "Starting computer controls");
    EXPECT_EQ(chatRequests(), 0) << "nothing is asked of the model";
}

TEST_F(ComputerHandOff, OtherRequestsStayChatReplies) {
    AutomationSnapshot snapshot;
    snapshot.applicationName = "Target";
    snapshot.text = "[1] push button Press me";
    struct Row {
        const char* name;
        const char* prompt;
        ComposerMode mode;
        std::function<void(TracedAppModel&)> before;
    };
    const std::vector<Row> rows = {
        {"a question", "What does the button in Target do?", ComposerMode::chat, {}},
        {"a Plan request", "Press the button in Target", ComposerMode::plan, {}},
        {"routing off", "Press the button in Target", ComposerMode::chat,
         [](TracedAppModel& app) { app.computerWork()->setAutomaticRequestRouting(false); }},
        {"a skill command", "Press the button in Target with $tidy", ComposerMode::chat, {}},
        {"about a snapshot", "", ComposerMode::chat,
         [snapshot](TracedAppModel& app) { app.discussSnapshot(snapshot); }},
    };
    int expected = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->computerWork()->setAutomaticRequestRouting(true);
        model->newConversation();
        std::string prompt = row.prompt;
        if (row.before) row.before(*model);
        if (prompt.empty()) prompt = model->composer()->draft();
        const auto& reply = send(prompt, row.mode);
        EXPECT_EQ(reply.content, "A chat reply.");
        EXPECT_EQ(chatRequests(), ++expected);
        EXPECT_FALSE(model->computerWork()->pendingAgentGoal().has_value());
        EXPECT_FALSE(model->appNavigation()->showAutomation());
    }
}

}  // namespace
}  // namespace tessal::test
