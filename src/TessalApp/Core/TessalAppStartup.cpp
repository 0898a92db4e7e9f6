#include "TessalApp/Core/TessalAppStartup.h"

#include <utility>

namespace tessal {

struct TessalAppStartup::Attempt {
    TessalRunHandle handle;
    bool finished = false;
    std::function<void()> starterDone;
    // Cancels the attempt when the caller that started it is cancelled; dropped when
    // the attempt ends.
    std::unique_ptr<std::stop_callback<std::function<void()>>> callerLink;
    std::vector<std::function<void()>> waiters;

    // Tells the starter and then every joined caller, once.
    void end() {
        finished = true;
        handle.markDone();
        callerLink.reset();
        if (starterDone) starterDone();
        for (auto& waiter : std::exchange(waiters, {})) waiter();
    }
};

std::shared_ptr<TessalAppStartup> TessalAppStartup::create(std::shared_ptr<MainExecutor> executor) {
    return std::shared_ptr<TessalAppStartup>(new TessalAppStartup(std::move(executor)));
}

TessalAppStartup::TessalAppStartup(std::shared_ptr<MainExecutor> executor) : executor_(std::move(executor)) {}

std::optional<TessalRunHandle> TessalAppStartup::attempt() const {
    if (!attempt_) return std::nullopt;
    return attempt_->handle;
}

void TessalAppStartup::run(Body body, std::stop_token caller, std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (completed_ || stopped_ || caller.stop_requested()) {
        done();
        return;
    }
    if (attempt_) {
        // The wait is not cut short by the caller's cancellation; the caller looks
        // again when the attempt ends.
        attempt_->waiters.push_back([weak = weak_from_this(), body = std::move(body), caller, done]() mutable {
            if (auto self = weak.lock())
                self->run(std::move(body), caller, std::move(done));
            else
                done();
        });
        return;
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->starterDone = std::move(done);
    attempt_ = attempt;
    attempt->callerLink = std::make_unique<std::stop_callback<std::function<void()>>>(
        caller, std::function<void()>([handle = attempt->handle] { handle.cancel(); }));
    // The attempt is a task of its own on the main thread; it refers to the
    // coordinator weakly.
    executor_->post([weak = weak_from_this(), attempt, body = std::move(body)] {
        auto finished = [weak, attempt](bool succeeded) {
            if (auto self = weak.lock()) {
                self->finish(attempt, succeeded);
            } else if (!attempt->finished) {
                attempt->end();
            }
        };
        if (attempt->handle.isCancelled()) {
            finished(false);
            return;
        }
        body(attempt->handle.token(), finished);
    });
}

void TessalAppStartup::finish(const std::shared_ptr<Attempt>& attempt, bool succeeded) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (attempt->finished) return;
    if (succeeded) completed_ = true;
    if (attempt_ == attempt) attempt_.reset();
    attempt->end();
}

void TessalAppStartup::stop() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    stopped_ = true;
    if (attempt_) attempt_->handle.cancel();
}

}  // namespace tessal
