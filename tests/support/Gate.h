#pragma once

// A one-way gate a worker waits at until the test opens it. For a gate that gives up
// after a bound or follows a task's cancellation, tests keep small variants of their own.

#include <condition_variable>
#include <mutex>

namespace tessal::test {

class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace tessal::test
