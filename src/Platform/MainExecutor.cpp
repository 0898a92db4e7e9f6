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

namespace {

void runDetached(const std::stop_token& token, const std::function<void()>& work) {
    try {
        task::withStopToken(token, work);
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
        log::error("task", error.what());
    } catch (...) {
        log::error("task", "unknown error");
    }
}

// The parked threads of startPromptWork. Never destroyed: a parked thread may outlive
// every owner, up to the process's end.
struct PromptWorkers {
    static constexpr std::size_t kParked = 2;
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::pair<std::stop_token, std::function<void()>>> queue;
    std::size_t idle = 0;
    // Started, and not yet waiting for the first time.
    std::size_t starting = 0;
};

PromptWorkers& promptWorkers() {
    static auto* workers = new PromptWorkers;
    return *workers;
}

void runPromptWorker(PromptWorkers& workers) {
    std::unique_lock lock(workers.mutex);
    --workers.starting;
    for (;;) {
        ++workers.idle;
        workers.posted.wait(lock, [&] { return !workers.queue.empty(); });
        --workers.idle;
        auto [token, work] = std::move(workers.queue.front());
        workers.queue.pop_front();
        lock.unlock();
        runDetached(token, work);
        // Released before the lock is taken again: what the work holds may start work of
        // its own as it goes.
        work = nullptr;
        lock.lock();
        if (workers.idle >= PromptWorkers::kParked) return;
    }
}

// Called with the lock held: a thread for each queued work that no waiting thread takes.
void startPromptWorkers(PromptWorkers& workers, std::size_t wanted) {
    while (workers.idle + workers.starting < wanted) {
        ++workers.starting;
        std::thread([&workers] { runPromptWorker(workers); }).detach();
    }
}

}  // namespace

void startDetachedWork(std::stop_token token, std::function<void()> work) {
    std::thread([token = std::move(token), work = std::move(work)] { runDetached(token, work); }).detach();
}

void startPromptWork(std::stop_token token, std::function<void()> work) {
    auto& workers = promptWorkers();
    {
        std::lock_guard lock(workers.mutex);
        workers.queue.emplace_back(std::move(token), std::move(work));
        startPromptWorkers(workers, workers.queue.size());
    }
    workers.posted.notify_one();
    // The scheduler may queue the woken thread behind its waker on the waker's processor,
    // where a busy main thread would keep it waiting until its time slice ends: the
    // processor is handed over at once if so, and the caller goes on as soon as the work
    // sleeps on its first wait, or on another processor.
    std::this_thread::yield();
}

void preparePromptWork() {
    auto& workers = promptWorkers();
    std::lock_guard lock(workers.mutex);
    startPromptWorkers(workers, workers.queue.size() + 1);
}

}  // namespace tessal
