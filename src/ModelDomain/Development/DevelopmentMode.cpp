#include "ModelDomain/Development/DevelopmentMode.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {
namespace {

constexpr std::array<std::pair<DevelopmentMode, std::string_view>, 2> kRawValues{{
    {DevelopmentMode::agent, "agent"},
    {DevelopmentMode::plan, "plan"},
}};

}  // namespace

std::string_view toRaw(DevelopmentMode mode) { return coding::rawOf(kRawValues, mode); }

std::optional<DevelopmentMode> developmentModeFromRaw(std::string_view rawValue) {
    return coding::fromRawIn(kRawValues, rawValue);
}

void to_json(Json& json, DevelopmentMode mode) { json = std::string(toRaw(mode)); }

void from_json(const Json& json, DevelopmentMode& mode) {
    mode = coding::enumValue<DevelopmentMode>(json, {}, developmentModeFromRaw);
}

}  // namespace tessal
