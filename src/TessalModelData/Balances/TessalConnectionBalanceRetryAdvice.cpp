/*
 * Turns a "Retry-After" value into a point in time. The value is trimmed, then either counted in
 * seconds from the caller's clock or read as a fixed-width HTTP date, whose fields are checked
 * against the calendar before being converted to Unix seconds. Text that fits neither form yields
 * nullopt rather than an exception.
 */
#include "TessalModelData/Balances/TessalConnectionBalanceRetryAdvice.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tessal {

namespace {

constexpr std::array<std::string_view, 7> kWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Callers pass slices of two or four characters, so the int cannot overflow. A sign or space
// inside a slice is refused.
std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, which puts the leap day at its end. For 1970-01-01 the year
    // becomes 1969, era 4, year of era 369 and day of year 306; the day of era is 135080, and 4 *
    // 146097 + 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table directly.
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// "EEE, dd MMM yyyy HH:mm:ss 'GMT'" read strictly: the text must be exactly what that
// format prints for the date it names.
std::optional<Date> httpDate(std::string_view text) {
    // "Wed, 21 Oct 2015 07:28:00 GMT"
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
        return std::nullopt;
    }
    auto day = digits(text.substr(5, 2));
    auto year = digits(text.substr(12, 4));
    auto hour = digits(text.substr(17, 2));
    auto minute = digits(text.substr(20, 2));
    auto second = digits(text.substr(23, 2));
    int month = 0;
    for (std::size_t index = 0; index < kMonths.size(); ++index) {
        if (text.substr(8, 3) == kMonths[index]) {
            month = static_cast<int>(index) + 1;
        }
    }
    // The order matters: the optionals are tested before they are read, and month == 0 before
    // daysInMonth, which would otherwise index out of bounds. A leap second written as 60 is
    // refused.
    if (!day || !year || !hour || !minute || !second || month == 0 || *year < 1 || *day < 1 ||
        *day > daysInMonth(*year, month) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    std::int64_t days = daysFromCivil(*year, static_cast<unsigned>(month), static_cast<unsigned>(*day));
    // 1970-01-01 was a Thursday.
    auto weekday = static_cast<std::size_t>(((days % 7) + 7 + 4) % 7);
    if (text.substr(0, 3) != kWeekdays[weekday]) {
        return std::nullopt;
    }
    double seconds = static_cast<double>(days) * 86400.0 + *hour * 3600.0 + *minute * 60.0 + *second;
    return Date::fromUnixSeconds(seconds);
}

}  // namespace

std::optional<Date> TessalConnectionBalanceRetryAdvice::deadline(const std::optional<std::string_view>& value,
                                                                 Date now) {
    if (!value) {
        return std::nullopt;
    }
    std::string_view text = *value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // An empty text would pass the all-digits test below and count as a delay of zero.
    if (text.empty()) {
        return std::nullopt;
    }
    bool allDigits = true;
    for (char c : text) {
        allDigits = allDigits && isAsciiDigit(c);
    }
    if (allDigits) {
        // The copy supplies the terminating null that strtod needs and a string_view lacks. A
        // digit run too large for a double becomes infinity and is refused.
        double seconds = std::strtod(std::string(text).c_str(), nullptr);
        if (!std::isfinite(seconds) || seconds < 0) {
            return std::nullopt;
        }
        Date result = now.addingSeconds(seconds);
        if (!std::isfinite(result.referenceSeconds())) {
            return std::nullopt;
        }
        return result;
    }
    return httpDate(text);
}

}  // namespace tessal
