#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tessal {

// A thinking level a user can choose and a connection can store.
enum class TessalModelThinkingLevel { low, medium, high };

inline constexpr std::array<TessalModelThinkingLevel, 3> allTessalModelThinkingLevels{
    TessalModelThinkingLevel::low, TessalModelThinkingLevel::medium, TessalModelThinkingLevel::high};

std::string_view toRaw(TessalModelThinkingLevel level);  // "low", "medium", "high"
std::optional<TessalModelThinkingLevel> tessalModelThinkingLevelFromRaw(std::string_view rawValue);

void to_json(nlohmann::ordered_json& json, TessalModelThinkingLevel level);
void from_json(const nlohmann::ordered_json& json, TessalModelThinkingLevel& level);
TessalModelThinkingLevel decodeTessalModelThinkingLevel(const nlohmann::ordered_json& json,
                                                        std::string_view path = {});

}  // namespace tessal
