/*
 * Drives an AutomationModel over fakes and a host that writes down what it is told, then checks
 * the wording and order of those reports. A test arranges the chat's offer, the permission and the
 * goal first and calls open() last, because open() configures the model and drains the executor,
 * and by its return the goal has been taken up or left alone. Closing is then judged by the same
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Automation/AutomationFakes.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalAutomationHost.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// An automation model bound to a recorded chats' side, without the application: a goal
// the chat no longer offers is left alone, a goal waiting for the permission says so in
// its chat, and closing the centre ends it there as stopped.

namespace tessal::test {
namespace {

class RecordedChat : public TessalAutomationHost {
public:
    bool offers = true;
    std::vector<std::string> calls;
    void bindAutomationModel(AutomationModel&) override {}
    bool canStartAgentGoal(const Uuid&) const override { return offers; }
    void agentGoalStarted(const Uuid&) override { calls.push_back("started"); }
    // The flag becomes a prefix, so one list of strings shows both the order and the kind of each
    // report. The detail lines are dropped, so these tests hold nothing about them.
    void reportAgentProgress(const Uuid&, const std::string& state, const std::vector<std::string>&,
                             bool finished) override {
        calls.push_back((finished ? "finished: " : "progress: ") + state);
    }
    void finishComputerActivity(const Uuid&, ResponseActivity::State state) override {
        calls.push_back(state == ResponseActivity::State::stopped ? "stopped" : "ended");
    }
};

class AutomationChatSide : public ::testing::Test, public ModelsFixture {
protected:
    void open() {
        selection = std::make_unique<TessalModelSelectionModel>(selectionDependencies());
        selection->attach(executor, sleeper);
        downloads.attach(executor);
        AutomationModel::Ports ports;
        ports.executor = executor;
        ports.sleeper = automationSleeper;
        ports.clock = clock;
        ports.controller = desktop;
        // No thread is started here: the work goes straight to withStopToken, so draining the
        // executor is enough and nothing has to be waited for.
        ports.startWork = [](std::stop_token stop, std::function<void()> work) { task::withStopToken(stop, work); };
        model = std::make_unique<AutomationModel>(std::move(ports));
        // The planner, sampler and overlay ports stay unset, which suits these tests because both
        // goals end before any planning.
        model->configure(chat, {selection.get(), &downloads, &computerWork, foregroundRun, nullptr});
        executor->runUntilIdle();
    }
    PendingAgentGoal handOver() {
        PendingAgentGoal goal{Uuid::random(), "Press the button in Target", "balanced", Uuid::random(), Uuid::random()};
        computerWork.setPendingAgentGoal(goal);
        return goal;
    }

    // Declaration order matters: the sleeper and the desktop are built from the clock, and the
    // model stands last so that it is destroyed before the chat, downloads and tools it was
    // configured with.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::fromReferenceSeconds(1000));
    std::shared_ptr<SteppedSleeper> automationSleeper = std::make_shared<SteppedSleeper>(clock);
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>(clock);
    RecordedChat chat;
    SwitchableDownloads downloads;
    TessalAgentToolsModel computerWork;
    std::shared_ptr<TessalForegroundRun> foregroundRun = TessalForegroundRun::create(executor);
    std::unique_ptr<TessalModelSelectionModel> selection;
    std::unique_ptr<AutomationModel> model;
};

TEST_F(AutomationChatSide, AGoalTheChatNoLongerOffersIsLeftAlone) {
    chat.offers = false;
    handOver();
    open();
    EXPECT_FALSE(model->chatRequestID());
    EXPECT_TRUE(chat.calls.empty());
    model->close();
    EXPECT_TRUE(chat.calls.empty());
}

TEST_F(AutomationChatSide, AWaitingGoalSaysWhyInItsChatAndClosingStopsIt) {
    // The permission is taken away before open(), so the goal is held back instead of starting.
    desktop->granted.accessibilityGranted = false;
    const auto goal = handOver();
    open();
    EXPECT_EQ(model->chatRequestID(), std::optional<Uuid>(goal.id));
    ASSERT_EQ(chat.calls.size(), 1u);
    // Finding the text at position 0 is a prefix check; whatever follows it is left open and
    // reused as it stands in the full list below.
    EXPECT_EQ(chat.calls[0].rfind("progress: Waiting for computer control permission.", 0), 0u) << chat.calls[0];
    model->close();
    // The second close must add nothing, since the comparison below allows exactly three calls.
    model->close();
    EXPECT_EQ(chat.calls, (std::vector<std::string>{
                              chat.calls[0], "stopped",
                              "finished: Computer work was not started. The control panel closed before the goal "
                              "began."}));
    EXPECT_FALSE(model->chatRequestID());
}

}  // namespace
}  // namespace tessal::test
