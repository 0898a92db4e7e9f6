#pragma once

// A point in wall time as the stored files write it, with its ISO-8601 and Unix forms.
// For "now" in code a test would move, ask a Clock (Clock.h); for calendar arithmetic in
// a time zone use ZonedCalendar.h, and for dates as the views show them DateLabels.h.

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// A point in time, kept as seconds since 2001-01-01T00:00:00Z (the reference date
// of the stored files that use the platform default date encoding).
class Date {
public:
    Date() = default;
    static Date fromReferenceSeconds(double seconds) { return Date(seconds); }
    static Date fromUnixSeconds(double seconds);
    static Date fromTimePoint(std::chrono::system_clock::time_point point);
    static Date now();

    double referenceSeconds() const { return seconds_; }  // since 2001-01-01
    double unixSeconds() const;
    std::chrono::system_clock::time_point timePoint() const;

    Date addingSeconds(double seconds) const { return Date(seconds_ + seconds); }
    double secondsSince(const Date& other) const { return seconds_ - other.seconds_; }

    // "2024-05-01T12:30:00Z" (whole seconds, UTC), as the ISO-8601 encoder writes it.
    std::string iso8601() const;
    // With milliseconds: "2024-05-01T12:30:00.250Z".
    std::string iso8601WithFractionalSeconds() const;
    // Accepts "YYYY-MM-DDTHH:MM:SS" with optional fraction and a "Z" or ±HH:MM offset.
    static std::optional<Date> parseIso8601(std::string_view text);

    auto operator<=>(const Date&) const = default;
    bool operator==(const Date&) const = default;

private:
    explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace tessal
