#pragma once

// A manual main executor that counts what other threads post, so that a test can wait
// for a worker's answer even when the answer, being stale, changes nothing. For waiting
// on a state the answer changes, ManualExecutor::runUntil alone is enough.

#include <atomic>
#include <functional>

#include "Platform/MainExecutor.h"

namespace tessal::test {

class CountingExecutor : public ManualExecutor {
public:
    // Counted once queued, so that whoever sees the count finds the work to run.
    void post(std::function<void()> work) override {
        const bool fromWorker = !isCurrentThread();
        ManualExecutor::post(std::move(work));
        if (fromWorker) ++workerPosts_;
    }
    int workerPosts() const { return workerPosts_; }
    // Runs the queue until `count` posts from other threads have arrived and ran.
    void runUntilWorkerPosts(int count) {
        runUntil([&] { return workerPosts_ >= count; });
        runUntilIdle();
    }

private:
    std::atomic<int> workerPosts_ = 0;
};

}  // namespace tessal::test
