#pragma once

// Gregorian wall-clock arithmetic in one named IANA time zone (ICU), independent of the
// process's own zone, so that schedules read the same on every machine and thread.
// For a point in time as stored use Date.h; for showing it, DateLabels.h.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Date.h"

namespace tessal {

// Local calendar fields of an instant; `weekday` is 1 (Sunday) to 7 (Saturday).
struct LocalDateTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0;

    bool operator==(const LocalDateTime&) const = default;
};

class ZonedCalendar {
public:
    // None when ICU knows no zone by that identifier.
    static std::optional<ZonedCalendar> named(std::string_view identifier);

    ZonedCalendar(const ZonedCalendar& other);
    ZonedCalendar& operator=(const ZonedCalendar& other);
    ZonedCalendar(ZonedCalendar&&) noexcept;
    ZonedCalendar& operator=(ZonedCalendar&&) noexcept;
    ~ZonedCalendar();

    const std::string& identifier() const { return identifier_; }

    // The local fields of the whole second that holds `instant`; none when the calendar
    // cannot represent it.
    std::optional<LocalDateTime> fields(Date instant) const;
    // The first instant of the local day that holds `instant` (after any gap at midnight).
    std::optional<Date> startOfDay(Date instant) const;
    // The first instant of the local day after the one that holds `instant`.
    std::optional<Date> startOfNextDay(Date instant) const;
    // The first occurrence of the local time `hour`:`minute`:`second` on the given date
    // (the hour may run past 23 into the following days); none when clocks skip that time.
    std::optional<Date> firstOccurrence(int year, int month, int day, int hour, int minute, int second) const;

private:
    struct State;
    ZonedCalendar(std::string identifier, std::unique_ptr<State> state);

    std::string identifier_;
    std::unique_ptr<State> state_;
};

}  // namespace tessal
