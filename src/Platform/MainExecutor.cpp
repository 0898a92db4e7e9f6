#include "Platform/MainExecutor.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/FreedMemory.h"
#include "Platform/Immortal.h"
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

using PromptWork = std::pair<std::stop_token, std::function<void()>>;

// One thread of startPromptWork, parked until a work is handed to it.
struct PromptWorker {
    pid_t thread = 0;
    // The processors the thread may run on when it is not being woken.
    cpu_set_t processors{};
    std::condition_variable woken;
    std::optional<PromptWork> work;
};

// The parked threads of startPromptWork. Never destroyed: a parked thread may outlive
// every owner, up to the process's end.
struct PromptWorkers {
    static constexpr std::size_t kParked = 2;
    std::mutex mutex;
    std::vector<PromptWorker*> parked;
    // Works for threads still starting.
    std::deque<PromptWork> queue;
    std::size_t starting = 0;
};

PromptWorkers& promptWorkers() {
    static auto& workers = immortal<PromptWorkers>();
    return workers;
}

// The scheduler may queue a woken thread behind its waker, on the waker's processor, where
// a busy main thread keeps it waiting until its time slice ends, milliseconds later: the
// thread is woken with that processor taken out of its set, and puts it back itself.
void keepOffThisProcessor(const PromptWorker& worker) {
    const int current = ::sched_getcpu();
    if (current < 0 || current >= CPU_SETSIZE || !CPU_ISSET(current, &worker.processors) ||
        CPU_COUNT(&worker.processors) < 2)
        return;
    cpu_set_t others = worker.processors;
    CPU_CLR(current, &others);
    // Without it the thread is merely woken later.
    (void)::sched_setaffinity(worker.thread, sizeof others, &others);
}

void runPromptWorker(PromptWorkers& workers) {
    PromptWorker self;
    self.thread = static_cast<pid_t>(::syscall(SYS_gettid));
    if (::sched_getaffinity(0, sizeof self.processors, &self.processors) != 0) CPU_ZERO(&self.processors);
    std::unique_lock lock(workers.mutex);
    --workers.starting;
    for (;;) {
        PromptWork work;
        if (!workers.queue.empty()) {
            work = std::move(workers.queue.front());
            workers.queue.pop_front();
        } else {
            workers.parked.push_back(&self);
            self.woken.wait(lock, [&] { return self.work.has_value(); });
            work = std::move(*self.work);
            self.work.reset();
        }
        lock.unlock();
        if (CPU_COUNT(&self.processors) > 0) (void)::sched_setaffinity(0, sizeof self.processors, &self.processors);
        runDetached(work.first, work.second);
        // Released before the lock is taken again: what the work holds may start work of
        // its own as it goes.
        work = {};
        // What it freed last would otherwise stay resident at this thread's heap's top.
        freed_memory::returnThreadHeapTop();
        lock.lock();
        if (workers.parked.size() >= PromptWorkers::kParked) return;
    }
}

// Called with the lock held: a thread for each queued work that no starting thread takes.
void startPromptWorkers(PromptWorkers& workers, std::size_t wanted) {
    while (workers.starting < wanted) {
        ++workers.starting;
        std::thread([&workers] { runPromptWorker(workers); }).detach();
    }
}

}  // namespace

void startDetachedWork(std::stop_token token, std::function<void()> work) {
    std::thread([token = std::move(token), work = std::move(work)]() mutable {
        runDetached(token, work);
        // The heap this thread leaves behind goes to the next thread with its top resident,
        // the work's last frees, unless handed back here, once the work's captures are gone.
        work = nullptr;
        freed_memory::returnThreadHeapTop();
    }).detach();
}

void startPromptWork(std::stop_token token, std::function<void()> work) {
    auto& workers = promptWorkers();
    std::unique_lock lock(workers.mutex);
    if (workers.parked.empty()) {
        workers.queue.emplace_back(std::move(token), std::move(work));
        startPromptWorkers(workers, workers.queue.size());
        lock.unlock();
        // A new thread may be queued behind its starter as a woken one is: the processor
        // is handed over at once if so, and the caller goes on once the work first waits.
        std::this_thread::yield();
        return;
    }
    PromptWorker* worker = workers.parked.back();
    workers.parked.pop_back();
    worker->work.emplace(std::move(token), std::move(work));
    keepOffThisProcessor(*worker);
    lock.unlock();
    worker->woken.notify_one();
}

void preparePromptWork() {
    auto& workers = promptWorkers();
    std::lock_guard lock(workers.mutex);
    if (workers.parked.empty()) startPromptWorkers(workers, workers.queue.size() + 1);
}

}  // namespace tessal
