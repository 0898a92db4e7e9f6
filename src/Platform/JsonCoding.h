#pragma once

// The templates of the record codecs that need the full nlohmann header; included by
// .cpp files only (headers declare codecs with Platform/Json.h). The codec shape is
// described at the top of Platform/Json.h.

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Json.h"

namespace tessal::json {

// A record through its own `to_json` / `from_json`, with the trailing parameter of its
// codec when it has one: `encode(message, JsonDateCoding::iso8601)`.
template <class T, class... Context>
Json encode(const T& value, const Context&... context) {
    Json json;
    to_json(json, value, context...);
    return json;
}

template <class T, class... Context>
T decode(const Json& json, const Context&... context) {
    T value;
    from_json(json, value, context...);
    return value;
}

// The member `key` of `object` through its record's `from_json`; a failure inside it is
// named "key.…". A missing or null required member fails at "key"; an optional one is absent.
template <class T, class... Context>
T requiredMember(const Json& object, std::string_view key, const Context&... context) {
    const Json& value = requiredValue(object, key);
    return inside(key, [&] { return decode<T>(value, context...); });
}

template <class T, class... Context>
std::optional<T> optionalMember(const Json& object, std::string_view key, const Context&... context) {
    const Json* value = optionalValue(object, key);
    if (value == nullptr) return std::nullopt;
    return inside(key, [&] { return decode<T>(*value, context...); });
}

// The elements of the array `value` (at `path`), each through its record's `from_json`;
// a failing element is named "path[index]".
template <class T, class... Context>
std::vector<T> decodeArray(const Json& value, std::string_view path, const Context&... context) {
    const Json& array = requireArray(value, path);
    std::vector<T> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const Json& element : array) {
        insideElement(path, index, [&] { from_json(element, result.emplace_back(), context...); });
        ++index;
    }
    return result;
}

template <class T, class... Context>
Json encodeArray(const std::vector<T>& values, const Context&... context) {
    Json array = Json::array();
    auto& elements = array.get_ref<Json::array_t&>();
    elements.reserve(values.size());
    for (const T& value : values) to_json(elements.emplace_back(), value, context...);
    return array;
}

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

// Raw-value tables of the enumerations: the raw value of a case, and the case of a raw value.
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

}  // namespace tessal::json
