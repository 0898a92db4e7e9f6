#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

// The user's choice between a model's normal and fast service tier. Where the choice
// is optional, absent counts as `standard`.
enum class TessalResponseSpeed { standard, fast };

inline constexpr std::array<TessalResponseSpeed, 2> allTessalResponseSpeeds{TessalResponseSpeed::standard,
                                                                            TessalResponseSpeed::fast};

std::string_view toRaw(TessalResponseSpeed speed);  // "standard", "fast"
std::optional<TessalResponseSpeed> tessalResponseSpeedFromRaw(std::string_view rawValue);

void to_json(Json& json, TessalResponseSpeed speed);
void from_json(const Json& json, TessalResponseSpeed& speed);

}  // namespace tessal
