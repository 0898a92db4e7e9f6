#include "TessalCore/Schedules/TessalTaskSchedule.h"

#include <cmath>
#include <cstdint>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "Platform/ZonedCalendar.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"

namespace tessal {
namespace {

constexpr std::array<std::pair<TessalTaskRecurrence, std::string_view>, 3> kRecurrences{{
    {TessalTaskRecurrence::once, "once"},
    {TessalTaskRecurrence::daily, "daily"},
    {TessalTaskRecurrence::weekly, "weekly"},
}};

// Enough days for a weekly run behind any gap; the searches end long before.
constexpr int kSearchDays = 400;

bool isFiniteValue(Date date) { return std::isfinite(date.referenceSeconds()); }

// Proleptic Gregorian day numbers (days since 1970-01-01) and back.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

// 1 (Sunday) to 7 (Saturday), as the calendar numbers weekdays.
int weekdayOf(std::int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7) + 1; }

struct Pattern {
    int hour;
    int minute;
    int second;
    std::optional<int> weekday;
};

// The first instant strictly later than `after` whose local time matches `pattern`.
// A time the clocks skip that day moves to the next existing hour with the same minute
// and second, on that day only: a day the clocks skip entirely, or whose remaining
// hours are all skipped, has no match, and the search goes on with the next day. A
// repeated time counts at its first occurrence only.
std::optional<Date> firstMatch(const ZonedCalendar& calendar, const Pattern& pattern, Date after) {
    auto local = calendar.fields(after);
    if (!local) return std::nullopt;
    const std::int64_t firstDay = daysFromCivil(local->year, local->month, local->day);
    for (int offset = 0; offset < kSearchDays; ++offset) {
        const std::int64_t days = firstDay + offset;
        if (pattern.weekday && weekdayOf(days) != *pattern.weekday) continue;
        const CivilDate date = civilFromDays(days);
        std::optional<Date> candidate;
        for (int laterHours = 0; pattern.hour + laterHours < 24 && !candidate; ++laterHours) {
            candidate = calendar.firstOccurrence(static_cast<int>(date.year), date.month, date.day,
                                                 pattern.hour + laterHours, pattern.minute, pattern.second);
        }
        if (candidate && *candidate > after) return candidate;
    }
    return std::nullopt;
}

}  // namespace

std::string_view toRaw(TessalTaskRecurrence recurrence) { return json::rawOf(kRecurrences, recurrence); }

std::optional<TessalTaskRecurrence> tessalTaskRecurrenceFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kRecurrences, rawValue);
}

const TessalTaskSchedule& TessalTaskSchedule::validated() const {
    if (!isFiniteValue(startsAt) || !ZonedCalendar::named(timeZoneIdentifier)) {
        throw TessalScheduledTaskError(TessalScheduledTaskError::Kind::invalidSchedule);
    }
    return *this;
}

std::optional<Date> TessalTaskSchedule::nextRun(Date after) const {
    if (!isFiniteValue(after) || !isFiniteValue(startsAt)) return std::nullopt;
    auto calendar = ZonedCalendar::named(timeZoneIdentifier);
    if (!calendar) return std::nullopt;
    if (startsAt > after) return startsAt;
    if (recurrence == TessalTaskRecurrence::once) return std::nullopt;

    auto start = calendar->fields(startsAt);
    if (!start) return std::nullopt;
    Pattern pattern{start->hour, start->minute, start->second, std::nullopt};
    if (recurrence == TessalTaskRecurrence::weekly) pattern.weekday = start->weekday;
    const double seconds = startsAt.referenceSeconds();
    const double fraction = seconds - std::floor(seconds);

    auto dayStart = calendar->startOfDay(after);
    auto dayEnd = calendar->startOfNextDay(after);
    if (!dayStart || !dayEnd) return std::nullopt;

    // From one second before the day's start, so that a run at midnight is found.
    auto first = firstMatch(*calendar, pattern, dayStart->addingSeconds(-1));
    if (!first) return std::nullopt;
    if (first->addingSeconds(fraction) > after) return first->addingSeconds(fraction);
    auto second = firstMatch(*calendar, pattern, dayEnd->addingSeconds(-1));
    if (!second) return std::nullopt;
    return second->addingSeconds(fraction);
}

bool TessalTaskSchedule::operator==(const TessalTaskSchedule& other) const {
    return startsAt == other.startsAt && recurrence == other.recurrence &&
           text::nfc(timeZoneIdentifier) == text::nfc(other.timeZoneIdentifier);
}

void to_json(Json& json, const TessalTaskSchedule& schedule) {
    json::ObjectWriter object(3);
    object.add("startsAt", json::dateJson(schedule.startsAt, JsonDateCoding::referenceSeconds));
    object.add("recurrence", std::string(toRaw(schedule.recurrence)));
    object.add("timeZoneIdentifier", schedule.timeZoneIdentifier);
    json = object.take();
}

void from_json(const Json& json, TessalTaskSchedule& schedule) {
    json::requireObject(json);
    schedule.startsAt =
        json::asDate(json::requiredValue(json, "startsAt"), "startsAt", JsonDateCoding::referenceSeconds);
    schedule.recurrence = json::asEnum<TessalTaskRecurrence>(json::requiredValue(json, "recurrence"), "recurrence",
                                                             tessalTaskRecurrenceFromRaw);
    schedule.timeZoneIdentifier = json::requiredString(json, "timeZoneIdentifier");
}

}  // namespace tessal
