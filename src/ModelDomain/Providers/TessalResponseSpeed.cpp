/*
 * Converts response speeds to raw strings and back, with JSON conversion on top; unknown text is
 * an error when decoding, not a fallback to standard.
 */
#include "ModelDomain/Providers/TessalResponseSpeed.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

// Every value but fast reads as "standard". The reverse lookup compares against this result, so
// each speed needs a distinct string.
std::string_view toRaw(TessalResponseSpeed speed) { return speed == TessalResponseSpeed::fast ? "fast" : "standard"; }

std::optional<TessalResponseSpeed> tessalResponseSpeedFromRaw(std::string_view rawValue) {
    for (TessalResponseSpeed speed : allTessalResponseSpeeds) {
        if (toRaw(speed) == rawValue) return speed;
    }
    return std::nullopt;
}

void to_json(Json& json, TessalResponseSpeed speed) { json = std::string(toRaw(speed)); }

void from_json(const Json& json, TessalResponseSpeed& speed) {
    const std::string raw = json::asString(json);
    if (auto parsed = tessalResponseSpeedFromRaw(raw)) {
        // The target is written only on a match, so it keeps its value when decoding throws.
        speed = *parsed;
        return;
    }
    throw DecodingError("", "Cannot initialize TessalResponseSpeed from invalid String value " + raw + ".");
}

}  // namespace tessal
