#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

// What a catalogue model is for: `coding` rows may drive the development agent,
// `helper` rows only routing and chat.
enum class ModelRole { coding, helper };

std::string_view toRaw(ModelRole role);
std::optional<ModelRole> modelRoleFromRaw(std::string_view raw);

// JSON: the raw value; any other string fails with DecodingError.
void to_json(Json& json, ModelRole role);
void from_json(const Json& json, ModelRole& role);

}  // namespace tessal
