/*
 * Checks the date and time labels shown to users: their wording in each language, the time zone
 * they are worked out in, and whether a moment counts as today or yesterday. A DateLabels object
 * is built from a language and a zone name and then answers for any instant. Most rows use fixed
 * instants and named zones, so the result does not depend on the machine's own settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/DateLabels.h"

namespace tessal::locale {
namespace {

// U+202F NARROW NO-BREAK SPACE, which English puts before AM and PM and Ukrainian before
// "р." (year).
#define DATE_TEST_NNBSP "\xE2\x80\xAF"

// 2025-01-04T14:13:20Z, 17:13:20 in Istanbul.
const Date kLabelInstant = Date::fromUnixSeconds(1736000000);

TEST(DateLabels, FormatsEachStyleInTheLanguageAndZone) {
    struct LabelCase {
        const char* language;
        const char* timeZone;
        const char* shortTime;
        const char* mediumTime;
        const char* shortDate;
        const char* mediumDate;
        const char* longDate;
        const char* mediumDateShortTime;
    };
    // The expected text holds the narrow space byte for byte, so an ordinary space there fails
    // although it looks alike. One instant gives different days: Kiritimati is 14 hours ahead of
    // UTC, so 14:13 becomes 04:13 on 5 January, while New York, 5 hours behind, reads 09:13 on the
    // 4th.
    const LabelCase cases[] = {
        {"en", "Europe/Istanbul", "5:13" DATE_TEST_NNBSP "PM", "5:13:20" DATE_TEST_NNBSP "PM", "1/4/25", "Jan 4, 2025",
         "January 4, 2025", "Jan 4, 2025, 5:13" DATE_TEST_NNBSP "PM"},
        {"tr", "Europe/Istanbul", "17:13", "17:13:20", "4.01.2025", "4 Oca 2025", "4 Ocak 2025", "4 Oca 2025 17:13"},
        {"uk", "Europe/Istanbul", "17:13", "17:13:20", "04.01.25", "4 січ. 2025" DATE_TEST_NNBSP "р.",
         "4 січня 2025" DATE_TEST_NNBSP "р.", "4 січ. 2025" DATE_TEST_NNBSP "р., 17:13"},
        // The zone moves the day as well as the hour.
        {"en", "Pacific/Kiritimati", "4:13" DATE_TEST_NNBSP "AM", "4:13:20" DATE_TEST_NNBSP "AM", "1/5/25",
         "Jan 5, 2025", "January 5, 2025", "Jan 5, 2025, 4:13" DATE_TEST_NNBSP "AM"},
        {"tr", "America/New_York", "09:13", "09:13:20", "4.01.2025", "4 Oca 2025", "4 Ocak 2025", "4 Oca 2025 09:13"},
    };
    for (const auto& testCase : cases) {
        const DateLabels labels(testCase.language, testCase.timeZone);
        // Adds the language and zone to each failure below, which would otherwise not tell which
        // row it came from.
        SCOPED_TRACE(std::string(testCase.language) + " " + testCase.timeZone);
        EXPECT_EQ(labels.timeZone(), testCase.timeZone);
        EXPECT_EQ(labels.shortTime(kLabelInstant), testCase.shortTime);
        EXPECT_EQ(labels.mediumTime(kLabelInstant), testCase.mediumTime);
        EXPECT_EQ(labels.shortDate(kLabelInstant), testCase.shortDate);
        EXPECT_EQ(labels.mediumDate(kLabelInstant), testCase.mediumDate);
        EXPECT_EQ(labels.longDate(kLabelInstant), testCase.longDate);
        EXPECT_EQ(labels.mediumDateShortTime(kLabelInstant), testCase.mediumDateShortTime);
    }
}

TEST(DateLabels, UnknownOrEmptyZoneIsTheSystemsZone) {
    // The zone differs between machines, so the fallback is compared with what the system reports
    // and not with a fixed name.
    const auto system = systemTimeZone();
    EXPECT_FALSE(system.empty());
    EXPECT_EQ(DateLabels("en", "No/Such_Zone").timeZone(), system);
    EXPECT_EQ(DateLabels("en").timeZone(), system);
    EXPECT_EQ(DateLabels("").language(), "en");
}

TEST(DateLabels, DecidesTodayAndYesterdayInTheZonesCalendar) {
    struct DayCase {
        const char* timeZone;
        const char* date;
        const char* now;
        RelativeDay expected;
    };
    using enum RelativeDay;
    // Calendar days decide, not hours passed: at 00:30, a moment 31 minutes earlier is already
    // yesterday, and so is one 24 and a half hours earlier. In the São Paulo rows, 4 November
    // lasts only 23 hours. Going back 24 hours from the start of the 5th, 02:00Z, would land at
    // 23:00 on the 3rd and wrongly count the last row as yesterday.
    const DayCase cases[] = {
        // Istanbul is UTC+3 all year; now is 00:30 on 5 January.
        {"Europe/Istanbul", "2025-01-04T21:00:00Z", "2025-01-04T21:30:00Z", today},      // 00:00 today
        {"Europe/Istanbul", "2025-01-05T20:00:00Z", "2025-01-04T21:30:00Z", today},      // 23:00, later today
        {"Europe/Istanbul", "2025-01-04T20:59:00Z", "2025-01-04T21:30:00Z", yesterday},  // 23:59 the day before
        {"Europe/Istanbul", "2025-01-03T21:00:00Z", "2025-01-04T21:30:00Z", yesterday},  // 00:00 the day before
        {"Europe/Istanbul", "2025-01-03T20:59:59Z", "2025-01-04T21:30:00Z", other},      // two days back
        {"Europe/Istanbul", "2025-01-05T21:10:00Z", "2025-01-04T21:30:00Z", other},      // tomorrow
        {"Etc/UTC", "2025-01-04T20:59:00Z", "2025-01-04T21:30:00Z", today},              // same instants, UTC
        // São Paulo's clocks went from 00:00 to 01:00 on 4 November 2018.
        {"America/Sao_Paulo", "2018-11-04T02:30:00Z", "2018-11-04T14:00:00Z", yesterday},  // 23:30 on the 3rd
        {"America/Sao_Paulo", "2018-11-04T03:00:00Z", "2018-11-04T14:00:00Z", today},      // 01:00, the day's start
        {"America/Sao_Paulo", "2018-11-04T03:00:00Z", "2018-11-05T14:00:00Z", yesterday},
        {"America/Sao_Paulo", "2018-11-04T02:59:59Z", "2018-11-05T14:00:00Z", other},
    };
    for (const auto& testCase : cases) {
        const auto date = Date::parseIso8601(testCase.date);
        const auto now = Date::parseIso8601(testCase.now);
        // Stops the test if a row's text does not parse, since both values are dereferenced next.
        ASSERT_TRUE(date && now);
        EXPECT_EQ(DateLabels("en", testCase.timeZone).relativeDay(*date, *now), testCase.expected)
            << testCase.timeZone << " " << testCase.date << " seen at " << testCase.now;
    }
}

#undef DATE_TEST_NNBSP

}  // namespace
}  // namespace tessal::locale
