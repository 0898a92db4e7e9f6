#include "Platform/DateLabels.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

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

std::unique_ptr<icu::DateFormat> labelFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle,
                                             const icu::Locale& locale, const icu::TimeZone& zone) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, locale));
    if (format) format->setTimeZone(zone);
    return format;
}

// Formats under the lock; the ISO-8601 text when ICU made no formatter, nothing for a
// date that is not a finite instant.
std::string formatLabel(std::mutex& mutex, const std::unique_ptr<icu::DateFormat>& format, Date date) {
    if (!std::isfinite(date.unixSeconds())) return {};
    std::lock_guard lock(mutex);
    if (!format) return date.iso8601();
    icu::UnicodeString text;
    format->format(date.unixSeconds() * 1000.0, text);
    return labelUtf8(text);
}

bool sameLocalDay(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

std::string systemTimeZone() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString identifier;
    if (zone) zone->getID(identifier);
    if (!zone || identifier.isEmpty() || identifier == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return "Etc/UTC";
    auto name = labelUtf8(identifier);
    if (!ZonedCalendar::named(name)) return "Etc/UTC";
    return name;
}

struct DateLabels::State {
    // ICU's date formatters and the calendar keep working state while they format.
    std::mutex mutex;
    std::unique_ptr<icu::DateFormat> shortTime;
    std::unique_ptr<icu::DateFormat> mediumTime;
    std::unique_ptr<icu::DateFormat> shortDate;
    std::unique_ptr<icu::DateFormat> mediumDate;
    std::unique_ptr<icu::DateFormat> longDate;
    std::unique_ptr<icu::DateFormat> mediumDateShortTime;
    std::unique_ptr<icu::DateFormat> monthDay;
    std::optional<ZonedCalendar> calendar;
};

DateLabels::DateLabels(std::string_view language, std::string_view timeZone)
    : language_(interfaceLocaleId(language)), state_(std::make_shared<State>()) {
    state_->calendar = timeZone.empty() ? std::nullopt : ZonedCalendar::named(timeZone);
    if (!state_->calendar) state_->calendar = ZonedCalendar::named(systemTimeZone());
    timeZone_ = state_->calendar ? state_->calendar->identifier() : std::string("Etc/UTC");

    // Days are Gregorian whatever calendar the language would otherwise bring.
    icu::Locale locale(language_.c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone_.data(), static_cast<int32_t>(timeZone_.size())))));
    using Style = icu::DateFormat::EStyle;
    state_->shortTime = labelFormat(Style::kNone, Style::kShort, locale, *zone);
    state_->mediumTime = labelFormat(Style::kNone, Style::kMedium, locale, *zone);
    state_->shortDate = labelFormat(Style::kShort, Style::kNone, locale, *zone);
    state_->mediumDate = labelFormat(Style::kMedium, Style::kNone, locale, *zone);
    state_->longDate = labelFormat(Style::kLong, Style::kNone, locale, *zone);
    state_->mediumDateShortTime = labelFormat(Style::kMedium, Style::kShort, locale, *zone);
    status = U_ZERO_ERROR;
    state_->monthDay.reset(icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString(u"MMMd"), locale, status));
    if (U_FAILURE(status))
        state_->monthDay.reset();
    else if (state_->monthDay)
        state_->monthDay->setTimeZone(*zone);
}

std::string DateLabels::shortTime(Date date) const { return formatLabel(state_->mutex, state_->shortTime, date); }
std::string DateLabels::mediumTime(Date date) const { return formatLabel(state_->mutex, state_->mediumTime, date); }
std::string DateLabels::shortDate(Date date) const { return formatLabel(state_->mutex, state_->shortDate, date); }
std::string DateLabels::mediumDate(Date date) const { return formatLabel(state_->mutex, state_->mediumDate, date); }
std::string DateLabels::longDate(Date date) const { return formatLabel(state_->mutex, state_->longDate, date); }
std::string DateLabels::monthDay(Date date) const { return formatLabel(state_->mutex, state_->monthDay, date); }
std::string DateLabels::mediumDateShortTime(Date date) const {
    return formatLabel(state_->mutex, state_->mediumDateShortTime, date);
}

RelativeDay DateLabels::relativeDay(Date date, Date now) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->calendar) return RelativeDay::other;
    const auto& calendar = *state_->calendar;
    const auto day = calendar.fields(date);
    const auto today = calendar.fields(now);
    if (!day || !today) return RelativeDay::other;
    if (sameLocalDay(*day, *today)) return RelativeDay::today;
    // The last second before today's first instant lies on the day before.
    const auto startOfToday = calendar.startOfDay(now);
    if (!startOfToday) return RelativeDay::other;
    const auto yesterday = calendar.fields(startOfToday->addingSeconds(-1));
    if (yesterday && sameLocalDay(*day, *yesterday)) return RelativeDay::yesterday;
    return RelativeDay::other;
}

}  // namespace tessal::locale
