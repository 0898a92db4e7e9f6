#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ModelDomain/Basics/TessalActivityCategory.h"
#include "Platform/Json.h"

namespace tessal {

// What one activity line is; also reachable as ResponseActivity::Entry::Kind.
enum class ResponseActivityEntryKind { status, explanation, tool };

inline constexpr std::array<ResponseActivityEntryKind, 3> allResponseActivityEntryKinds{
    ResponseActivityEntryKind::status, ResponseActivityEntryKind::explanation, ResponseActivityEntryKind::tool};

std::string_view toRaw(ResponseActivityEntryKind kind);
std::optional<ResponseActivityEntryKind> responseActivityEntryKindFromRaw(std::string_view rawValue);

void to_json(Json& json, ResponseActivityEntryKind kind);
void from_json(const Json& json, ResponseActivityEntryKind& kind);

// What one line of a response activity log shows. It has no JSON object of its own:
// an entry of the log writes these fields flat beside its id and date.
struct TessalActivityContent {
    using Kind = ResponseActivityEntryKind;

    Kind kind = Kind::status;
    std::string title;
    std::optional<std::string> detail;
    std::optional<TessalActivityCategory> category;

    TessalActivityContent() = default;
    TessalActivityContent(Kind kind, std::string title, std::optional<std::string> detail,
                          std::optional<TessalActivityCategory> category)
        : kind(kind), title(std::move(title)), detail(std::move(detail)), category(category) {}

    bool operator==(const TessalActivityContent&) const = default;
};

}  // namespace tessal
