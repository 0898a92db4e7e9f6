#pragma once

// Dates and times as the views show them, in the interface language and the user's time
// zone (ICU, Gregorian calendar), and the today / yesterday decision of relative labels.
// The words around them ("Today %@") come from the string tables: the caller composes.
// For calendar arithmetic of schedules use ZonedCalendar.h; for stored dates Date.h.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Date.h"

namespace tessal::locale {

// The identifier of the system's time zone ("Europe/Istanbul"): TZ, else /etc/localtime;
// "Etc/UTC" when neither names a zone ICU knows.
std::string systemTimeZone();

// Which day a date falls on, seen from a reference time, in one time zone's calendar.
// A date on a later day than the reference is `other`.
enum class RelativeDay { today, yesterday, other };

// One language and time zone's formatters. Building them costs a few hundred
// microseconds, so a view keeps one and rebuilds it when the language changes. Copies
// share the formatters; every member may be called from any thread.
class DateLabels {
public:
    // `language`: "en", "tr", "uk" (English when empty). `timeZone`: an IANA identifier;
    // empty, or one that names no zone, means the system's time zone.
    explicit DateLabels(std::string_view language, std::string_view timeZone = {});

    const std::string& language() const { return language_; }
    // The zone in use ("Europe/Istanbul"), after the fallback to the system's.
    const std::string& timeZone() const { return timeZone_; }

    // Time of day. Short: "5:13 PM" / "17:13"; medium adds seconds: "5:13:20 PM".
    std::string shortTime(Date date) const;
    std::string mediumTime(Date date) const;
    // Date alone. Short "1/4/25", medium "Jan 4, 2025" / "4 Oca 2025", long "January 4, 2025".
    std::string shortDate(Date date) const;
    std::string mediumDate(Date date) const;
    std::string longDate(Date date) const;
    // Abbreviated month and day in the language's order (skeleton "MMMd"): "Jan 4", "4 Oca".
    std::string monthDay(Date date) const;
    // Medium date with short time, joined as the language joins them: "Jan 4, 2025, 5:13 PM",
    // "4 Oca 2025 17:13", "4 січ. 2025 р., 17:13".
    std::string mediumDateShortTime(Date date) const;

    // `today` when `date` lies on the calendar day of `now`, `yesterday` on the day before
    // it (also across a daylight-saving change at midnight), else `other`.
    RelativeDay relativeDay(Date date, Date now) const;

private:
    struct State;
    std::string language_;
    std::string timeZone_;
    std::shared_ptr<State> state_;
};

}  // namespace tessal::locale
