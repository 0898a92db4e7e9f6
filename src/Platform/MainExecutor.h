#pragma once

// The application's main thread as a port: closures posted from any thread run one at
// a time, in the order posted, on that one thread. The application implements it on
// its event loop; tests drive a ManualExecutor by hand, and benchmarks and stress
// tests use a ThreadExecutor.
// Work that blocks runs on a Task (Task.h) instead, never here.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Platform/OneShotGate.h"

namespace tessal {

class MainExecutor {
public:
    virtual ~MainExecutor() = default;
    // Never blocks and never runs `work` before returning.
    virtual void post(std::function<void()> work) = 0;
    // True on the thread that runs the posted closures.
    virtual bool isCurrentThread() const = 0;
};

// Runs posted closures only when told to, on the thread that created it.
class ManualExecutor : public MainExecutor {
public:
    ManualExecutor();
    void post(std::function<void()> work) override;
    bool isCurrentThread() const override;

    // Runs closures until none is queued, including those they post; returns how many ran.
    std::size_t runUntilIdle();
    // Runs closures, waiting for posts from other threads, until `done` holds; `done`
    // may read what workers change without posting.
    void runUntil(const std::function<bool()>& done);

private:
    std::thread::id owner_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> queue_;
};

// Runs posted closures on a thread of its own. Closures still queued when it is
// destroyed are dropped.
class ThreadExecutor : public MainExecutor {
public:
    ThreadExecutor();
    ~ThreadExecutor() override;
    ThreadExecutor(const ThreadExecutor&) = delete;
    ThreadExecutor& operator=(const ThreadExecutor&) = delete;

    void post(std::function<void()> work) override;
    bool isCurrentThread() const override;

private:
    // Shared with the thread, which may outlive the executor when a closure dropped the
    // last reference to it.
    struct State {
        std::mutex mutex;
        std::condition_variable posted;
        std::deque<std::function<void()>> queue;
        bool stopping = false;
    };
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id threadId_;
};

// Blocks a worker until `work` has run on the main thread and returns its result; throws
// CancellationError when `cancel` is requested before the closure starts (it then never
// runs), and also when the executor drops the closure unrun, so that no worker waits
// forever. A closure that has started runs to its end before the worker goes on, even when
// the stop comes meanwhile (often from the closure itself, through a signal it emits): the
// closure may borrow the worker's stack.
template <typename T>
T callOnMain(MainExecutor& executor, std::stop_token cancel, std::function<T()> work) {
    struct Turn {
        std::mutex mutex;
        bool started = false;
        bool cancelled = false;
    };
    auto gate = std::make_shared<OneShotGate<T>>();
    auto turn = std::make_shared<Turn>();
    if (cancel.stop_requested()) throw CancellationError();
    {
        // Fails the gate when the closure is destroyed; a no-op once it has answered.
        auto unanswered =
            std::shared_ptr<void>(nullptr, [gate](void*) { gate->fail(std::make_exception_ptr(CancellationError())); });
        executor.post([gate, turn, unanswered, work = std::move(work)] {
            {
                std::lock_guard lock(turn->mutex);
                if (turn->cancelled) return;
                turn->started = true;
            }
            try {
                gate->resolve(work());
            } catch (...) {
                gate->fail(std::current_exception());
            }
        });
    }
    std::stop_callback onCancel(cancel, [gate, turn] {
        std::lock_guard lock(turn->mutex);
        if (turn->started) return;
        turn->cancelled = true;
        gate->fail(std::make_exception_ptr(CancellationError()));
    });
    return gate->wait({});
}

// Runs `work` on a thread of its own that nobody joins, with `token` as its current
// task token (Platform/Task.h): for work whose owner lives on the main thread, which
// must never wait. The owner learns of the end from the work itself. A
// CancellationError ends it quietly; any other escaping error is logged.
void startDetachedWork(std::stop_token token, std::function<void()> work);

// Runs `work` as startDetachedWork does, on a parked worker thread that is woken at once:
// for work a user waits for at a key press, such as a reply's request. A new thread, or
// a woken one, may otherwise be queued on its starter's processor and run only when a busy
// caller's time slice ends, milliseconds later. A thread is started when none is parked;
// up to two stay parked after their work, the others end. Long work is fine: it keeps
// its thread, and the next work gets another.
void startPromptWork(std::stop_token token, std::function<void()> work);

// Parks a thread for startPromptWork, when none is parked yet, so that the first
// work is woken too.
void preparePromptWork();

}  // namespace tessal

// Every mutator of a main-thread object checks where it runs, in debug builds.
#include <cassert>
#define TESSAL_ASSERT_ON_MAIN(executor) assert((executor).isCurrentThread())
