#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>

#include "Platform/Date.h"
#include "Platform/Json.h"

namespace tessal {

class Clock;

// A text snapshot of one application's accessibility tree. A line that an action may
// target begins, after optional white space, with its number in square brackets.
struct AgentSnapshot {
    static constexpr double freshnessSeconds = 30;

    std::string applicationID;
    std::string text;
    Date capturedAt;

    bool operator==(const AgentSnapshot&) const = default;

    // Taken less than 30 seconds ago and not in the future.
    bool isFresh() const;
    bool isFresh(const Clock& clock) const;
    // The element numbers the text offers.
    std::set<std::int64_t> elementIDs() const;
};

// "capturedAt" is written as seconds since 2001-01-01; reading accepts that number or
// an ISO-8601 text.
void to_json(Json& json, const AgentSnapshot& snapshot);
void from_json(const Json& json, AgentSnapshot& snapshot);

}  // namespace tessal
