/*
 * Exercises streaming, stopping and steering with a main executor that has a real thread, so
 * worker, main thread and test thread run at the same time. Calls on the run go through onMain,
 * which blocks the test thread until they are done. Promises and gates carry results back from the
 * workers, and a test waits for them before its locals go away. State without a lock or an atomic,
 * such as the list of received pieces, is touched on the main thread alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalConversation/Runs/RunTestSupport.h"

namespace tessal {
namespace {

using test::Gate;
using test::onMain;

// The same rows with a main thread of its own, as the application has.
class ForegroundRunOnThread : public testing::Test {
protected:
    // Shuts down on the main thread but waits on the test thread, which leaves the main thread
    // free to answer workers that still need it.
    void TearDown() override {
        const auto handles = onMain(*executor, [this] { return run->shutdown(); });
        for (const auto& handle : handles) {
            while (!handle.isDone()) std::this_thread::yield();
        }
        // The fixture gives up its reference on the main thread too, where the run is used, and
        // only after the workers have ended.
        onMain(*executor, [this] { run.reset(); });
    }

    std::shared_ptr<ThreadExecutor> executor = std::make_shared<ThreadExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
};

// The producer writes "0 ", "1 " and so on up to "1999 ", which makes 2000 pieces. Joined in order
// of arrival they must equal the returned text, so a lost, doubled or swapped piece shows.
TEST_F(ForegroundRunOnThread, EveryPieceArrivesInOrderBeforeTheText) {
    const auto identity = test::newIdentity();
    std::vector<std::string> received;  // main thread only
    std::promise<std::pair<std::string, std::size_t>> finished;
    TessalForegroundRun* live = run.get();
    onMain(*executor, [&] {
        run->begin(identity, std::nullopt);
        run->start(identity, TessalForegroundRunRoute::backgroundCapable(), [&, live] {
            const std::string text = live->streamResponse(
                identity, [&](std::string_view piece) { received.emplace_back(piece); },
                [](const TessalTokenWriter& writer) {
                    std::string all;
                    for (int index = 0; index < 2000; ++index) {
                        const std::string piece = std::to_string(index) + " ";
                        writer.write(piece);
                        all += piece;
                    }
                    return all;
                });
            // Read on the main thread: nothing may land after the final text.
            finished.set_value({text, onMain(*executor, [&] { return received.size(); })});
        });
    });
    // Blocks the test thread until the worker has its text and count, which also keeps the locals
    // it refers to alive.
    const auto [text, count] = finished.get_future().get();
    // Counted right after the reply returned, so a piece still on its way at that moment would
    // make this less than 2000.
    EXPECT_EQ(count, 2000u);
    std::string joined;
    onMain(*executor, [&] {
        for (const auto& piece : received) joined += piece;
    });
    EXPECT_EQ(joined, text);
}

// The main thread starts the work and then refuses to do anything else until the request is out.
// If the worker needed an answer from it first, the wait would run into its 20 seconds.
TEST_F(ForegroundRunOnThread, TheRequestLeavesWhileTheMainThreadIsStillBusyWithTheSend) {
    const auto identity = test::newIdentity();
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false;
    bool reachedWhileBusy = false;
    // The worker goes on after its request; the test ends only once it is done with what
    // lives here.
    std::promise<void> workerDone;
    TessalForegroundRun* live = run.get();
    onMain(*executor, [&] {
        run->begin(identity, std::nullopt);
        run->start(identity, TessalForegroundRunRoute::backgroundCapable(), [&, live, identity] {
            try {
                live->streamResponse(
                    identity, [](std::string_view) {},
                    [&](const TessalTokenWriter&) {
                        {
                            // The flag changes under the mutex, so the waiting side can't miss it
                            // between testing the condition and going to sleep.
                            std::lock_guard lock(mutex);
                            requested = true;
                        }
                        changed.notify_all();
                        return std::string("done");
                    });
            } catch (const CancellationError&) {
            }
            // Placed after the catch so that it is reached whether the reply returns or is
            // cancelled.
            workerDone.set_value();
        });
        // The main thread stays in this slice, as it does while the views build the new
        // rows; a worker that asked it anything on the way would wait until it ends.
        std::unique_lock lock(mutex);
        // Waiting releases the mutex but not the main thread, so nothing posted to the executor
        // runs meanwhile. The condition also covers a request made before the wait began.
        reachedWhileBusy = changed.wait_for(lock, std::chrono::seconds(20), [&] { return requested; });
    });
    EXPECT_TRUE(reachedWhileBusy);
    // The main thread is free again, so the worker can finish; until then it may still use the
    // mutex and the condition variable.
    EXPECT_EQ(workerDone.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Nobody calls stop here. The response is completed in the same main-thread slice that starts it,
// and the request already under way has to be cancelled for that reason alone.
TEST_F(ForegroundRunOnThread, AResponseNoLongerOwnedHasItsRequestCancelled) {
    const auto identity = test::newIdentity();
    std::promise<bool> cancelled;
    TessalForegroundRun* live = run.get();
    onMain(*executor, [&] {
        run->begin(identity, std::nullopt);
        run->start(identity, TessalForegroundRunRoute::backgroundCapable(), [&, live, identity] {
            try {
                live->streamResponse(
                    identity, [](std::string_view) {},
                    [&](const TessalTokenWriter&) {
                        // The request runs until its work is cancelled.
                        Gate never;
                        std::stop_callback wake(task::currentStopToken(), [&never] { never.open(); });
                        never.wait();
                        // Reached only after the cancellation, and the text must be thrown away:
                        // streamResponse has to throw, not return "done".
                        return std::string("done");
                    });
                cancelled.set_value(false);
            } catch (const CancellationError&) {
                cancelled.set_value(true);
            }
        });
        // Ended without a stop before the worker's question is answered: the response is
        // not this run's any more.
        run->complete(identity.generationID);
    });
    auto outcome = cancelled.get_future();
    // Asserted because get would block for good if the worker never reported.
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(outcome.get());
}

// The producer writes 100 pieces, waits for the stop, then writes 100 more. None of the second
// hundred may arrive, and the reply must end in CancellationError although the producer returned
// normally.
TEST_F(ForegroundRunOnThread, AStopMidStreamEndsDeliveryAndFailsTheReply) {
    const auto identity = test::newIdentity();
    std::atomic<std::size_t> received{0};
    Gate halfway, stopped;
    std::promise<bool> cancelled;
    TessalForegroundRun* live = run.get();
    onMain(*executor, [&] {
        run->begin(identity, std::nullopt);
        run->start(identity, TessalForegroundRunRoute::backgroundCapable(), [&, live] {
            try {
                live->streamResponse(
                    identity, [&](std::string_view) { ++received; },
                    [&](const TessalTokenWriter& writer) {
                        for (int index = 0; index < 100; ++index) writer.write("x");
                        halfway.open();
                        stopped.wait();
                        for (int index = 0; index < 100; ++index) writer.write("y");
                        return std::string("done");
                    });
                cancelled.set_value(false);
            } catch (const CancellationError&) {
                cancelled.set_value(true);
            }
        });
    });
    halfway.wait();
    onMain(*executor, [&] { return run->stop(nullptr, nullptr); });
    // Stop ran on the main thread, where pieces are delivered, so no delivery is half done when
    // this is read.
    const std::size_t atStop = received;
    stopped.open();
    EXPECT_TRUE(cancelled.get_future().get());
    // An empty task on the main thread: a late piece posted before it would have been counted by
    // the time it returns.
    onMain(*executor, [] {});
    EXPECT_EQ(received.load(), atStop);
    // Pieces are delivered apart from the writing, so fewer than 100 may have arrived by the stop;
    // the rest are dropped.
    EXPECT_LE(atStop, 100u);
}

TEST_F(ForegroundRunOnThread, SteeringOperationsRunOneAfterAnother) {
    const auto identity = test::newIdentity();
    test::Record order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::promise<void> last;
    onMain(*executor, [&] {
        run->begin(identity, std::nullopt);
        run->start(
            identity,
            TessalForegroundRunRoute::steerableDevelopment(test::newSteering(std::make_shared<test::CountingInbox>())),
            [] {
                // Keeps the generation running until TearDown shuts it down, since steering is
                // skipped once its generation is complete.
                Gate never;
                std::stop_callback wake(task::currentStopToken(), [&never] { never.open(); });
                never.wait();
            });
        for (int index = 0; index < 20; ++index) {
            run->enqueueSteering(identity.generationID, [&, index] {
                // An operation that starts while another is still inside raises the count to 2 and
                // sets the flag.
                if (++running > 1) overlapped = true;
                order.add(std::to_string(index));
                --running;
                // The last thing any operation does with the locals, provided they run in order; a
                // wrong order fails the comparison below.
                if (index == 19) last.set_value();
            });
        }
    });
    last.get_future().get();
    EXPECT_FALSE(overlapped);
    std::vector<std::string> expected;
    for (int index = 0; index < 20; ++index) expected.push_back(std::to_string(index));
    EXPECT_EQ(order.entries(), expected);
}

}  // namespace
}  // namespace tessal
