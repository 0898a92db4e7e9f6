#pragma once

// Field readers shared by the bridge records' decoders: a required member fails with the
// JSON reader's own error at its key path, an optional one is absent when missing or null.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Json.h"
#include "Platform/JsonReader.h"
#include "Platform/Uuid.h"

namespace tessal::chrome_bridge_fields {

inline JsonView required(const JsonView& object, std::string_view key) {
    if (auto value = object.member(key)) return *value;
    json::fail(key, "The key \"" + std::string(key) + "\" is missing.");
}

inline Uuid uuid(const JsonView& value, std::string_view path) {
    const std::string_view text = value.asString(path);
    if (auto id = Uuid::parse(text)) return *id;
    json::fail(path, "The text \"" + std::string(text) + "\" is not a UUID.");
}

inline std::optional<std::string> optionalString(const JsonView& object, std::string_view key) {
    if (auto value = object.member(key)) return std::string(value->asString(key));
    return std::nullopt;
}

inline std::optional<std::int64_t> optionalInt(const JsonView& object, std::string_view key) {
    if (auto value = object.member(key)) return value->asInt(key);
    return std::nullopt;
}

}  // namespace tessal::chrome_bridge_fields
