#pragma once

// One answer that a blocked worker waits for and another thread gives later: the
// first result wins, later ones are ignored, and cancellation resolves it at once.
//
// The asking side calls `awaitReply`; the answering side gets a `OneShotReply`
// that keeps the gate alive, so answering after the worker has gone is harmless.
// For work on another thread use Task.h; for posting to the main thread, MainExecutor.h.

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "Platform/Error.h"

namespace tessal {

template <typename T>
class OneShotGate {
public:
    OneShotGate() = default;
    OneShotGate(const OneShotGate&) = delete;
    OneShotGate& operator=(const OneShotGate&) = delete;

    // Both return false when the gate already held a result.
    bool resolve(T value) { return settle(std::move(value), nullptr); }
    bool fail(std::exception_ptr error) { return settle(std::nullopt, std::move(error)); }

    bool isResolved() const {
        std::lock_guard lock(mutex_);
        return resolved_;
    }

    // Stops once the gate holds a result, so whoever shows the request can withdraw it.
    std::stop_token resolvedToken() const { return resolvedSource_.get_token(); }

    // Blocks until a result is there; `cancel` resolves the gate with CancellationError.
    // Returns the value or rethrows the stored error.
    T wait(std::stop_token cancel) {
        std::stop_callback onCancel(cancel, [this] { fail(std::make_exception_ptr(CancellationError())); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return resolved_; });
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    bool settle(std::optional<T> value, std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (resolved_) return false;
            resolved_ = true;
            value_ = std::move(value);
            error_ = std::move(error);
        }
        changed_.notify_all();
        resolvedSource_.request_stop();
        return true;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool resolved_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::stop_source resolvedSource_;
};

// The answering side of a gate: copyable, callable from any thread, at any time.
template <typename T>
class OneShotReply {
public:
    explicit OneShotReply(std::shared_ptr<OneShotGate<T>> gate) : gate_(std::move(gate)) {}

    bool operator()(T value) const { return gate_->resolve(std::move(value)); }
    bool fail(std::exception_ptr error) const { return gate_->fail(std::move(error)); }
    // Stops when the gate is resolved by anyone (an answer, a failure or the asker's cancellation).
    std::stop_token withdrawn() const { return gate_->resolvedToken(); }

private:
    std::shared_ptr<OneShotGate<T>> gate_;
};

// Asks through `ask`, which must return at once and answer later through the reply,
// and blocks until the answer. `ask` is never called when `cancel` was already
// requested; an exception it throws becomes the result.
template <typename T>
T awaitReply(std::stop_token cancel, const std::function<void(OneShotReply<T>)>& ask) {
    auto gate = std::make_shared<OneShotGate<T>>();
    if (cancel.stop_requested()) throw CancellationError();
    try {
        ask(OneShotReply<T>(gate));
    } catch (...) {
        gate->fail(std::current_exception());
    }
    return gate->wait(cancel);
}

}  // namespace tessal
