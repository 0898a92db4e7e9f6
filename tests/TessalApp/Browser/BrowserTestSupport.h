/*
 * Gives tests a TessalRenderedPageReader that answers only when told to: start() records the url
 * and stores the completion under a new id, and finish() or complete() ends that read. One read at
 * most is active, and a newer start() cancels the one before it. One mutex guards the ids and
 * completions, and completions are called after it is released.
 */
#pragma once

// A page reader the tests finish by hand, and the pages it hands back.

#include <QCoreApplication>
#include <chrono>
#include <map>
#include <mutex>

#include "Platform/Error.h"
#include "TessalApp/Browser/TessalRenderedPageReader.h"

namespace tessal::test {

// Runs the queued hops back to the main thread.
inline void settle() {
    // Handling one event may queue the next hop, so several passes are made.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

inline TessalWebPage pageAt(const std::string& url, const std::string& title = "Title") {
    return {{title, url, "excerpt"}, "text of " + url, std::chrono::system_clock::now(), {}};
}

class ScriptedPageReader : public TessalRenderedPageReader {
public:
    Uuid start(const std::string& url, Completion completion) override {
        Completion ended;
        Uuid id = Uuid::random();
        {
            std::lock_guard lock(mutex_);
            // Moved out under the lock but called after it: a completion may call back into this
            // reader, and the mutex is not recursive.
            if (active_) ended = std::move(completions_[*active_]);
            active_ = id;
            completions_[id] = std::move(completion);
            urls.push_back(url);
        }
        if (ended) ended(std::make_exception_ptr(CancellationError()));
        return id;
    }
    void finish(const Uuid& id, std::exception_ptr error) override {
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            // A read that was replaced or has already ended is ignored, so its completion is not
            // called twice.
            if (active_ != id) return;
            active_.reset();
            completion = std::move(completions_[id]);
        }
        completion(error);
    }
    std::optional<Uuid> activeID() const override {
        std::lock_guard lock(mutex_);
        return active_;
    }
    // Ends the active read with its page.
    void complete(const TessalWebPage& page) {
        Completion completion;
        {
            std::lock_guard lock(mutex_);
            if (!active_) return;
            // Taken before active_ is reset, because the active id is its key.
            completion = std::move(completions_[*active_]);
            active_.reset();
        }
        completion(page);
    }
    std::vector<std::string> urls;

private:
    mutable std::mutex mutex_;
    std::optional<Uuid> active_;
    std::map<Uuid, Completion> completions_;
};

}  // namespace tessal::test
