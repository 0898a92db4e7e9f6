#pragma once

// When a scheduled task runs: a first instant, a recurrence and the IANA time zone whose
// wall-clock time the recurrence follows, with the next-run arithmetic of the feature.

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Date.h"
#include "Platform/Json.h"

namespace tessal {

enum class TessalTaskRecurrence { once, daily, weekly };

inline constexpr std::array<TessalTaskRecurrence, 3> allTessalTaskRecurrences{
    TessalTaskRecurrence::once, TessalTaskRecurrence::daily, TessalTaskRecurrence::weekly};

std::string_view toRaw(TessalTaskRecurrence recurrence);
// "once", "daily" or "weekly", exactly.
std::optional<TessalTaskRecurrence> tessalTaskRecurrenceFromRaw(std::string_view rawValue);

struct TessalTaskSchedule {
    Date startsAt;
    TessalTaskRecurrence recurrence = TessalTaskRecurrence::once;
    std::string timeZoneIdentifier;

    TessalTaskSchedule() = default;
    TessalTaskSchedule(Date startsAt, TessalTaskRecurrence recurrence, std::string timeZoneIdentifier)
        : startsAt(startsAt), recurrence(recurrence), timeZoneIdentifier(std::move(timeZoneIdentifier)) {}

    // This schedule, unchanged; throws TessalScheduledTaskError::invalidSchedule when
    // the start is not finite or the identifier names no time zone.
    const TessalTaskSchedule& validated() const;

    // The first run strictly later than `after`; none when there is no such run or the
    // schedule cannot be evaluated. Skipped wall times move to the next existing hour,
    // repeated ones match their first occurrence, runs keep the start's fraction of a second.
    std::optional<Date> nextRun(Date after) const;

    bool operator==(const TessalTaskSchedule& other) const;
};

void to_json(Json& json, const TessalTaskSchedule& schedule);
void from_json(const Json& json, TessalTaskSchedule& schedule);

}  // namespace tessal
