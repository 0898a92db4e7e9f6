#pragma once

// Strict JSON decoding helpers and the compact writer that every byte budget uses.
// Records use `tessal::Json` (insertion-ordered, so encoded key order is the order
// the record writes them). Only json_fwd is included here; include
// <nlohmann/json.hpp> in .cpp files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Error.h"

namespace tessal {

using Json = nlohmann::ordered_json;

// A decoding failure naming the key path ("activity.entries[3].date").
class DecodingError : public Error {
public:
    DecodingError(std::string path, std::string reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

namespace json {

// Parses UTF-8 JSON text; throws DecodingError on malformed input or invalid UTF-8.
Json parse(std::string_view text);

// Compact encoding as the platform encoder writes it: no spaces, integral doubles
// written as integers, "/" escaped as "\/", keys in the object's order.
std::string writeCompact(const Json& value);
// The same with every object's keys sorted by their UTF-8 bytes.
std::string writeCompactSorted(const Json& value);
// Byte count of writeCompact without building the string twice.
std::size_t compactByteCount(const Json& value);

// True when `object` holds `key` with a non-null value.
bool has(const Json& object, std::string_view key);

// Strict readers. `required*` throw DecodingError when the key is missing or null or
// the type is wrong; `optional*` return nullopt for a missing key or null and throw
// on a wrong type. A Boolean is never a number and a number never a Boolean.
// Integers must be integral numbers in range (a double like 3.0 is accepted, 3.5 is not).
// `path` is the key path of `object` itself, used in error messages.
const Json& requireObject(const Json& value, std::string_view path = {});
const Json& requireArray(const Json& value, std::string_view path = {});

std::string requiredString(const Json& object, std::string_view key, std::string_view path = {});
bool requiredBool(const Json& object, std::string_view key, std::string_view path = {});
std::int64_t requiredInt(const Json& object, std::string_view key, std::string_view path = {});
double requiredDouble(const Json& object, std::string_view key, std::string_view path = {});
const Json& requiredValue(const Json& object, std::string_view key, std::string_view path = {});

std::optional<std::string> optionalString(const Json& object, std::string_view key, std::string_view path = {});
std::optional<bool> optionalBool(const Json& object, std::string_view key, std::string_view path = {});
std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key, std::string_view path = {});
std::optional<double> optionalDouble(const Json& object, std::string_view key, std::string_view path = {});
// nullptr when absent or null.
const Json* optionalValue(const Json& object, std::string_view key);

// Value readers for array elements and nested values.
std::string asString(const Json& value, std::string_view path = {});
bool asBool(const Json& value, std::string_view path = {});
std::int64_t asInt(const Json& value, std::string_view path = {});
double asDouble(const Json& value, std::string_view path = {});

// Joins a key path: childPath("a", "b") == "a.b"; indexPath("a", 2) == "a[2]".
std::string childPath(std::string_view path, std::string_view key);
std::string indexPath(std::string_view path, std::size_t index);

// Standard base64 (with padding) for byte fields.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace json
}  // namespace tessal

// The sorted pretty writer that stored files use.
namespace tessal::json {

// The two layouts of stored files. Both indent by two spaces, sort every object's keys
// by their UTF-8 bytes and write empty containers as {} and [].
enum class PrettyStyle {
    // As the platform encoder writes: `"key" : value`, scalars as writeCompact writes
    // them ("/" escaped, integral doubles as integers).
    platform,
    // `"key": value`, "/" unescaped, doubles always with a fraction or an exponent
    // ("3.0"); a string that is not valid UTF-8 throws.
    plain,
};

// `value` pretty-printed with sorted keys, without a trailing newline.
std::string writePrettySorted(const Json& value, PrettyStyle style);

}  // namespace tessal::json
