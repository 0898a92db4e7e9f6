#pragma once

// One small store's saves, off the main thread: the latest state a feature hands over is
// written by the store writer (Platform/StoreWrites.h) when it gets to it, so a burst of
// changes costs one write of the newest state, and each write's outcome comes back to the
// main thread. The feature publishes a change at once and decides there what a failed
// write takes back. Every feature that keeps a small file of its own saves through one of
// these; the chat history has its own writer.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Platform/MainExecutor.h"
#include "Platform/StoreWrites.h"

namespace tessal {

template <class State>
class TessalStoreSaves {
public:
    // `write` runs on the store writer and throws what the store throws. `answered` runs on
    // the main thread after each write with the number save() gave the state it wrote and
    // its failure (none: written); a state that a newer one replaced before it was written
    // is never answered for. `answered` must hold its owner weakly: it may come after it.
    using Write = std::function<void(const State&)>;
    using Answered = std::function<void(std::uint64_t revision, std::exception_ptr failure)>;

    TessalStoreSaves(std::shared_ptr<MainExecutor> executor, Write write, Answered answered)
        : executor_(std::move(executor)), pending_(std::make_shared<Pending>(std::move(write), std::move(answered))) {}
    // Waits for the writes it handed over, so that the file holds them once it is gone (the
    // application keeps its stores to the end; a test's folder outlives them).
    ~TessalStoreSaves() {
        if (revision_ > 0) store_writes::waitForPending();
    }
    TessalStoreSaves(const TessalStoreSaves&) = delete;
    TessalStoreSaves& operator=(const TessalStoreSaves&) = delete;

    // Main thread: hands `state` over for writing; its number (the numbers grow).
    std::uint64_t save(State state) {
        const std::uint64_t revision = ++revision_;
        {
            std::lock_guard lock(pending_->mutex);
            pending_->latest = std::move(state);
            pending_->latestRevision = revision;
        }
        store_writes::submit([pending = pending_, executor = executor_] {
            std::optional<State> taken;
            std::uint64_t takenRevision = 0;
            {
                std::lock_guard lock(pending->mutex);
                if (!pending->latest) return;
                taken = std::move(pending->latest);
                pending->latest.reset();
                takenRevision = pending->latestRevision;
            }
            std::exception_ptr failure;
            try {
                pending->write(*taken);
            } catch (...) {
                failure = std::current_exception();
            }
            taken.reset();
            executor->post([pending, takenRevision, failure] { pending->answered(takenRevision, failure); });
        });
        return revision;
    }
    // The number of the last state handed over (0: none).
    std::uint64_t revision() const { return revision_; }

private:
    struct Pending {
        Pending(Write write, Answered answered) : write(std::move(write)), answered(std::move(answered)) {}
        std::mutex mutex;
        std::optional<State> latest;
        std::uint64_t latestRevision = 0;
        const Write write;
        const Answered answered;
    };

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<Pending> pending_;
    std::uint64_t revision_ = 0;
};

// The state that the write numbered `revision` wrote, taken out of `unanswered` (the states
// handed over and not yet answered for, by number) with those before it, which it replaced
// before they were written; none when that write was not waited for.
template <class State>
std::optional<State> takeAnswered(std::map<std::uint64_t, State>& unanswered, std::uint64_t revision) {
    const auto found = unanswered.find(revision);
    if (found == unanswered.end()) return std::nullopt;
    std::optional<State> written = std::move(found->second);
    unanswered.erase(unanswered.begin(), std::next(found));
    return written;
}

}  // namespace tessal
