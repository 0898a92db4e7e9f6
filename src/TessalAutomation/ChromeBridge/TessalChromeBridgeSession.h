#pragma once

// The presence record of one connected extension, kept as session.json in its session
// folder and refreshed by the host at every sign of life.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

class JsonView;

struct TessalChromeBridgeSession {
    static constexpr double livenessSeconds = 15;

    Uuid id;
    std::string extensionID;
    Date updatedAt;  // written as milliseconds since 1970

    // Stamped at most 15 seconds before `now` (not after it), by a well-formed extension.
    bool isLive(Date now) const;

    bool operator==(const TessalChromeBridgeSession&) const = default;
};

// Whether `text` is an extension identifier: 32 letters from "a" to "p".
bool isChromeExtensionID(std::string_view text);

void to_json(Json& json, const TessalChromeBridgeSession& session);
void from_json(const JsonView& json, TessalChromeBridgeSession& session);

}  // namespace tessal
