/*
 * Checks that asking for approval of a command holds the calling task until someone answers or the
 * task is cancelled. A worker task makes the request through a handler; the handler stores the
 * one-shot reply under a mutex, and the test thread then answers it or cancels the worker. The
 * outcome comes back through a future, with a cancellation recorded as a flag. A reply tells by
 * its return value whether it was the one that settled the request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentApproval.h"

namespace tessal::test {
namespace {

// What one approve call on a worker task ended with.
struct ApprovalOutcome {
    // Stays empty after a cancellation, which keeps that case apart from a declined command
    // (false).
    std::optional<bool> answer;
    bool cancelled = false;
};

// A handler that keeps the request and its reply for the test to answer later, from
// the test's own thread.
class PendingApprovals {
public:
    DevelopmentRunParameters::ApproveCommand handler() {
        // The lambda captures this, so the object must outlive the worker that calls it. The tests
        // declare it before the Task, so it is destroyed after the Task.
        return [this](const CommandApproval& approval, OneShotReply<bool> reply) {
            std::lock_guard lock(mutex_);
            ++calls_;
            requested_ = approval;
            reply_.emplace(std::move(reply));
        };
    }
    // Polls for about 15 seconds at least (3000 tries, 5 ms apart) before giving up. The mutex is
    // released during the sleep, since the handler needs it to store the reply.
    bool waitForRequest() {
        for (int i = 0; i < 3000; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (reply_) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool answer(bool value) {
        std::lock_guard lock(mutex_);
        // Needs a stored reply, so waitForRequest must have returned true first; withdrawn has the
        // same precondition.
        return (*reply_)(value);
    }
    std::stop_token withdrawn() {
        std::lock_guard lock(mutex_);
        return reply_->withdrawn();
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    int calls_ = 0;
    std::optional<CommandApproval> requested_;
    std::optional<OneShotReply<bool>> reply_;
};

// Holding the promise in a shared_ptr keeps the lambda copyable and the promise alive until the
// worker sets it. The worker is assigned through the reference so that the caller can cancel it
// later.
std::future<ApprovalOutcome> approveOnTask(Task& task, const DevelopmentRunParameters::ApproveCommand& handler) {
    auto promise = std::make_shared<std::promise<ApprovalOutcome>>();
    auto future = promise->get_future();
    task = Task([promise, handler] {
        ApprovalOutcome outcome;
        try {
            outcome.answer = DevelopmentApproval::approve(
                CommandApproval("make test", "Review this command.", TessalDevelopmentApprovalAction::command),
                handler);
        } catch (const CancellationError&) {
            outcome.cancelled = true;
        }
        promise->set_value(outcome);
    });
    return future;
}

TEST(DevelopmentApproval, TheAnswerGivenLaterFromAnotherThreadIsTheResult) {
    for (bool answer : {true, false}) {
        PendingApprovals pending;
        Task worker;
        auto outcome = approveOnTask(worker, pending.handler());
        ASSERT_TRUE(pending.waitForRequest());
        std::thread answering([&] { EXPECT_TRUE(pending.answer(answer)); });
        answering.join();
        auto result = outcome.get();
        EXPECT_EQ(result.answer, answer);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(pending.calls(), 1);
        // A second answer is ignored.
        EXPECT_FALSE(pending.answer(!answer));
    }
}

TEST(DevelopmentApproval, CancellingWhilePendingEndsTheWaitAndALaterAnswerChangesNothing) {
    PendingApprovals pending;
    Task worker;
    auto outcome = approveOnTask(worker, pending.handler());
    ASSERT_TRUE(pending.waitForRequest());
    // Reading the token before the cancellation as well shows that the later stop request comes
    // from the cancellation.
    EXPECT_FALSE(pending.withdrawn().stop_requested());
    worker.cancel();
    auto result = outcome.get();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.answer);
    // The application learns that the request was withdrawn; its answer is ignored.
    EXPECT_TRUE(pending.withdrawn().stop_requested());
    EXPECT_FALSE(pending.answer(true));
}

TEST(DevelopmentApproval, AnAlreadyCancelledTaskNeverCallsTheHandler) {
    PendingApprovals pending;
    std::stop_source stopped;
    stopped.request_stop();
    bool cancelled = false;
    // The token is already stopped when the body starts, so approve has to throw before it reaches
    // the handler.
    task::withStopToken(stopped.get_token(), [&] {
        try {
            DevelopmentApproval::approve(
                CommandApproval("ls", "Review this command.", TessalDevelopmentApprovalAction::command),
                pending.handler());
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(pending.calls(), 0);
}

TEST(DevelopmentApproval, AnAnswerGivenBeforeTheHandlerReturnsAndAMissingHandler) {
    // A handler may answer at once, even twice: the first answer wins.
    auto immediate = [](const CommandApproval&, OneShotReply<bool> reply) {
        // The first reply settles the request while the handler is still running; after that both
        // another value and a failure are turned down.
        EXPECT_TRUE(reply(true));
        EXPECT_FALSE(reply(false));
        EXPECT_FALSE(reply.fail(std::make_exception_ptr(CancellationError())));
    };
    CommandApproval approval("ls", "Review this command.", TessalDevelopmentApprovalAction::command);
    EXPECT_TRUE(DevelopmentApproval::approve(approval, immediate));
    // Without a handler nobody can allow the command.
    EXPECT_FALSE(DevelopmentApproval::approve(approval, {}));
}

TEST(DevelopmentApproval, ACancellationAfterTheAnswerIsIgnored) {
    PendingApprovals pending;
    Task worker;
    auto outcome = approveOnTask(worker, pending.handler());
    ASSERT_TRUE(pending.waitForRequest());
    EXPECT_TRUE(pending.answer(true));
    // get returns after approve has finished on the worker, so the cancellation that follows comes
    // too late to touch the approval.
    auto result = outcome.get();
    worker.cancel();
    EXPECT_EQ(result.answer, true);
    EXPECT_FALSE(result.cancelled);
}

TEST(CommandApprovalRecord, ReviewSourceDefaultsToClassificationAndEveryRequestHasItsOwnIdentifier) {
    CommandApproval first("ls", "why", TessalDevelopmentApprovalAction::command);
    CommandApproval second("ls", "why", TessalDevelopmentApprovalAction::command);
    EXPECT_EQ(first.reviewSource, TessalCommandReviewSource::classification);
    EXPECT_NE(first.id, second.id);
    // The command is the model's text unchanged, control characters included.
    const std::string raw = "echo \x1b[31m\u202e\tdone\nrm";
    // The escape sequence, the right-to-left override, the tab and the newline must all come
    // through byte for byte.
    EXPECT_EQ(CommandApproval(raw, "why", TessalDevelopmentApprovalAction::command).command, raw);
}

}  // namespace
}  // namespace tessal::test
