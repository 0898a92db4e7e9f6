#pragma once

// Holds the store writer (Platform/StoreWrites.h) until released, so that a test sees a
// change made while its file is not written yet; gone, it lets the writer go and waits
// for every write queued meanwhile.

#include <future>
#include <memory>

#include "Platform/StoreWrites.h"

namespace tessal::test {

class HeldStoreWrites {
public:
    HeldStoreWrites() {
        auto started = std::make_shared<std::promise<void>>();
        auto waited = started->get_future();
        store_writes::submit([started, released = release_.get_future().share()] {
            started->set_value();
            released.wait();
        });
        waited.wait();
    }
    ~HeldStoreWrites() {
        release();
        store_writes::waitForPending();
    }
    HeldStoreWrites(const HeldStoreWrites&) = delete;
    HeldStoreWrites& operator=(const HeldStoreWrites&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        release_.set_value();
    }

private:
    std::promise<void> release_;
    bool released_ = false;
};

}  // namespace tessal::test
