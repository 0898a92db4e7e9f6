/*
 * Converts activity categories to and from their raw names and JSON, with one table behind both
 * directions.
 */
#include "ModelDomain/Basics/TessalActivityCategory.h"

#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using Category = TessalActivityCategory;
// These strings are the coded form, so changing one stops data written with the old name from
// decoding to its category. A new category needs a row here besides its enum case.
constexpr std::array<std::pair<Category, std::string_view>, 9> kCategoryRawValues{{
    {Category::files, "files"},
    {Category::read, "read"},
    {Category::search, "search"},
    {Category::edit, "edit"},
    {Category::command, "command"},
    {Category::integration, "integration"},
    {Category::question, "question"},
    {Category::agents, "agents"},
    {Category::general, "general"},
}};

}  // namespace

std::string_view toRaw(TessalActivityCategory category) { return json::rawOf(kCategoryRawValues, category); }

std::optional<TessalActivityCategory> tessalActivityCategoryFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kCategoryRawValues, rawValue);
}

void to_json(Json& json, TessalActivityCategory category) { json = std::string(toRaw(category)); }

// Decoding uses the same exact lookup as the function above, so "Files" does not match "files".
void from_json(const Json& json, TessalActivityCategory& category) {
    category = json::asEnum<TessalActivityCategory>(json, {}, tessalActivityCategoryFromRaw);
}

}  // namespace tessal
