#pragma once

// The one serial worker every keyring call of the connection operations runs on: the
// keyring may block on D-Bus or an unlock prompt, so never on the main thread, and one
// call at a time keeps a save's write and its undo in order. Each job posts its own
// answer to the main thread. Key reads at start-up go through the model selection's
// reader instead.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace tessal {

class TessalKeyWorker {
public:
    TessalKeyWorker();
    // Drops the jobs not yet started; the running one ends on its own (never joined).
    ~TessalKeyWorker();
    TessalKeyWorker(const TessalKeyWorker&) = delete;
    TessalKeyWorker& operator=(const TessalKeyWorker&) = delete;

    // Runs `job` after every job enqueued before it.
    void enqueue(std::function<void()> job);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable queued;
        std::deque<std::function<void()>> jobs;
        bool stopping = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace tessal
