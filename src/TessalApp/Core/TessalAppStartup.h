#pragma once

// Runs the application model's start-up at most once successfully, however often and
// from however many places it is asked for: concurrent requests share one attempt, a
// failed or cancelled attempt is tried again by the next request, and once stopped it
// never starts anything. Main thread only; a wait is a callback, never a block.
// The shut-down's bounded wait polls `attempt()` like any other run handle.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "Platform/MainExecutor.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalAppStartup : public std::enable_shared_from_this<TessalAppStartup> {
public:
    // Called exactly once by the body: true when start-up ran to its end.
    using Finished = std::function<void(bool succeeded)>;
    // The start-up body, run on the main thread; it checks `token` at its check points
    // and stops early (finishing with false) when it is stopped.
    using Body = std::function<void(std::stop_token token, Finished finished)>;

    static std::shared_ptr<TessalAppStartup> create(std::shared_ptr<MainExecutor> executor);

    // Serves one request for start-up; `done` runs once the request is served: at once
    // when start-up has completed, is stopped or `caller` is already cancelled;
    // otherwise after the attempt it started or joined (a joined attempt that ended
    // without success is followed by a new one, started by this caller). Cancelling
    // `caller` cancels the attempt it started, never one it joined.
    void run(Body body, std::stop_token caller, std::function<void()> done);
    // For good: no attempt starts any more, and the running one is cancelled.
    void stop();

    bool completed() const { return completed_; }
    bool stopped() const { return stopped_; }
    // The running attempt, if any.
    std::optional<TessalRunHandle> attempt() const;

private:
    explicit TessalAppStartup(std::shared_ptr<MainExecutor> executor);

    struct Attempt;
    void finish(const std::shared_ptr<Attempt>& attempt, bool succeeded);

    std::shared_ptr<MainExecutor> executor_;
    bool completed_ = false;
    bool stopped_ = false;
    std::shared_ptr<Attempt> attempt_;
};

}  // namespace tessal
