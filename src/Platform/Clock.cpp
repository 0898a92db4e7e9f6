/*
 * Gives code its time through one interface, either from the system clocks or from a clock moved
 * by hand. The manual clock keeps its date, elapsed time and sleeper count under one mutex, and
 * its sleepers wait on a shared condition variable until an advance carries the elapsed time to
 * their deadline.
 */
#include "Platform/Clock.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Immortal.h"

namespace tessal {
namespace {

class SystemClock final : public Clock {
public:
    Date now() const override { return Date::now(); }
    std::chrono::steady_clock::time_point monotonicNow() const override { return std::chrono::steady_clock::now(); }
    bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The predicate is constantly false, so a spurious wake-up goes back to waiting and the
        // sleep ends by timeout or stop request.
        wake.wait_for(lock, stop, duration, [] { return false; });
        return !stop.stop_requested();
    }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const auto& clock = immortal<std::shared_ptr<Clock>>(std::make_shared<SystemClock>());
    return clock;
}

struct ManualClock::State {
    mutable std::mutex mutex;
    std::condition_variable_any changed;
    Date now;
    // Kept apart from the date: set() changes the date alone, so a jump of the wall clock neither
    // moves monotonic time nor ends a sleep.
    std::chrono::nanoseconds elapsed{0};
    int sleepers = 0;
};

ManualClock::ManualClock(Date start) : state_(std::make_unique<State>()) { state_->now = start; }

ManualClock::~ManualClock() = default;

Date ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

std::chrono::steady_clock::time_point ManualClock::monotonicNow() const {
    std::lock_guard lock(state_->mutex);
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(state_->elapsed));
}

bool ManualClock::sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) {
    std::unique_lock lock(state_->mutex);
    // Fixed before waiting, so advances add up: with 5 s elapsed, a 10 s sleep ends once the total
    // reaches 15 s, in one step or several.
    auto until = state_->elapsed + duration;
    ++state_->sleepers;
    state_->changed.notify_all();
    bool done = state_->changed.wait(lock, stop, [&] { return state_->elapsed >= until; });
    --state_->sleepers;
    state_->changed.notify_all();
    return done;
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
    {
        std::lock_guard lock(state_->mutex);
        state_->elapsed += duration;
        state_->now = state_->now.addingSeconds(std::chrono::duration<double>(duration).count());
    }
    state_->changed.notify_all();
}

void ManualClock::set(Date date) {
    {
        std::lock_guard lock(state_->mutex);
        state_->now = date;
    }
    state_->changed.notify_all();
}

int ManualClock::sleepers() const {
    std::lock_guard lock(state_->mutex);
    return state_->sleepers;
}

}  // namespace tessal
