#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>

#include "TessalApp/Support/AppTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

using std::chrono::milliseconds;

class AppShutdown : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        model = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper);
        trace->clear();
    }

    // Fires the sleeper's continuations until the shut-down has finished, calling
    // `eachPoll` before every settle poll.
    void runToEnd(const std::function<void(int poll)>& eachPoll = {}) {
        int poll = 0;
        while (!finished) {
            executor->runUntilIdle();
            // The history's last write ends it, reported from a worker.
            if (sleeper->pending.empty() && model->historySaves().writesInFlight() > 0) {
                executor->runUntil([this] { return finished; });
                break;
            }
            if (eachPoll && !sleeper->pending.empty() && sleeper->delays.back() == milliseconds(10)) eachPoll(poll++);
            ASSERT_TRUE(sleeper->fireNext()) << "the shut-down stalled";
        }
    }
    // A poll every 10 ms while a run is still going, then the turn of the event loop that
    // handles what the runs left queued, or the final pause when one never ended.
    std::vector<milliseconds> expectedWaits(int polls, bool settled) const {
        std::vector<milliseconds> waits(polls, milliseconds(10));
        waits.push_back(settled ? milliseconds(0) : milliseconds(1200));
        return waits;
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::unique_ptr<TracedAppModel> model;
    bool finished = false;
};

TEST_F(AppShutdown, StopsEveryServiceInOrderAndSavesTheHistoryLast) {
    model->shutdownAsync([this] { finished = true; });
    runToEnd();
    EXPECT_EQ(*trace,
              (std::vector<std::string>{"localAuthentication.stop", "connectionBalances.shutdown", "voice.end",
                                        "scheduledTasks.shutdown", "mcpConnections.shutdown", "modelSelection.stop",
                                        "modelDownloads.stop", "stopOwnedRuntime", "notifications.commitResponses"}));
    EXPECT_TRUE(std::filesystem::exists(folder / "conversations.json"));
    EXPECT_TRUE(model->isShuttingDown());
    EXPECT_TRUE(model->startup()->stopped());
}

// The wait lasts while a run is still going and no longer: none when all have ended, a
// poll every 10 ms for at most 2 s, and the final pause only for a run that never ended.
TEST_F(AppShutdown, WaitsForTheRunsWithinItsBounds) {
    struct Case {
        const char* name;
        int doneAfterPolls;  // -1: never
        int expectedPolls;
    };
    for (const Case c :
         {Case{"already done", 0, 0}, Case{"done after seven polls", 7, 7}, Case{"never done", -1, 200}}) {
        SCOPED_TRACE(c.name);
        trace->clear();
        finished = false;
        sleeper = std::make_shared<ManualSleeper>();
        model = std::make_unique<TracedAppModel>(folder.path(), trace, executor, sleeper);
        TessalRunHandle transfer;
        model->downloads()->transfer = transfer;
        if (c.doneAfterPolls == 0) transfer.markDone();
        model->shutdownAsync([this] { finished = true; });
        runToEnd([&](int poll) {
            if (poll + 1 == c.doneAfterPolls) transfer.markDone();
        });
        EXPECT_EQ(sleeper->delays, expectedWaits(c.expectedPolls, c.doneAfterPolls >= 0));
        EXPECT_EQ(model->shutdownTasksSettled(), c.doneAfterPolls >= 0);
        EXPECT_EQ(trace->back(), "notifications.commitResponses") << "the history is still saved last";
    }
}

TEST_F(AppShutdown, ASecondCallReturnsAtOnce) {
    int calls = 0;
    QSignalSpy started(model.get(), &AppModel::shutdownStarted);
    model->shutdownAsync([&] { ++calls, finished = true; });
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(model->isShuttingDown());
    model->shutdownAsync([&] { ++calls; });
    runToEnd();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(std::count(trace->begin(), trace->end(), "stopOwnedRuntime"), 1);
}

TEST_F(AppShutdown, NewConversationDoesNothingOnceQuitting) {
    const auto id = Uuid::random();
    model->setSelectedChatID(id);
    model->shutdownAsync([this] { finished = true; });
    model->conversations()->newConversation();
    EXPECT_EQ(model->selectedConversationID(), id);
}

}  // namespace
}  // namespace tessal::test
