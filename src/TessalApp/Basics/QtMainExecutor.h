#pragma once

// The main-thread executor of the application: closures posted from any thread run on
// Qt's main thread, in order, through queued calls on a context object. When the
// context is gone, posts are dropped, so a worker can never reach a destroyed model.
// The engine sees it only as a MainExecutor; tests of engine code use ManualExecutor.

#include <memory>
#include <mutex>
#include <thread>

#include "Platform/MainExecutor.h"

class QObject;

namespace tessal {

class QtMainExecutor : public MainExecutor {
public:
    // `context` lives on the main thread; the executor never owns it. Construct it on
    // the main thread.
    explicit QtMainExecutor(QObject* context);
    ~QtMainExecutor() override;

    void post(std::function<void()> work) override;
    bool isCurrentThread() const override;

private:
    struct State {
        std::mutex mutex;
        QObject* context = nullptr;
    };
    std::shared_ptr<State> state_;
    std::thread::id mainThread_;
};

}  // namespace tessal
