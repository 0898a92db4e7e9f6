/*
 * Exercises a blocking question and answer: awaitReply hands a reply object to a closure, then
 * waits until that reply is resolved or the stop token fires. The tests resolve it from the
 * closure, from another thread, by cancellation and twice over, and expect the first outcome to
 * stand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Platform/OneShotGate.h"

namespace tessal {
namespace {

TEST(OneShotGate, AnswerFromAnotherThreadWakesTheAsker) {
    // Declared outside the closure so that it is joined at the end of the test. A jthread local to
    // the closure would be joined on leaving it, before the wait could begin.
    std::jthread answerer;
    std::stop_source cancel;
    const int answer = awaitReply<int>(
        cancel.get_token(), [&](OneShotReply<int> reply) { answerer = std::jthread([reply] { reply(42); }); });
    EXPECT_EQ(answer, 42);
}

TEST(OneShotGate, AnErrorThrownByTheAskerBecomesTheResult) {
    std::stop_source cancel;
    EXPECT_THROW(awaitReply<int>(cancel.get_token(), [](OneShotReply<int>) { throw std::runtime_error("no window"); }),
                 std::runtime_error);
}

TEST(OneShotGate, AnErrorGivenLaterBecomesTheResult) {
    std::jthread answerer;
    std::stop_source cancel;
    EXPECT_THROW(awaitReply<int>(cancel.get_token(),
                                 [&](OneShotReply<int> reply) {
                                     // The reply is captured by value because the closure's
                                     // parameter is gone once the closure returns, which may be
                                     // before this thread runs.
                                     answerer = std::jthread([reply] {
                                         reply.fail(std::make_exception_ptr(std::runtime_error("closed")));
                                     });
                                 }),
                 std::runtime_error);
}

TEST(OneShotGate, AlreadyCancelledNeverAsks) {
    std::stop_source cancel;
    cancel.request_stop();
    bool asked = false;
    EXPECT_THROW(awaitReply<int>(cancel.get_token(), [&](OneShotReply<int>) { asked = true; }), CancellationError);
    EXPECT_FALSE(asked);
}

TEST(OneShotGate, CancellationWhilePendingWinsAndALateAnswerIsIgnored) {
    std::stop_source cancel;
    // Keeps a copy of the reply beyond awaitReply, so that an answer can be tried after the
    // cancellation.
    std::optional<OneShotReply<int>> kept;
    std::atomic<bool> withdrawnSeen = false;
    std::optional<std::stop_callback<std::function<void()>>> onWithdrawn;
    std::jthread canceller;
    EXPECT_THROW(awaitReply<int>(cancel.get_token(),
                                 [&](OneShotReply<int> reply) {
                                     kept = reply;
                                     // Registered before the cancelling thread starts. The
                                     // callback writes to withdrawnSeen, which is declared earlier
                                     // and therefore outlives it.
                                     onWithdrawn.emplace(reply.withdrawn(),
                                                         std::function<void()>([&] { withdrawnSeen = true; }));
                                     canceller = std::jthread([&cancel] { cancel.request_stop(); });
                                 }),
                 CancellationError);
    EXPECT_TRUE(withdrawnSeen);
    EXPECT_FALSE((*kept)(7));
}

TEST(OneShotGate, TheFirstOfTwoResolutionsWins) {
    auto gate = std::make_shared<OneShotGate<int>>();
    OneShotReply<int> reply(gate);
    EXPECT_TRUE(reply(1));
    EXPECT_FALSE(reply(2));
    EXPECT_FALSE(reply.fail(std::make_exception_ptr(std::runtime_error("late"))));
    // Withdrawal is signalled after an ordinary answer too, not just after cancellation.
    EXPECT_TRUE(reply.withdrawn().stop_requested());
    // Waiting after the fact returns the stored first answer, untouched by the later value and
    // error.
    EXPECT_EQ(gate->wait(std::stop_token()), 1);
}

}  // namespace
}  // namespace tessal
