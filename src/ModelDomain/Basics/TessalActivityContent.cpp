/*
 * Maps the three activity line kinds to their stored words and back through one table, which the
 * JSON functions reach through the same two lookups, so writing and reading use the same words.
 */
#include "ModelDomain/Basics/TessalActivityContent.h"

#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

using EntryKind = ResponseActivityEntryKind;
// A new kind needs a row and a larger size here, and also a place in the header's list of all
// kinds.
constexpr std::array<std::pair<EntryKind, std::string_view>, 3> kEntryKindRawValues{{
    {EntryKind::status, "status"},
    {EntryKind::explanation, "explanation"},
    {EntryKind::tool, "tool"},
}};

}  // namespace

std::string_view toRaw(ResponseActivityEntryKind kind) { return json::rawOf(kEntryKindRawValues, kind); }

std::optional<ResponseActivityEntryKind> responseActivityEntryKindFromRaw(std::string_view rawValue) {
    return json::fromRawIn(kEntryKindRawValues, rawValue);
}

void to_json(Json& json, ResponseActivityEntryKind kind) { json = std::string(toRaw(kind)); }

void from_json(const Json& json, ResponseActivityEntryKind& kind) {
    kind = json::asEnum<ResponseActivityEntryKind>(json, {}, responseActivityEntryKindFromRaw);
}

}  // namespace tessal
