#pragma once

// Any JSON value that the extension returns as a response's result, kept as plain data
// so that both programs can compare and re-encode it.

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

class JsonView;

class TessalChromeJSONValue {
public:
    using Object = std::map<std::string, TessalChromeJSONValue>;
    using Array = std::vector<TessalChromeJSONValue>;
    enum class Kind { object, array, string, number, boolean, null };

    TessalChromeJSONValue() = default;  // null
    static TessalChromeJSONValue object(Object members);
    static TessalChromeJSONValue array(Array elements);
    static TessalChromeJSONValue string(std::string text);
    static TessalChromeJSONValue number(double value);
    static TessalChromeJSONValue boolean(bool value);

    Kind kind() const;
    // The payload of the matching case; nullptr for any other case.
    const Object* objectValue() const { return std::get_if<Object>(&value_); }
    const Array* arrayValue() const { return std::get_if<Array>(&value_); }
    const std::string* stringValue() const { return std::get_if<std::string>(&value_); }
    const double* numberValue() const { return std::get_if<double>(&value_); }
    const bool* boolValue() const { return std::get_if<bool>(&value_); }

    // Same case, equal payloads: members by key whatever their order, numbers as doubles.
    bool operator==(const TessalChromeJSONValue& other) const { return value_ == other.value_; }

private:
    std::variant<std::monostate, Object, Array, std::string, double, bool> value_;
};

// Written as the plain JSON value, without a wrapper.
void to_json(Json& json, const TessalChromeJSONValue& value);
// Null, Boolean, number, string, array, object, in that order; a number is never a Boolean.
void from_json(const JsonView& json, TessalChromeJSONValue& value);

}  // namespace tessal
