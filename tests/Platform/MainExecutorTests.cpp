#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"

namespace tessal {
namespace {

TEST(ManualExecutor, RunsPostsInOrderOnItsOwnThreadOnlyWhenTold) {
    ManualExecutor executor;
    std::vector<int> order;
    std::thread([&] {
        EXPECT_FALSE(executor.isCurrentThread());
        for (int index = 0; index < 3; ++index) executor.post([&order, index] { order.push_back(index); });
    }).join();
    executor.post([&] { executor.post([&] { order.push_back(3); }); });
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(executor.isCurrentThread());
    EXPECT_EQ(executor.runUntilIdle(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ThreadExecutor, RunsClosuresInOrderOnOneOtherThread) {
    ThreadExecutor executor;
    std::vector<int> order;
    std::promise<bool> onItsThread;
    for (int index = 0; index < 100; ++index) executor.post([&order, index] { order.push_back(index); });
    executor.post([&] { onItsThread.set_value(executor.isCurrentThread()); });
    EXPECT_TRUE(onItsThread.get_future().get());
    EXPECT_FALSE(executor.isCurrentThread());
    ASSERT_EQ(order.size(), 100u);
    for (int index = 0; index < 100; ++index) EXPECT_EQ(order[index], index);
}

TEST(CallOnMain, ReturnsTheResultOrFailsWhenCancelled) {
    auto executor = std::make_shared<ThreadExecutor>();
    EXPECT_EQ(callOnMain<int>(*executor, {}, [] { return 7; }), 7);

    ManualExecutor idle;  // never run: the caller's cancellation ends the wait
    std::stop_source stop;
    auto waiting =
        std::async(std::launch::async, [&] { return callOnMain<int>(idle, stop.get_token(), [] { return 1; }); });
    stop.request_stop();
    EXPECT_THROW(waiting.get(), CancellationError);
}

// The closure borrows the worker's stack; a stop it causes itself must not let the worker
// unwind that stack under it.
TEST(CallOnMain, AClosureThatCausesTheStopRunsToItsEndFirst) {
    ThreadExecutor executor;
    std::stop_source stop;
    std::atomic<bool> workerReturned = false;
    std::atomic<bool> returnedWhileRunning = false;
    auto worker = std::async(std::launch::async, [&] {
        int borrowed = 0;
        const int result = callOnMain<int>(executor, stop.get_token(), [&] {
            stop.request_stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            returnedWhileRunning = workerReturned.load();
            borrowed = 5;
            return borrowed;
        });
        workerReturned = true;
        return result;
    });
    EXPECT_EQ(worker.get(), 5);
    EXPECT_FALSE(returnedWhileRunning);
}

TEST(StartDetachedWork, RunsWithTheGivenTokenAsTheCurrentOne) {
    std::stop_source stop;
    std::promise<bool> sawToken;
    startDetachedWork(stop.get_token(), [&] {
        stop.request_stop();
        sawToken.set_value(task::isCancelled());
    });
    EXPECT_TRUE(sawToken.get_future().get());
}

}  // namespace
}  // namespace tessal
