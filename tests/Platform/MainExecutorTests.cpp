#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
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

// Both ways of starting work a thread of its own keep the same contract.
class StartWork : public testing::TestWithParam<void (*)(std::stop_token, std::function<void()>)> {};

TEST_P(StartWork, RunsWithTheGivenTokenAsTheCurrentOne) {
    std::stop_source stop;
    std::promise<bool> sawToken;
    GetParam()(stop.get_token(), [&] {
        stop.request_stop();
        sawToken.set_value(task::isCancelled());
    });
    EXPECT_TRUE(sawToken.get_future().get());
}

// A work that waits for a later one does not hold it up: each runs on a thread of its own.
TEST_P(StartWork, AWorkWaitingForALaterOneDoesNotHoldItUp) {
    std::promise<void> later;
    std::promise<void> first;
    GetParam()({}, [&] {
        later.get_future().wait();
        first.set_value();
    });
    GetParam()({}, [&] { later.set_value(); });
    EXPECT_EQ(first.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// An escaping error ends only its own work; what the work held is let go when it ends,
// not when the thread next runs something.
TEST_P(StartWork, AnEscapingErrorEndsOnlyItsWorkAndWhatItHeldIsLetGo) {
    for (int round = 0; round < 3; ++round) GetParam()({}, [] { throw std::runtime_error("a worker's failure"); });
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watched = held;
    std::promise<void> ran;
    GetParam()({}, [held = std::move(held), &ran] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!watched.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(watched.expired());
}

INSTANTIATE_TEST_SUITE_P(Threads, StartWork, testing::Values(&startDetachedWork, &startPromptWork),
                         [](const auto& info) { return info.index == 0 ? "Detached" : "Prompt"; });

// A parked thread is woken kept off its waker's processor; the work itself runs wherever
// the process may.
TEST(StartPromptWork, EveryWorkRunsOnEveryProcessorOfTheProcess) {
    cpu_set_t ours;
    ASSERT_EQ(::sched_getaffinity(0, sizeof ours, &ours), 0);
    preparePromptWork();
    for (int round = 0; round < 6; ++round) {
        std::promise<bool> same;
        startPromptWork({}, [&] {
            cpu_set_t theirs;
            same.set_value(::sched_getaffinity(0, sizeof theirs, &theirs) == 0 && CPU_EQUAL(&theirs, &ours));
        });
        EXPECT_TRUE(same.get_future().get()) << "round " << round;
        // The thread parks again before the next round, most of the time.
        std::this_thread::yield();
    }
}

// Many works at once all run, on parked threads and new ones alike, and a thread is parked
// ahead of the first.
TEST(StartPromptWork, ManyWorksAtOnceAllRun) {
    preparePromptWork();
    constexpr int kWorks = 12;
    std::atomic<int> waiting = 0;
    std::promise<void> allStarted;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> finished = 0;
    for (int index = 0; index < kWorks; ++index)
        startPromptWork({}, [&, released] {
            if (++waiting == kWorks) allStarted.set_value();
            released.wait();
            ++finished;
        });
    ASSERT_EQ(allStarted.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    release.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished < kWorks && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(finished, kWorks);
}

}  // namespace
}  // namespace tessal
