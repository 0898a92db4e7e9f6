#pragma once

// Carries one agent run's tracked events from any thread to the main thread, in order,
// without ever blocking the sender: events gather in a batch, and one drain at a time
// hands the batch to the main thread. The run's writes reach the model only there.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/MainExecutor.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"

namespace tessal {

class TessalTrackedRunEventQueue : public std::enable_shared_from_this<TessalTrackedRunEventQueue> {
public:
    // Gets each batch on the main thread, in order; returns false to stop: that batch
    // and every later event are dropped.
    using Drain = std::function<bool(std::vector<TessalTrackedRunEvent> batch)>;

    static std::shared_ptr<TessalTrackedRunEventQueue> create(std::shared_ptr<MainExecutor> executor, Drain drain) {
        return std::shared_ptr<TessalTrackedRunEventQueue>(
            new TessalTrackedRunEventQueue(std::move(executor), std::move(drain)));
    }

    // Any thread; never waits on the main thread.
    void push(TessalTrackedRunEvent event);

private:
    TessalTrackedRunEventQueue(std::shared_ptr<MainExecutor> executor, Drain drain)
        : executor_(std::move(executor)), drain_(std::move(drain)) {}
    void drainOnMain();

    std::shared_ptr<MainExecutor> executor_;
    Drain drain_;  // main thread only
    std::mutex mutex_;
    std::vector<TessalTrackedRunEvent> pending_;  // guarded by mutex_
    bool drainPosted_ = false;                    // guarded by mutex_
    bool stopped_ = false;                        // guarded by mutex_
};

}  // namespace tessal
