/*
 * Converts between instants and the wall-clock fields of one zone by loading and reading a single
 * ICU calendar. The factory sets that calendar up once, and copies of the object clone it. Queries
 * are const but overwrite the calendar, clearing it first so that no field is left from the call
 * before. One object must therefore not be queried from two threads at once; each needs its own
 * copy.
 */
#include "Platform/ZonedCalendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <cmath>

namespace tessal {
namespace {

// Seconds between the Unix epoch, from which ICU counts, and the zero point of Date.
constexpr double kUnixToReference = 978307200.0;

// ICU wants milliseconds: reference second 0 becomes 978307200000, and fromUDate undoes it.
UDate toUDate(Date date) { return (date.referenceSeconds() + kUnixToReference) * 1000.0; }
Date fromUDate(UDate millis) { return Date::fromReferenceSeconds(millis / 1000.0 - kUnixToReference); }

}  // namespace

// Keeps the ICU types out of the header. A moved-from ZonedCalendar has no State and may only be
// assigned to or destroyed, not queried or copied.
struct ZonedCalendar::State {
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

std::optional<ZonedCalendar> ZonedCalendar::named(std::string_view identifier) {
    auto name =
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(name));
    // ICU answers an unknown name with its "Etc/Unknown" zone rather than failing.
    icu::UnicodeString resolved;
    if (!zone || zone->getID(resolved) == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone, hence release(): keeping the pointer here as well would free
    // it twice.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // A wall time that occurs twice means its first occurrence; a skipped one is moved
    // past the gap (firstOccurrence tells the two apart by reading the fields back).
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    // Lenient fields roll over instead of failing, which startOfNextDay needs for day 32 and
    // firstOccurrence for an hour past 23.
    calendar->setLenient(true);
    auto state = std::make_unique<State>();
    state->calendar = std::move(calendar);
    return ZonedCalendar(std::string(identifier), std::move(state));
}

ZonedCalendar::ZonedCalendar(std::string identifier, std::unique_ptr<State> state)
    : identifier_(std::move(identifier)), state_(std::move(state)) {}

ZonedCalendar::ZonedCalendar(const ZonedCalendar& other)
    : identifier_(other.identifier_), state_(std::make_unique<State>()) {
    // The clone carries the zone and the wall-time options along, and keeps queries on one copy
    // from disturbing the other.
    state_->calendar.reset(other.state_->calendar->clone());
}

ZonedCalendar& ZonedCalendar::operator=(const ZonedCalendar& other) {
    // The copy is finished before anything here changes, so an exception while copying leaves this
    // object as it was.
    if (this != &other) *this = ZonedCalendar(other);
    return *this;
}

// Defaulted here because State is complete only in this file, and the unique_ptr must be able to
// destroy it.
ZonedCalendar::ZonedCalendar(ZonedCalendar&&) noexcept = default;
ZonedCalendar& ZonedCalendar::operator=(ZonedCalendar&&) noexcept = default;
ZonedCalendar::~ZonedCalendar() = default;

std::optional<LocalDateTime> ZonedCalendar::fields(Date instant) const {
    // Rounds down, also before the reference point: -0.5 belongs to second -1, where truncation
    // would give 0.
    double seconds = std::floor(instant.referenceSeconds());
    // floor passes NaN and infinities through, so one test after it catches them.
    if (!std::isfinite(seconds)) return std::nullopt;
    auto& calendar = *state_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.setTime(toUDate(Date::fromReferenceSeconds(seconds)), status);
    LocalDateTime local;
    // The extended year runs on through zero and below, so no era has to be reported with it.
    local.year = calendar.get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0; LocalDateTime counts from 1. Each setter below subtracts the 1
    // again.
    local.month = calendar.get(UCAL_MONTH, status) + 1;
    local.day = calendar.get(UCAL_DATE, status);
    local.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
    local.minute = calendar.get(UCAL_MINUTE, status);
    local.second = calendar.get(UCAL_SECOND, status);
    local.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    // ICU calls do nothing once the status holds a failure, so one check covers all the reads
    // above.
    if (U_FAILURE(status)) return std::nullopt;
    return local;
}

std::optional<Date> ZonedCalendar::startOfDay(Date instant) const {
    auto local = fields(instant);
    if (!local) return std::nullopt;
    auto& calendar = *state_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, local->year);
    calendar.set(UCAL_MONTH, local->month - 1);
    calendar.set(UCAL_DATE, local->day);
    // Minute and second stay cleared and count as 0. Where clocks skip midnight, the calendar's
    // skipped-time option gives the first valid instant, such as 01:00; where midnight occurs
    // twice, the first is taken.
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(millis);
}

std::optional<Date> ZonedCalendar::startOfNextDay(Date instant) const {
    auto local = fields(instant);
    if (!local) return std::nullopt;
    auto& calendar = *state_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, local->year);
    calendar.set(UCAL_MONTH, local->month - 1);
    // Steps the date rather than adding 24 hours, since a day with a clock change may last 23 or
    // 25. 31 January gives 32 January, which rolls over to 1 February.
    calendar.set(UCAL_DATE, local->day + 1);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(millis);
}

std::optional<Date> ZonedCalendar::firstOccurrence(int year, int month, int day, int hour, int minute,
                                                   int second) const {
    auto& calendar = *state_->calendar;
    UErrorCode status = U_ZERO_ERROR;
    // The wall time wanted, normalised (an hour past 23 runs into the next days).
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, year);
    calendar.set(UCAL_MONTH, month - 1);
    calendar.set(UCAL_DATE, day);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    // For a skipped time this is the end of the gap: 02:30 becomes 03:00 when clocks jump from
    // 02:00 to 03:00. The instant must be taken now, because fields() reloads the same calendar.
    UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // What the fields would be without any zone offset change tells the wall time
    // asked for; an instant whose fields differ lies past a gap.
    auto resolved = fields(fromUDate(millis));
    icu::GregorianCalendar wanted(*icu::TimeZone::getGMT(), status);
    if (U_FAILURE(status) || !resolved) return std::nullopt;
    // Must roll over just as the zone's calendar does: 25:10 on 3 March has to become 01:10 on 4
    // March in both, or the comparison would reject a valid time.
    wanted.setLenient(true);
    wanted.clear();
    wanted.set(UCAL_EXTENDED_YEAR, year);
    wanted.set(UCAL_MONTH, month - 1);
    wanted.set(UCAL_DATE, day);
    wanted.set(UCAL_HOUR_OF_DAY, hour);
    wanted.set(UCAL_MINUTE, minute);
    wanted.set(UCAL_SECOND, second);
    wanted.getTime(status);
    int wantedYear = wanted.get(UCAL_EXTENDED_YEAR, status);
    int wantedMonth = wanted.get(UCAL_MONTH, status) + 1;
    int wantedDay = wanted.get(UCAL_DATE, status);
    int wantedHour = wanted.get(UCAL_HOUR_OF_DAY, status);
    int wantedMinute = wanted.get(UCAL_MINUTE, status);
    int wantedSecond = wanted.get(UCAL_SECOND, status);
    if (U_FAILURE(status)) return std::nullopt;
    // In the 02:30 example the hour differs, 3 against 2, so the time does not exist on that date.
    // A repeated time has equal fields in both passes and gets through.
    if (resolved->year != wantedYear || resolved->month != wantedMonth || resolved->day != wantedDay ||
        resolved->hour != wantedHour || resolved->minute != wantedMinute || resolved->second != wantedSecond) {
        return std::nullopt;
    }
    return fromUDate(millis);
}

}  // namespace tessal
