/*
 * Gathers events under a mutex and posts one drain for all that arrive before it runs. Once drain_
 * returns false, pending and later events are discarded.
 */
#include "TessalApp/Sending/TessalTrackedRunEventQueue.h"

namespace tessal {

void TessalTrackedRunEventQueue::push(TessalTrackedRunEvent event) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        pending_.push_back(std::move(event));
        if (drainPosted_) return;
        drainPosted_ = true;
    }
    // Posted after the lock is released; the captured shared_ptr keeps the queue alive until the
    // drain runs.
    executor_->post([self = shared_from_this()] { self->drainOnMain(); });
}

void TessalTrackedRunEventQueue::drainOnMain() {
    std::vector<TessalTrackedRunEvent> batch;
    {
        std::lock_guard lock(mutex_);
        drainPosted_ = false;
        if (stopped_) return;
        batch.swap(pending_);
    }
    if (batch.empty() || drain_(std::move(batch))) return;
    std::lock_guard lock(mutex_);
    stopped_ = true;
    pending_.clear();
}

}  // namespace tessal
