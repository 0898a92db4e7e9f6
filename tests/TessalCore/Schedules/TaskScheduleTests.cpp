/*
 * Checks the next-run calculation, validation and JSON form of a task schedule. Each table row
 * gives a start, a zone and an instant to search from, and the run that nextRun returns is turned
 * back into wall-clock text by the C library, so the schedule's own zone arithmetic is never used
 * to confirm itself. That second opinion works by switching the TZ variable, which the whole
 * process shares, so the guards that change it must nest and undo themselves in reverse order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "Platform/JsonCoding.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"
#include "TessalCore/Schedules/TessalTaskSchedule.h"

namespace tessal {
namespace {

// The process runs in a zone unrelated to every schedule below while ICU computes, so
// that nothing depends on the machine's own zone.
constexpr const char* kUnrelatedZone = "Asia/Kolkata";

class ProcessZone {
public:
    explicit ProcessZone(const char* zone) {
        // The text is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ProcessZone() {
        // A variable that was unset at the start is removed again rather than set to something,
        // since the C library treats the two states differently.
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

// The C library as an independent oracle: the wall-clock text of `date` in `zone`.
std::string oracleLocalText(const std::string& zone, Date date) {
    // The constructor's tzset matters here: localtime_r is not required to look at TZ by itself.
    // On return the destructor puts the caller's zone back.
    ProcessZone inZone(zone.c_str());
    // Rounding down keeps instants before 1970 in the right second: -0.5 becomes -1, which is
    // 23:59:59, where a plain cast would give 0 and show midnight of the next day.
    const auto seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    static const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char buffer[64];
    // tm_year counts from 1900 and tm_mon from zero, so 124 and 2 print as 2024-03.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d %s", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, weekdays[local.tm_wday]);
    return buffer;
}

// The parse result is dereferenced unchecked, so pass only well-formed literals.
Date utc(const char* text) { return *Date::parseIso8601(text); }

double fractionOf(Date date) {
    double seconds = date.referenceSeconds();
    return seconds - std::floor(seconds);
}

TEST(TaskSchedule, NextRunAcrossZonesAndClockChanges) {
    struct Case {
        const char* name;
        const char* zone;
        TessalTaskRecurrence recurrence;
        const char* startsAt;
        const char* after;
        const char* expected;  // local wall-clock text in the zone, or nullptr for none
    };
    using R = TessalTaskRecurrence;
    // New York's 07:30Z start is 02:30 local, a time missing on 10 March, so that run moves to
    // 03:30 and the following day returns to 02:30. Lord Howe's gap is only half an hour, yet
    // 02:15 still moves a full hour to 03:15. On 3 November 01:30 happens at 05:30Z and 06:30Z;
    // searching from 06:00Z gives 4 November, so the second one is not a run. Apia had no 30
    // December 2011: a daily task runs on the 31st, a weekly one waits for the next Friday.
    const Case cases[] = {
        {"New York gap moves to the next hour", "America/New_York", R::daily, "2024-03-01T07:30:00Z",
         "2024-03-10T05:00:00Z", "2024-03-10 03:30:00 Sun"},
        {"New York day after the gap", "America/New_York", R::daily, "2024-03-01T07:30:00Z", "2024-03-10T07:30:00Z",
         "2024-03-11 02:30:00 Mon"},
        {"New York repeated hour, first 01:30", "America/New_York", R::daily, "2024-10-01T05:30:00Z",
         "2024-11-03T04:00:00Z", "2024-11-03 01:30:00 Sun"},
        {"New York between the two 01:30s", "America/New_York", R::daily, "2024-10-01T05:30:00Z",
         "2024-11-03T06:00:00Z", "2024-11-04 01:30:00 Mon"},
        {"Berlin gap moves to the next hour", "Europe/Berlin", R::daily, "2024-03-01T01:30:00Z", "2024-03-30T23:00:00Z",
         "2024-03-31 03:30:00 Sun"},
        {"Berlin day after the gap", "Europe/Berlin", R::daily, "2024-03-01T01:30:00Z", "2024-03-31T01:30:00Z",
         "2024-04-01 02:30:00 Mon"},
        {"Berlin repeated hour, first 02:30", "Europe/Berlin", R::daily, "2024-10-01T00:30:00Z", "2024-10-26T22:00:00Z",
         "2024-10-27 02:30:00 Sun"},
        {"Berlin between the two 02:30s", "Europe/Berlin", R::daily, "2024-10-01T00:30:00Z", "2024-10-27T01:15:00Z",
         "2024-10-28 02:30:00 Mon"},
        {"Lord Howe half-hour gap", "Australia/Lord_Howe", R::daily, "2024-08-31T15:45:00Z", "2024-10-05T13:30:00Z",
         "2024-10-06 03:15:00 Sun"},
        {"Istanbul weekly Monday 18:00", "Europe/Istanbul", R::weekly, "2024-01-01T15:00:00Z", "2024-06-12T10:00:00Z",
         "2024-06-17 18:00:00 Mon"},
        {"Istanbul Monday that is Sunday in UTC", "Europe/Istanbul", R::weekly, "2023-12-31T22:00:00Z",
         "2024-06-12T10:00:00Z", "2024-06-17 01:00:00 Mon"},
        {"daily 09:00 a second early", "Asia/Tokyo", R::daily, "2024-01-01T00:00:00Z", "2024-05-04T23:59:59Z",
         "2024-05-05 09:00:00 Sun"},
        {"daily 09:00 exactly", "Asia/Tokyo", R::daily, "2024-01-01T00:00:00Z", "2024-05-05T00:00:00Z",
         "2024-05-06 09:00:00 Mon"},
        {"fraction kept, same day", "Asia/Tokyo", R::daily, "2024-01-01T00:00:00.250Z", "2024-05-05T00:00:00.100Z",
         "2024-05-05 09:00:00 Sun"},
        {"fraction kept, next day", "Asia/Tokyo", R::daily, "2024-01-01T00:00:00.250Z", "2024-05-05T00:00:00.250Z",
         "2024-05-06 09:00:00 Mon"},
        {"midnight found on the day of after", "Asia/Tokyo", R::daily, "2023-12-31T15:00:00.500Z",
         "2024-05-04T15:00:00.200Z", "2024-05-05 00:00:00 Sun"},
        {"start ahead, once", "Europe/Berlin", R::once, "2030-01-01T00:00:00Z", "2024-01-01T00:00:00Z",
         "2030-01-01 01:00:00 Tue"},
        {"start ahead, weekly", "Europe/Berlin", R::weekly, "2030-01-01T00:00:00Z", "2024-01-01T00:00:00Z",
         "2030-01-01 01:00:00 Tue"},
        {"once at its start", "Europe/Berlin", R::once, "2024-01-01T00:00:00Z", "2024-01-01T00:00:00Z", nullptr},
        {"daily at its start", "Europe/Berlin", R::daily, "2024-01-01T08:00:00Z", "2024-01-01T08:00:00Z",
         "2024-01-02 09:00:00 Tue"},
        {"weekly at its start", "Europe/Berlin", R::weekly, "2024-01-01T08:00:00Z", "2024-01-01T08:00:00Z",
         "2024-01-08 09:00:00 Mon"},
        {"start far in the past", "Europe/Berlin", R::daily, "1990-06-01T06:00:00Z", "2024-07-10T12:00:00Z",
         "2024-07-11 08:00:00 Thu"},
        {"Apia daily skips 30 December 2011 to the same time next day", "Pacific/Apia", R::daily,
         "2011-12-20T20:00:00Z", "2011-12-29T21:00:00Z", "2011-12-31 10:00:00 Sat"},
        {"Apia weekly Friday skips to the next Friday", "Pacific/Apia", R::weekly, "2011-12-23T20:00:00Z",
         "2011-12-29T21:00:00Z", "2012-01-06 10:00:00 Fri"},
        {"Apia daily at midnight after the skipped day", "Pacific/Apia", R::daily, "2011-12-20T10:00:00Z",
         "2011-12-29T21:00:00Z", "2011-12-31 00:00:00 Sat"},
        {"unknown zone", "Mars/Olympus", R::daily, "2024-01-01T08:00:00Z", "2024-07-10T12:00:00Z", nullptr},
        {"ICU's unknown zone", "Etc/Unknown", R::daily, "2024-01-01T08:00:00Z", "2024-07-10T12:00:00Z", nullptr},
    };
    // Stays in force for the whole loop. oracleLocalText replaces it only while formatting, so
    // nextRun runs under this zone in each row.
    ProcessZone unrelated(kUnrelatedZone);
    for (const auto& row : cases) {
        TessalTaskSchedule schedule(utc(row.startsAt), row.recurrence, row.zone);
        auto next = schedule.nextRun(utc(row.after));
        if (row.expected == nullptr) {
            EXPECT_FALSE(next) << row.name;
            continue;
        }
        // A missing run ends the whole test, not just the row, because the lines below dereference
        // the result.
        ASSERT_TRUE(next) << row.name;
        // The run must be strictly later than the instant searched from. This is why a one-off
        // task has no run at its own start, while a daily one moves on by a day.
        EXPECT_GT(*next, utc(row.after)) << row.name;
        EXPECT_EQ(oracleLocalText(row.zone, *next), row.expected) << row.name;
        // The oracle's text stops at whole seconds, so the fraction needs its own check. With a
        // start at .250, searching from .100 finds the same day and searching from .250 the next.
        EXPECT_DOUBLE_EQ(fractionOf(*next), fractionOf(schedule.startsAt)) << row.name;
    }
}

TEST(TaskSchedule, NonFiniteInstantsHaveNoNextRun) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TessalTaskSchedule schedule(Date::fromReferenceSeconds(nan), TessalTaskRecurrence::daily, "Europe/Berlin");
    EXPECT_FALSE(schedule.nextRun(Date::fromReferenceSeconds(0)));
    // A finite start leaves the searched instant as the only reason for the two refusals that
    // follow.
    schedule.startsAt = Date::fromReferenceSeconds(0);
    EXPECT_FALSE(schedule.nextRun(Date::fromReferenceSeconds(nan)));
    EXPECT_FALSE(schedule.nextRun(Date::fromReferenceSeconds(std::numeric_limits<double>::infinity())));
}

TEST(TaskSchedule, Validation) {
    struct Case {
        double startsAt;
        const char* zone;
        bool valid;
    };
    // Any finite start passes, even a negative one; an unusable zone fails although the start is
    // fine.
    const Case cases[] = {
        {-1e9, "Europe/Berlin", true},
        {std::numeric_limits<double>::quiet_NaN(), "Europe/Berlin", false},
        {-std::numeric_limits<double>::infinity(), "Europe/Berlin", false},
        {0, "Mars/Olympus", false},
        {0, "Etc/Unknown", false},
        {0, "", false},
        {0, "UTC", true},
    };
    for (const auto& row : cases) {
        TessalTaskSchedule schedule(Date::fromReferenceSeconds(row.startsAt), TessalTaskRecurrence::once, row.zone);
        if (row.valid) {
            EXPECT_NO_THROW(schedule.validated()) << row.zone;
            continue;
        }
        try {
            schedule.validated();
            // Reached only if nothing was thrown. An exception of another type leaves the loop and
            // fails the test through GoogleTest.
            ADD_FAILURE() << row.zone;
        } catch (const TessalScheduledTaskError& error) {
            EXPECT_EQ(error.kind(), TessalScheduledTaskError::Kind::invalidSchedule);
        }
    }
}

TEST(TaskSchedule, Coding) {
    TessalTaskSchedule schedule(Date::fromReferenceSeconds(86400.25), TessalTaskRecurrence::weekly, "Europe/Istanbul");
    // The comparison is on exact text, so it fixes the key order, the unquoted number with its
    // fraction and the escaped slash in the zone name.
    EXPECT_EQ(json::writeCompact(json::encode(schedule)),
              R"({"startsAt":86400.25,"recurrence":"weekly","timeZoneIdentifier":"Europe\/Istanbul"})");
    // Decoding goes by key: the order differs from the encoded form and the unknown "extra" is
    // ignored.
    auto decoded = json::decode<TessalTaskSchedule>(
        json::parse(R"({"timeZoneIdentifier":"UTC","recurrence":"daily","startsAt":0,"extra":true})"));
    EXPECT_EQ(decoded, TessalTaskSchedule(Date::fromReferenceSeconds(0), TessalTaskRecurrence::daily, "UTC"));
    // In turn: an unknown recurrence, a known one in the wrong case, a number given as a string,
    // and a missing zone.
    for (const char* text : {R"({"startsAt":0,"recurrence":"monthly","timeZoneIdentifier":"UTC"})",
                             R"({"startsAt":0,"recurrence":"Daily","timeZoneIdentifier":"UTC"})",
                             R"({"startsAt":"0","recurrence":"daily","timeZoneIdentifier":"UTC"})",
                             R"({"startsAt":0,"recurrence":"daily"})"}) {
        EXPECT_THROW(json::decode<TessalTaskSchedule>(json::parse(text)), DecodingError) << text;
    }
    EXPECT_EQ(allTessalTaskRecurrences[1], TessalTaskRecurrence::daily);
}

}  // namespace
}  // namespace tessal
