#pragma once

// The injectable time source: wall time (`now`), monotonic time and interruptible
// sleeps for everything a test would want to move (schedules, back-offs, time-outs,
// progress throttles). Tests inject a ManualClock; a plain timestamp that no test
// steers (a record's creation date) may read Date::now() directly.

#include <chrono>
#include <memory>
#include <stop_token>

#include "Platform/Date.h"

namespace tessal {

// Time source for schedules, back-offs and time-outs; tests inject a manual clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
    // Sleeps for `duration` or until `stop` is requested; returns false when stopped.
    virtual bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) = 0;

    static std::shared_ptr<Clock> system();
};

// A clock that moves only when told to. Sleepers wake when enough time was advanced.
class ManualClock : public Clock {
public:
    explicit ManualClock(Date start = Date::fromReferenceSeconds(0));
    ~ManualClock() override;

    Date now() const override;
    std::chrono::steady_clock::time_point monotonicNow() const override;
    bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override;

    void advance(std::chrono::nanoseconds duration);
    void set(Date date);
    // Number of threads currently sleeping on this clock.
    int sleepers() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tessal
