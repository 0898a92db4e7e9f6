#pragma once

// A handle on one piece of work the foreground run started on a worker: it can be
// asked to stop, and tells when the work has ended, so that the shut-down can poll it
// without the main thread ever joining a thread.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace tessal {

class TessalRunHandle {
public:
    TessalRunHandle() : state_(std::make_shared<State>()) {}

    // Safe from any thread.
    bool isDone() const {
        std::lock_guard lock(state_->mutex);
        return state_->done;
    }
    void cancel() const { state_->stop.request_stop(); }
    bool isCancelled() const { return state_->stop.stop_requested(); }
    std::stop_token token() const { return state_->stop.get_token(); }

    // Called once by the work itself as its last step.
    void markDone() const {
        {
            std::lock_guard lock(state_->mutex);
            state_->done = true;
        }
        state_->ended.notify_all();
    }
    // For workers only: blocks until the work has ended or `cancel` is requested;
    // true when it has ended.
    bool waitUntilDone(std::stop_token cancel) const {
        std::unique_lock lock(state_->mutex);
        return state_->ended.wait(lock, cancel, [this] { return state_->done; });
    }

    bool operator==(const TessalRunHandle& other) const { return state_ == other.state_; }

private:
    struct State {
        std::stop_source stop;
        std::mutex mutex;
        std::condition_variable_any ended;
        bool done = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tessal
