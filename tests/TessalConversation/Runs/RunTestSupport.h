#pragma once

// Small workers' gates and a steering inbox for the foreground run's tests.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/MainExecutor.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/Gate.h"

namespace tessal::test {

class CountingInbox : public TessalSteeringInboxPort {
public:
    void close() override { ++closes; }
    bool append(TessalSteeringMessage) override { return false; }
    std::atomic<int> closes{0};
};

// A list that workers append to and the main thread reads.
class Record {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

inline TessalResponseIdentity newIdentity(Uuid conversationID = Uuid::random()) {
    return {Uuid::random(), conversationID, Uuid::random()};
}

inline std::shared_ptr<TessalForegroundSteering> newSteering(std::shared_ptr<CountingInbox> inbox) {
    auto steering = std::make_shared<TessalForegroundSteering>();
    steering->inbox = std::move(inbox);
    return steering;
}

// Runs `work` on the executor's thread and waits for it (for the thread-backed executor).
template <typename Work>
auto onMain(MainExecutor& executor, Work work) -> decltype(work()) {
    std::packaged_task<decltype(work())()> task(std::move(work));
    auto result = task.get_future();
    executor.post([&task] { task(); });
    return result.get();
}

}  // namespace tessal::test
