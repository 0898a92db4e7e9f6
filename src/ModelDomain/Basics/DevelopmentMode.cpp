/*
 * Converts the development mode to and from its raw name and JSON. One table serves both
 * directions, so a new mode needs a row here as well as its enum case and its entry in the
 * header's list.
 */
#include "ModelDomain/Basics/DevelopmentMode.h"

#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

constexpr std::array<std::pair<DevelopmentMode, std::string_view>, 2> kModeRawValues{{
    {DevelopmentMode::agent, "agent"},
    {DevelopmentMode::plan, "plan"},
}};

}  // namespace

std::string_view toRaw(DevelopmentMode mode) { return json::rawOf(kModeRawValues, mode); }

std::optional<DevelopmentMode> developmentModeFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kModeRawValues, rawValue);
}

void to_json(Json& json, DevelopmentMode mode) { json = std::string(toRaw(mode)); }

void from_json(const Json& json, DevelopmentMode& mode) {
    mode = json::asEnum<DevelopmentMode>(json, {}, developmentModeFromRaw);
}

}  // namespace tessal
