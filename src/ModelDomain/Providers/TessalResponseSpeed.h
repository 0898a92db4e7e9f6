#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace tessal {

// The user's choice between a model's normal and fast service tier. Where the choice
// is optional, absent counts as `standard`.
enum class TessalResponseSpeed { standard, fast };

inline constexpr std::array<TessalResponseSpeed, 2> allTessalResponseSpeeds{TessalResponseSpeed::standard,
                                                                             TessalResponseSpeed::fast};

std::string_view toRaw(TessalResponseSpeed speed);  // "standard", "fast"
std::optional<TessalResponseSpeed> tessalResponseSpeedFromRaw(std::string_view rawValue);

void to_json(nlohmann::ordered_json& json, TessalResponseSpeed speed);
void from_json(const nlohmann::ordered_json& json, TessalResponseSpeed& speed);
TessalResponseSpeed decodeTessalResponseSpeed(const nlohmann::ordered_json& json, std::string_view path = {});

}  // namespace tessal
