/*
 * Turns dates into label text through ICU formatters that are made on first use and then kept, and
 * decides whether a date falls on today or yesterday. The constructor settles time zone and locale
 * once and stores them in a State that copies of a DateLabels share. The label methods only pick a
 * Kind; State::format does the work under the State's mutex, and relativeDay takes the same mutex
 * to use the calendar. systemTimeZone supplies the zone when the caller names none that can be
 * used.
 */
#include "Platform/DateLabels.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include "Platform/Locale.h"
#include "Platform/ZonedCalendar.h"

namespace tessal::locale {
namespace {

std::string labelUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The formatters a DateLabels makes as they are first asked for: each costs ICU a search
// through its locale data, and most views ask for one or two of them.
enum Kind {
    // Order matters: the six values before monthDayKind index the two style tables in makeFormat,
    // and kindCount sizes the cache, so it stays last.
    shortTimeKind,
    mediumTimeKind,
    shortDateKind,
    mediumDateKind,
    longDateKind,
    mediumDateShortTimeKind,
    monthDayKind,
    kindCount
};

// Returns null when ICU cannot make the formatter; State::format then falls back to ISO-8601 text.
std::unique_ptr<icu::DateFormat> makeFormat(Kind kind, const icu::Locale& locale, const icu::TimeZone& zone) {
    using Style = icu::DateFormat::EStyle;
    std::unique_ptr<icu::DateFormat> format;
    if (kind == monthDayKind) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(u"MMMd"), locale, status));
        if (U_FAILURE(status)) format.reset();
    } else {
        // Both tables are read with the same index: mediumDateShortTimeKind is 5, which gives
        // kMedium for the date and kShort for the time.
        static constexpr Style dateStyles[] = {Style::kNone,   Style::kNone, Style::kShort,
                                               Style::kMedium, Style::kLong, Style::kMedium};
        static constexpr Style timeStyles[] = {Style::kShort, Style::kMedium, Style::kNone,
                                               Style::kNone,  Style::kNone,   Style::kShort};
        format.reset(icu::DateFormat::createDateTimeInstance(dateStyles[kind], timeStyles[kind], locale));
    }
    // The formatter takes its own copy of the zone, so it does not depend on the caller's object.
    if (format) format->setTimeZone(zone);
    return format;
}

bool sameLocalDay(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

std::string systemTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString identifier;
    if (zone) zone->getID(identifier);
    // ICU reports a host zone it cannot identify under a special unknown identifier, which must
    // not pass for a real zone.
    if (!zone || identifier.isEmpty() || identifier == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return "Etc/UTC";
    auto name = labelUtf8(identifier);
    // The name is returned only if ZonedCalendar accepts it too, so formatters and calendar can
    // work in the same zone.
    if (!ZonedCalendar::named(name)) return "Etc/UTC";
    return name;
}

struct DateLabels::State {
    // ICU's date formatters and the calendar keep working state while they format.
    std::mutex mutex;
    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    // Two levels of empty: no optional value means the kind was never asked for, a stored null
    // means ICU failed once and is not asked again.
    std::array<std::optional<std::unique_ptr<icu::DateFormat>>, kindCount> formats;
    std::optional<ZonedCalendar> calendar;

    // Formats under the lock; the ISO-8601 text when ICU made no formatter, nothing for a
    // date that is not a finite instant.
    std::string format(Kind kind, Date date) {
        if (!std::isfinite(date.unixSeconds())) return {};
        std::lock_guard lock(mutex);
        auto& slot = formats[kind];
        if (!slot) slot = makeFormat(kind, locale, *zone);
        if (!*slot) return date.iso8601();
        // ICU counts dates in milliseconds since 1970, so 1.5 Unix seconds are passed as 1500.
        icu::UnicodeString text;
        (*slot)->format(date.unixSeconds() * 1000.0, text);
        return labelUtf8(text);
    }
};

DateLabels::DateLabels(std::string_view language, std::string_view timeZone)
    : language_(interfaceLocaleId(language)), state_(std::make_shared<State>()) {
    state_->calendar = timeZone.empty() ? std::nullopt : ZonedCalendar::named(timeZone);
    // Reached for an empty zone name as well as for one that ZonedCalendar rejects.
    if (!state_->calendar) state_->calendar = ZonedCalendar::named(systemTimeZone());
    timeZone_ = state_->calendar ? state_->calendar->identifier() : std::string("Etc/UTC");

    // Days are Gregorian whatever calendar the language would otherwise bring.
    state_->locale = icu::Locale(language_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // Must follow the assignment of the locale, which would discard the keyword, and precede the
    // first label, because formatters are built from this locale later.
    state_->locale.setKeywordValue("calendar", "gregorian", status);
    state_->zone.reset(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone_.data(), static_cast<int32_t>(timeZone_.size())))));
}

// These methods can be const and still fill the cache, since the State lies behind a pointer.
std::string DateLabels::shortTime(Date date) const { return state_->format(shortTimeKind, date); }
std::string DateLabels::mediumTime(Date date) const { return state_->format(mediumTimeKind, date); }
std::string DateLabels::shortDate(Date date) const { return state_->format(shortDateKind, date); }
std::string DateLabels::mediumDate(Date date) const { return state_->format(mediumDateKind, date); }
std::string DateLabels::longDate(Date date) const { return state_->format(longDateKind, date); }
std::string DateLabels::monthDay(Date date) const { return state_->format(monthDayKind, date); }
std::string DateLabels::mediumDateShortTime(Date date) const { return state_->format(mediumDateShortTimeKind, date); }

RelativeDay DateLabels::relativeDay(Date date, Date now) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->calendar) return RelativeDay::other;
    const auto& calendar = *state_->calendar;
    const auto day = calendar.fields(date);
    const auto today = calendar.fields(now);
    if (!day || !today) return RelativeDay::other;
    // Compares calendar days, not elapsed time: 23:59 and 00:01 two minutes later are different
    // days.
    if (sameLocalDay(*day, *today)) return RelativeDay::today;
    // The last second before today's first instant lies on the day before.
    const auto startOfToday = calendar.startOfDay(now);
    if (!startOfToday) return RelativeDay::other;
    // Going back 24 hours from now could skip a day: at 00:30 after a 23-hour day it lands at
    // 23:30 two days back.
    const auto yesterday = calendar.fields(startOfToday->addingSeconds(-1));
    if (yesterday && sameLocalDay(*day, *yesterday)) return RelativeDay::yesterday;
    return RelativeDay::other;
}

}  // namespace tessal::locale
