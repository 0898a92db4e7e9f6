/*
 * Exercises the blocking call that shows questions to the user and waits for the answer. The gate
 * hands a handler the request, a stop token and a one-shot reply, then returns the validated
 * answer or throws. A reply may come from another thread or from inside the handler, and
 * cancelling ends the wait. Because the call blocks, the tests start the answering or the asking
 * side on a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Error.h"
#include "TessalCore/Agent/TessalUserInputGate.h"

namespace tessal {
namespace {

TessalUserInputRequest oneQuestion() {
    return TessalUserInputRequest(Uuid::random(), {TessalUserInputQuestion("scope", "Only the parser?")});
}

TessalUserInputResponse answering(const TessalUserInputRequest& request, std::string value = "Yes") {
    // Carries the request's own id, without which the answer would not match. Equal arguments give
    // equal responses, so a test can build the expected value a second time.
    return TessalUserInputResponse(request.id, {{"scope", std::move(value)}});
}

// What the application's side received, handed over between threads.
struct ShownQuestion {
    std::mutex mutex;
    std::condition_variable changed;
    // Empty until the handler has run; the waiting thread uses this as its condition.
    std::optional<OneShotReply<TessalUserInputResponse>> reply;
    std::stop_token withdrawn;

    TessalUserInputHandler handler() {
        // The handler captures `this`, so the struct must outlive the call it is passed to.
        return
            [this](const TessalUserInputRequest&, std::stop_token token, OneShotReply<TessalUserInputResponse> given) {
                std::lock_guard lock(mutex);
                reply.emplace(given);
                withdrawn = token;
                changed.notify_all();
            };
    }

    OneShotReply<TessalUserInputResponse> waitUntilShown() {
        std::unique_lock lock(mutex);
        // The predicate also covers a handler that ran before the wait began, when the
        // notification has already gone by.
        changed.wait(lock, [this] { return reply.has_value(); });
        return *reply;
    }
};

TEST(UserInputGate, AnAnswerFromAnotherThreadIsValidatedAndReturned) {
    const auto request = oneQuestion();
    ShownQuestion shown;
    // Must be started first, since `askUser` does not return until this thread has replied.
    std::thread user([&] { shown.waitUntilShown()(answering(request)); });
    EXPECT_EQ(TessalUserInputGate::askUser(request, shown.handler(), {}), answering(request));
    user.join();
    // The token is stopped after a successful answer too, so the application can use it as its one
    // signal to take the questions down.
    EXPECT_TRUE(shown.withdrawn.stop_requested());
}

TEST(UserInputGate, AnAnswerGivenBeforeTheHandlerReturnsIsUsed) {
    const auto request = oneQuestion();
    const TessalUserInputHandler answerAtOnce = [&](const TessalUserInputRequest& shown, std::stop_token,
                                                    OneShotReply<TessalUserInputResponse> reply) {
        EXPECT_EQ(shown, request);
        // The reply arrives while the handler is still running. A gate that began listening only
        // afterwards would wait forever.
        reply(answering(request));
    };
    EXPECT_EQ(TessalUserInputGate::askUser(request, answerAtOnce, {}), answering(request));
}

// An error can be thrown by the handler or passed to `fail` later; both leave `askUser` with their
// own type.
TEST(UserInputGate, HandlerErrorsBecomeTheResult) {
    const auto request = oneQuestion();
    const TessalUserInputHandler throws = [](const TessalUserInputRequest&, std::stop_token,
                                             OneShotReply<TessalUserInputResponse>) {
        throw std::runtime_error("The window could not be shown.");
    };
    EXPECT_THROW(TessalUserInputGate::askUser(request, throws, {}), std::runtime_error);

    ShownQuestion shown;
    std::thread user([&] { shown.waitUntilShown().fail(std::make_exception_ptr(CancellationError())); });
    EXPECT_THROW(TessalUserInputGate::askUser(request, shown.handler(), {}), CancellationError);
    user.join();
}

TEST(UserInputGate, CancelledBeforeAskingNeverShowsTheQuestions) {
    std::stop_source cancel;
    cancel.request_stop();
    bool shown = false;
    const TessalUserInputHandler handler = [&](const TessalUserInputRequest&, std::stop_token,
                                               OneShotReply<TessalUserInputResponse>) { shown = true; };
    EXPECT_THROW(TessalUserInputGate::askUser(oneQuestion(), handler, cancel.get_token()), CancellationError);
    // A stop requested beforehand is noticed before the handler is called, so no question flashes
    // up.
    EXPECT_FALSE(shown);
}

TEST(UserInputGate, CancellingWhileShownWithdrawsAndDropsTheLateAnswer) {
    const auto request = oneQuestion();
    ShownQuestion shown;
    std::stop_source cancel;
    std::atomic<bool> cancelled = false;
    std::thread run([&] {
        try {
            TessalUserInputGate::askUser(request, shown.handler(), cancel.get_token());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Waiting here makes sure the stop arrives while the question is shown; an earlier one would
    // take the path of the previous test.
    auto reply = shown.waitUntilShown();
    EXPECT_FALSE(reply.withdrawn().stop_requested());
    cancel.request_stop();
    run.join();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(shown.withdrawn.stop_requested());
    // Not even validated: this answer would not match.
    EXPECT_FALSE(reply(TessalUserInputResponse(Uuid::random(), {})));
}

TEST(UserInputGate, AMismatchedAnswerIsRefused) {
    const auto request = oneQuestion();
    const TessalUserInputHandler wrong = [&](const TessalUserInputRequest&, std::stop_token,
                                             OneShotReply<TessalUserInputResponse> reply) {
        // The request id is right and only the question id is unknown, so matching the request
        // alone is not enough.
        reply(TessalUserInputResponse(request.id, {{"other", "Yes"}}));
    };
    try {
        TessalUserInputGate::askUser(request, wrong, {});
        // Without this line the test would pass if nothing were thrown.
        ADD_FAILURE() << "a mismatched answer was accepted";
    } catch (const DevelopmentAgentError& error) {
        EXPECT_EQ(error.reason(), "The answer does not match the pending questions.");
    }
}

}  // namespace
}  // namespace tessal
