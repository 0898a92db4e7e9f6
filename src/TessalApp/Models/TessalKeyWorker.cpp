/*
 * Runs queued jobs one after another on a detached thread. Thread and owner share the state, so
 * the thread can finish its job after the owner is gone.
 */
#include "TessalApp/Models/TessalKeyWorker.h"

#include <thread>

namespace tessal {

TessalKeyWorker::TessalKeyWorker() : state_(std::make_shared<State>()) {
    std::thread([state = state_] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(state->mutex);
                state->queued.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
                // Tested before the queue, so stopping wins over waiting jobs.
                if (state->stopping) return;
                job = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            // Run outside the lock, so `enqueue` never waits for a slow job.
            job();
        }
    }).detach();
}

TessalKeyWorker::~TessalKeyWorker() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        state_->jobs.clear();
    }
    state_->queued.notify_all();
}

void TessalKeyWorker::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->jobs.push_back(std::move(job));
    }
    state_->queued.notify_one();
}

}  // namespace tessal
