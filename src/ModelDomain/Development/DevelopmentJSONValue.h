#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

class JsonView;

class DevelopmentJSONValue;

// A JSON object (keys unique, order irrelevant) and a JSON array of values.
using DevelopmentJSONObject = std::map<std::string, DevelopmentJSONValue>;
using DevelopmentJSONArray = std::vector<DevelopmentJSONValue>;

// The system's one in-memory JSON value: tool arguments, tool schemas, MCP parameters.
// Every number is a double; integral values are written without a fraction.
class DevelopmentJSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };

    // Deeper values are refused when read, so that no input can exhaust the stack while
    // it is decoded, compared, written or destroyed.
    static constexpr int maximumDepth = 512;

    DevelopmentJSONValue() : value_(nullptr) {}
    DevelopmentJSONValue(std::nullptr_t) : value_(nullptr) {}
    DevelopmentJSONValue(std::string text) : value_(std::move(text)) {}
    DevelopmentJSONValue(std::string_view text) : value_(std::string(text)) {}
    DevelopmentJSONValue(const char* text) : value_(std::string(text)) {}
    template <class T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
    DevelopmentJSONValue(T flag) : value_(flag) {}
    template <class T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    DevelopmentJSONValue(T number) : value_(static_cast<double>(number)) {}
    DevelopmentJSONValue(DevelopmentJSONObject object) : value_(std::move(object)) {}
    DevelopmentJSONValue(DevelopmentJSONArray array) : value_(std::move(array)) {}

    static DevelopmentJSONValue string(std::string text) { return DevelopmentJSONValue(std::move(text)); }
    static DevelopmentJSONValue number(double value) { return DevelopmentJSONValue(value); }
    static DevelopmentJSONValue boolean(bool flag) { return DevelopmentJSONValue(flag); }
    static DevelopmentJSONValue object(DevelopmentJSONObject members) {
        return DevelopmentJSONValue(std::move(members));
    }
    static DevelopmentJSONValue array(DevelopmentJSONArray elements) {
        return DevelopmentJSONValue(std::move(elements));
    }
    static DevelopmentJSONValue null() { return DevelopmentJSONValue(); }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The payload when the value is of that case; null / nullopt otherwise.
    const std::string* stringValue() const { return std::get_if<std::string>(&value_); }
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    const DevelopmentJSONObject* objectValue() const { return std::get_if<DevelopmentJSONObject>(&value_); }
    const DevelopmentJSONArray* arrayValue() const { return std::get_if<DevelopmentJSONArray>(&value_); }
    // The same, for taking the payload out instead of copying it.
    DevelopmentJSONObject* objectValue() { return std::get_if<DevelopmentJSONObject>(&value_); }
    DevelopmentJSONArray* arrayValue() { return std::get_if<DevelopmentJSONArray>(&value_); }

    // Same case and equal payloads; numbers compare as doubles, objects as maps.
    bool operator==(const DevelopmentJSONValue& other) const;

private:
    std::variant<std::string, double, bool, DevelopmentJSONObject, DevelopmentJSONArray, std::nullptr_t> value_;
};

// The bare JSON value. Decoding takes null, a Boolean (never a number), any number as a
// double, a string, an object or an array, in that order; deeper than 512 levels fails.
void to_json(Json& json, const DevelopmentJSONValue& value);
void from_json(const Json& json, DevelopmentJSONValue& value);
// The same decoding from a value of Platform/JsonReader.h: the same kinds, depth limit and errors.
DevelopmentJSONValue developmentJSONValue(const JsonView& view);
// An object's members as a JSON object, and back; reading fails unless the JSON is an object.
void to_json(Json& json, const DevelopmentJSONObject& object);
void from_json(const Json& json, DevelopmentJSONObject& object);

// The length of json::writeCompact(Json(value)), counted without building either.
std::size_t compactByteCount(const DevelopmentJSONValue& value);
std::size_t compactByteCount(const DevelopmentJSONObject& object);

}  // namespace tessal
