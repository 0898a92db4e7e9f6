#pragma once

// Waits on the main thread without blocking it: the continuation runs after the given
// time on the steady clock. The application's bounded waits (the shut-down's settle
// polls) go through it, so that tests move time themselves.

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace tessal {

class TessalAppSleeper {
public:
    virtual ~TessalAppSleeper() = default;
    // `then` runs once, on the main thread, unless `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> then) = 0;

    // A precise single-shot timer on Qt's event loop, owned by `context`.
    static std::shared_ptr<TessalAppSleeper> timers(QObject* context);
};

}  // namespace tessal
