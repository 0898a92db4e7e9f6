#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

// The area of work one activity line belongs to; raw values equal the case names.
enum class TessalActivityCategory { files, read, search, edit, command, integration, question, agents, general };

inline constexpr std::array<TessalActivityCategory, 9> allTessalActivityCategories{
    TessalActivityCategory::files,    TessalActivityCategory::read,    TessalActivityCategory::search,
    TessalActivityCategory::edit,     TessalActivityCategory::command, TessalActivityCategory::integration,
    TessalActivityCategory::question, TessalActivityCategory::agents,  TessalActivityCategory::general};

std::string_view toRaw(TessalActivityCategory category);
// Exact, case-sensitive; nullopt for any other text.
std::optional<TessalActivityCategory> tessalActivityCategoryFromRaw(std::string_view rawValue);

void to_json(Json& json, TessalActivityCategory category);
void from_json(const Json& json, TessalActivityCategory& category);

}  // namespace tessal
