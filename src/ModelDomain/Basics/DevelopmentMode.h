#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

// Whether the agent may change the project ("agent") or only inspect and plan ("plan").
enum class DevelopmentMode { agent, plan };

inline constexpr std::array<DevelopmentMode, 2> allDevelopmentModes{DevelopmentMode::agent, DevelopmentMode::plan};

std::string_view toRaw(DevelopmentMode mode);
std::optional<DevelopmentMode> developmentModeFromRaw(std::string_view rawValue);

void to_json(Json& json, DevelopmentMode mode);
void from_json(const Json& json, DevelopmentMode& mode);

}  // namespace tessal
