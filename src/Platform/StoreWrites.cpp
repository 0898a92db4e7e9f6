#include "Platform/StoreWrites.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "Platform/FreedMemory.h"
#include "Platform/Log.h"

namespace tessal::store_writes {
namespace {

struct Writer {
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::function<void()>> writes;
    std::thread::id thread;
    bool started = false;
    bool writing = false;
};

// Never destroyed, and its thread never joined: a write may still run while the process
// exits, and the quit waits for the writes through afterPending, not for the thread.
Writer& writer() {
    static auto* shared = new Writer;
    return *shared;
}

void run(Writer& shared) {
    std::unique_lock lock(shared.mutex);
    for (;;) {
        shared.queued.wait(lock, [&shared] { return !shared.writes.empty(); });
        auto write = std::move(shared.writes.front());
        shared.writes.pop_front();
        const bool last = shared.writes.empty();
        shared.writing = true;
        lock.unlock();
        try {
            write();
        } catch (const std::exception& error) {
            log::error("Storage", error.what());
        } catch (...) {
            log::error("Storage", "A store's write failed.");
        }
        write = nullptr;
        // What the writes freed goes back once a burst of them is over.
        if (last) freed_memory::returnThreadHeapTop();
        lock.lock();
        shared.writing = false;
    }
}

}  // namespace

void submit(std::function<void()> write) {
    auto& shared = writer();
    std::lock_guard lock(shared.mutex);
    if (!shared.started) {
        std::thread thread([&shared] { run(shared); });
        shared.thread = thread.get_id();
        thread.detach();
        shared.started = true;
    }
    shared.writes.push_back(std::move(write));
    shared.queued.notify_one();
}

void afterPending(std::function<void()> then) { submit(std::move(then)); }

bool idle() {
    auto& shared = writer();
    std::lock_guard lock(shared.mutex);
    return shared.writes.empty() && !shared.writing;
}

void waitForPending() {
    {
        auto& shared = writer();
        std::lock_guard lock(shared.mutex);
        if (!shared.started || std::this_thread::get_id() == shared.thread) return;
    }
    std::promise<void> ended;
    auto waited = ended.get_future();
    submit([&ended] { ended.set_value(); });
    waited.wait();
}

}  // namespace tessal::store_writes
