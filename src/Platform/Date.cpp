/*
 * Converts dates between seconds counted from 2001-01-01, which is what a Date holds, and Unix
 * seconds, system time points and ISO 8601 text. Formatting splits Unix seconds into a day number
 * and a time of day, and parsing puts them together again; two inverse functions translate day
 * numbers to calendar dates. All calendar work is in UTC and uses no time zone data.
 */
#include "Platform/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tessal {
namespace {

// Seconds from 1970-01-01 to 2001-01-01.
constexpr double kReferenceOffset = 978307200.0;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Subtracting 399 makes the division round down for
    // negative years: -1 gives era -1, and year 399 within it.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. For 2001-01-01 the year is 2000, so era 5 and year 0
    // within it; this gives 306, and the result is 5 * 146097 + 306 - 719468 = 11323 days.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days so that the last day of a cycle stays in its year. Day
    // 146096 gives (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

std::string format(double unixSeconds, bool milliseconds) {
    double whole = std::floor(unixSeconds);
    long long total = static_cast<long long>(whole);
    int millis = static_cast<int>(std::llround((unixSeconds - whole) * 1000.0));
    // Rounding can reach a full second: 0.9996 s becomes 1000 ms, which must carry over because
    // the field has three digits.
    if (millis == 1000) {
        millis = 0;
        ++total;
    }
    // Rounds down before 1970 too, which keeps the time of day non-negative: -1 gives day -1 and
    // second 86399, so 1969-12-31T23:59:59Z.
    long long days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    long long secondsOfDay = total - days * 86400;
    long long year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buffer[64];
    int hour = static_cast<int>(secondsOfDay / 3600);
    int minute = static_cast<int>(secondsOfDay / 60 % 60);
    int second = static_cast<int>(secondsOfDay % 60);
    if (milliseconds) {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02d.%03dZ", year, month, day, hour, minute,
                      second, millis);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02d:%02d:%02dZ", year, month, day, hour, minute,
                      second);
    }
    return buffer;
}

// Checks the bounds itself, so the parser may ask for digits past the end and simply gets false.
// On failure, value may hold a partial number.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

Date Date::fromUnixSeconds(double seconds) { return Date(seconds - kReferenceOffset); }

Date Date::fromTimePoint(std::chrono::system_clock::time_point point) {
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(point.time_since_epoch()).count();
    return fromUnixSeconds(static_cast<double>(micros) / 1e6);
}

Date Date::now() { return fromTimePoint(std::chrono::system_clock::now()); }

double Date::unixSeconds() const { return seconds_ + kReferenceOffset; }

std::chrono::system_clock::time_point Date::timePoint() const {
    // Rounds because a double seldom holds a decimal fraction exactly, and truncating could lose a
    // microsecond.
    auto micros = static_cast<long long>(std::llround(unixSeconds() * 1e6));
    return std::chrono::system_clock::time_point(std::chrono::microseconds(micros));
}

// The floor drops the fraction first; otherwise 0.9996 s would carry into the next second inside
// format.
std::string Date::iso8601() const { return format(std::floor(unixSeconds()), false); }

std::string Date::iso8601WithFractionalSeconds() const { return format(unixSeconds(), true); }

std::optional<Date> Date::parseIso8601(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The length test must precede the direct indexing. Twenty characters are the 19 of date and
    // time plus at least one for the zone.
    if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // Second 60 is accepted for leap seconds; the sum at the end turns 23:59:60 into midnight of
    // the next day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    // Reject days past the end of the month.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table allows 29 days in February, so common years need the extra test: 2000-02-29
    // passes, 1900-02-29 does not.
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;

    std::size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        double scale = 0.1;
        std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    long long offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int sign = text[at] == '+' ? 1 : -1;
        int offsetHours, offsetMinutes;
        if (!digits(text, at + 1, 2, offsetHours)) return std::nullopt;
        std::size_t next = at + 3;
        if (next < text.size() && text[next] == ':') ++next;
        if (!digits(text, next, 2, offsetMinutes)) return std::nullopt;
        if (offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
        // Subtracted below to reach UTC: 12:00+02:00 becomes 10:00Z. The colon is optional but the
        // minutes are not, so "+0200" is read and "+02" is refused.
        offset = sign * (offsetHours * 3600LL + offsetMinutes * 60LL);
        at = next + 2;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    long long days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    double unix = static_cast<double>(days * 86400 + hour * 3600LL + minute * 60LL + second - offset) + fraction;
    return fromUnixSeconds(unix);
}

}  // namespace tessal
