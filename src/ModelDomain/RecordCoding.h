#pragma once

// Shared reading and writing helpers of the record codings in this module; included
// by .cpp files only. Decoders report key paths relative to the value they were given;
// `inside` puts the enclosing key in front when a nested value fails, so paths are only
// built on failure.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal::coding {

// Re-raises `error` with `prefix` ("images[2]") in front of its path.
[[noreturn]] void rethrowInside(const DecodingError& error, std::string_view prefix);
[[noreturn]] void rethrowInsideElement(const DecodingError& error, std::string_view key, std::size_t index);
[[noreturn]] void fail(std::string_view key, std::string reason);

template <class F>
decltype(auto) inside(std::string_view key, F&& decode) {
    try {
        return decode();
    } catch (const DecodingError& error) {
        rethrowInside(error, key);
    }
}

template <class F>
decltype(auto) insideElement(std::string_view key, std::size_t index, F&& decode) {
    try {
        return decode();
    } catch (const DecodingError& error) {
        rethrowInsideElement(error, key, index);
    }
}

// Required member (missing or null fails); optional member (null when missing or null).
inline const Json& required(const Json& object, std::string_view key) {
    if (const Json* value = json::optionalValue(object, key)) return *value;
    return json::requiredValue(object, key);  // throws with the key's path
}
inline const Json* optional(const Json& object, std::string_view key) { return json::optionalValue(object, key); }

inline const std::string& stringValue(const Json& value, std::string_view key) {
    if (!value.is_string()) json::asString(value, key);  // throws
    return value.get_ref<const std::string&>();
}
inline const std::string& requiredString(const Json& object, std::string_view key) {
    return stringValue(required(object, key), key);
}
inline std::optional<std::string> optionalString(const Json& object, std::string_view key) {
    if (const Json* value = optional(object, key)) return stringValue(*value, key);
    return std::nullopt;
}
inline bool boolValue(const Json& value, std::string_view key) {
    if (!value.is_boolean()) json::asBool(value, key);  // throws
    return value.get<bool>();
}
inline const Json& arrayValue(const Json& value, std::string_view key) { return json::requireArray(value, key); }
inline const Json& objectValue(const Json& value, std::string_view key) { return json::requireObject(value, key); }

Uuid uuidValue(const Json& value, std::string_view key);
inline Uuid requiredUuid(const Json& object, std::string_view key) { return uuidValue(required(object, key), key); }
inline std::optional<Uuid> optionalUuid(const Json& object, std::string_view key) {
    if (const Json* value = optional(object, key)) return uuidValue(*value, key);
    return std::nullopt;
}

Date dateValue(const Json& value, std::string_view key, JsonDateCoding dates);
Json dateJson(Date date, JsonDateCoding dates);

// Base64 text to bytes; anything else fails.
std::string bytesValue(const Json& value, std::string_view key);

// A string that must be one raw value of an enumeration.
template <class Enum, class FromRaw>
Enum enumValue(const Json& value, std::string_view key, FromRaw fromRaw) {
    const std::string& raw = stringValue(value, key);
    if (auto parsed = fromRaw(raw)) return *parsed;
    fail(key, "The value \"" + raw + "\" is not one of the expected values.");
}

// Decodes every element of the array under `key` with `decodeElement(const Json&)`.
template <class T, class F>
std::vector<T> arrayOf(const Json& value, std::string_view key, F&& decodeElement) {
    const Json& array = arrayValue(value, key);
    std::vector<T> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const Json& element : array) {
        insideElement(key, index, [&] { result.push_back(decodeElement(element)); });
        ++index;
    }
    return result;
}

std::vector<std::string> stringArray(const Json& value, std::string_view key);

// Builds an object in key order without searching for existing keys.
class ObjectWriter {
public:
    explicit ObjectWriter(std::size_t capacity) : json_(Json::object()) {
        json_.get_ref<Json::object_t&>().reserve(capacity);
    }
    void add(std::string_view key, Json value) {
        json_.get_ref<Json::object_t&>().emplace_back(std::string(key), std::move(value));
    }
    Json take() { return std::move(json_); }

private:
    Json json_;
};

template <class T, class F>
Json arrayJson(const std::vector<T>& values, F&& encodeElement) {
    Json array = Json::array();
    array.get_ref<Json::array_t&>().reserve(values.size());
    for (const T& value : values) array.push_back(encodeElement(value));
    return array;
}

// Raw-value tables of the enumerations.
template <class Enum, std::size_t N>
std::string_view rawOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value) return raw;
    }
    return {};
}

template <class Enum, std::size_t N>
std::optional<Enum> fromRawIn(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [candidate, text] : table) {
        if (text == raw) return candidate;
    }
    return std::nullopt;
}

}  // namespace tessal::coding
