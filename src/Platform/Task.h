#pragma once

// Long work on a thread of its own with a stop token that blocking waits deep inside
// it can see. Work that must run on the application's main thread is posted to a
// MainExecutor (MainExecutor.h); a wait for an answer from another thread is a
// OneShotGate (OneShotGate.h).

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace tessal {

// A unit of long work on its own thread with a stop token. The token is reachable
// from inside the work as the current task's token, so blocking waits deep in the
// call stack can wake when the task is cancelled.
class Task {
public:
    Task() = default;
    explicit Task(std::function<void()> work);
    Task(Task&&) noexcept = default;
    Task& operator=(Task&&) noexcept = default;
    ~Task();  // requests stop and joins

    void cancel();
    void join();
    bool joinable() const { return thread_.joinable(); }
    std::stop_token stopToken() const { return thread_.get_stop_token(); }

private:
    std::jthread thread_;
};

namespace task {

// The token of the task running on this thread (a never-stopped token elsewhere).
std::stop_token currentStopToken();
bool isCancelled();
// Throws CancellationError when the current task was cancelled.
void checkCancellation();
// Sleeps, waking early on cancellation; throws CancellationError if cancelled.
void sleepFor(std::chrono::nanoseconds duration);

// Runs `work` with `token` as the current token on this thread (restored after).
void withStopToken(std::stop_token token, const std::function<void()>& work);

}  // namespace task
}  // namespace tessal
