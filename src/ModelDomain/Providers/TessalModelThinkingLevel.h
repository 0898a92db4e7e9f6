#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

// A thinking level a user can choose and a connection can store.
enum class TessalModelThinkingLevel { low, medium, high };

inline constexpr std::array<TessalModelThinkingLevel, 3> allTessalModelThinkingLevels{
    TessalModelThinkingLevel::low, TessalModelThinkingLevel::medium, TessalModelThinkingLevel::high};

std::string_view toRaw(TessalModelThinkingLevel level);  // "low", "medium", "high"
std::optional<TessalModelThinkingLevel> tessalModelThinkingLevelFromRaw(std::string_view rawValue);

void to_json(Json& json, TessalModelThinkingLevel level);
void from_json(const Json& json, TessalModelThinkingLevel& level);

}  // namespace tessal
