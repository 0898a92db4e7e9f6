#include "Platform/MainExecutor.h"

#include <chrono>
#include <utility>

#include "Platform/Log.h"
#include "Platform/Task.h"

namespace tessal {

ManualExecutor::ManualExecutor() : owner_(std::this_thread::get_id()) {}

void ManualExecutor::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    posted_.notify_all();
}

bool ManualExecutor::isCurrentThread() const { return std::this_thread::get_id() == owner_; }

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        next();
        ++ran;
    }
}

void ManualExecutor::runUntil(const std::function<bool()>& done) {
    for (;;) {
        runUntilIdle();
        if (done()) return;
        // Workers may also change what `done` reads without posting, so look again now and then.
        std::unique_lock lock(mutex_);
        posted_.wait_for(lock, std::chrono::milliseconds(1), [this] { return !queue_.empty(); });
    }
}

namespace {

void runLoop(const std::shared_ptr<void>& keep, std::mutex& mutex, std::condition_variable& posted,
             std::deque<std::function<void()>>& queue, const bool& stopping) {
    (void)keep;
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex);
            posted.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            next = std::move(queue.front());
            queue.pop_front();
        }
        next();
    }
}

}  // namespace

ThreadExecutor::ThreadExecutor() : state_(std::make_shared<State>()) {
    thread_ =
        std::thread([state = state_] { runLoop(state, state->mutex, state->posted, state->queue, state->stopping); });
    threadId_ = thread_.get_id();
}

ThreadExecutor::~ThreadExecutor() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->queue);
    }
    state_->posted.notify_all();
    // The last owner may be a closure on the executor's own thread, which cannot join
    // itself; the thread then ends on its own once that closure returns.
    if (std::this_thread::get_id() == threadId_)
        thread_.detach();
    else
        thread_.join();
}

void ThreadExecutor::post(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping) return;
        state_->queue.push_back(std::move(work));
    }
    state_->posted.notify_all();
}

bool ThreadExecutor::isCurrentThread() const { return std::this_thread::get_id() == threadId_; }

void startDetachedWork(std::stop_token token, std::function<void()> work) {
    std::thread([token = std::move(token), work = std::move(work)] {
        try {
            task::withStopToken(token, work);
        } catch (const CancellationError&) {
        } catch (const std::exception& error) {
            log::error("task", error.what());
        }
    }).detach();
}

}  // namespace tessal
