/*
 * Converts thinking levels to raw strings and back, and uses that pair for JSON. The reverse
 * lookup relies on toRaw and the list of all levels, so the spellings exist in one place.
 */
#include "ModelDomain/Providers/TessalModelThinkingLevel.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"

namespace tessal {

std::string_view toRaw(TessalModelThinkingLevel level) {
    switch (level) {
        case TessalModelThinkingLevel::low:
            return "low";
        case TessalModelThinkingLevel::medium:
            return "medium";
        case TessalModelThinkingLevel::high:
            return "high";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return "low";
}

std::optional<TessalModelThinkingLevel> tessalModelThinkingLevelFromRaw(std::string_view rawValue) {
    // The match is exact, so "High" finds nothing. A level missing from the list could be written
    // but not read back.
    for (TessalModelThinkingLevel level : allTessalModelThinkingLevels) {
        if (toRaw(level) == rawValue) return level;
    }
    return std::nullopt;
}

void to_json(Json& json, TessalModelThinkingLevel level) { json = std::string(toRaw(level)); }

void from_json(const Json& json, TessalModelThinkingLevel& level) {
    const std::string raw = json::asString(json);
    if (auto parsed = tessalModelThinkingLevelFromRaw(raw)) {
        level = *parsed;
        return;
    }
    throw DecodingError("", "Cannot initialize TessalModelThinkingLevel from invalid String value " + raw + ".");
}

}  // namespace tessal
