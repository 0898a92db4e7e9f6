/*
 * Checks that cancellation reaches running code through a Task's own token, through a token scoped
 * to the current thread and through one passed to a clock's sleep. The ManualClock tests let a
 * second thread sleep while the test moves the time by hand, so hours pass at no cost.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/Task.h"
#include "support/ReadsAfterExit.h"

using namespace tessal;
using namespace std::chrono_literals;

TEST(Task, CancellationWakesASleepingTask) {
    std::atomic<bool> cancelled{false};
    Task task([&] {
        try {
            task::sleepFor(1h);
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // This may land before the task has begun to sleep or during the sleep; sleepFor must throw in
    // both cases.
    task.cancel();
    task.join();
    EXPECT_TRUE(cancelled);
}

TEST(Task, CurrentTokenIsTheTasksOwn) {
    std::atomic<bool> sawStop{false};
    std::atomic<bool> started{false};
    Task task([&] {
        started = true;
        while (!task::isCancelled()) std::this_thread::yield();
        sawStop = true;
        // The exception leaves the task's body uncaught, and the test still goes on after the
        // join, so Task takes it as an ordinary end.
        task::checkCancellation();
    });
    while (!started) std::this_thread::yield();
    task.cancel();
    task.join();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(task::isCancelled());  // this thread is not a task
}

TEST(Task, WithStopTokenScopesTheToken) {
    std::stop_source source;
    source.request_stop();
    task::withStopToken(source.get_token(), [] { EXPECT_THROW(task::checkCancellation(), CancellationError); });
    EXPECT_NO_THROW(task::checkCancellation());
}

TEST(ManualClock, SleepersWakeOnlyWhenTimeIsAdvanced) {
    ManualClock clock(Date::fromReferenceSeconds(100));
    std::atomic<bool> woke{false};
    std::jthread sleeper([&](std::stop_token stop) { woke = clock.sleepFor(10s, stop); });
    while (clock.sleepers() == 0) std::this_thread::yield();
    // The sleeper is registered by now, so it is due at 110: this step gives 105, the next one
    // reaches it.
    clock.advance(5s);
    EXPECT_FALSE(woke);
    clock.advance(5s);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_DOUBLE_EQ(clock.now().referenceSeconds(), 110);
}

TEST(ManualClock, StopEndsASleepEarly) {
    ManualClock clock;
    bool result = true;
    std::jthread sleeper([&](std::stop_token stop) { result = clock.sleepFor(1h, stop); });
    while (clock.sleepers() == 0) std::this_thread::yield();
    sleeper.request_stop();
    sleeper.join();
    EXPECT_FALSE(result);
}

// A detached worker may still read the time while the process exits (a desktop action's
// settle, a back-off): the clock it shares is not destroyed by the exit.
TEST(ClockDeathTest, TheSystemClockOutlivesTheExit) {
    // This style runs the test binary afresh for the child instead of going on from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(test::exitAndReadAgain([] {
                    const auto clock = Clock::system();
                    return clock->now() > Date::fromReferenceSeconds(0) &&
                           clock->sleepFor(std::chrono::nanoseconds(0), {});
                }),
                ::testing::ExitedWithCode(0), "");
}
