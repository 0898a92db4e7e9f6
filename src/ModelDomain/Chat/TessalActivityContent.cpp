/*
 * Gives each kind of activity line its stored word and finds the kind for a word again, with both
 * directions and the JSON functions resting on one table.
 */
#include "ModelDomain/Chat/TessalActivityContent.h"

#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using Kind = ResponseActivityEntryKind;
// These words are what stored logs contain, so changing one affects the reading of logs already
// written.
constexpr std::array<std::pair<Kind, std::string_view>, 3> kKindRawValues{{
    {Kind::status, "status"},
    {Kind::explanation, "explanation"},
    {Kind::tool, "tool"},
}};

}  // namespace

std::string_view toRaw(ResponseActivityEntryKind kind) { return json::rawOf(kKindRawValues, kind); }

std::optional<ResponseActivityEntryKind> responseActivityEntryKindFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kKindRawValues, rawValue);
}

// The view is copied into a string, so the JSON value owns its text.
void to_json(Json& json, ResponseActivityEntryKind kind) { json = std::string(toRaw(kind)); }

void from_json(const Json& json, ResponseActivityEntryKind& kind) {
    kind = json::asEnum<ResponseActivityEntryKind>(json, {}, responseActivityEntryKindFromRaw);
}

}  // namespace tessal
