#pragma once

// The one JSON form of the system: the strict reader (errors name the key path), the
// compact writer that every byte budget uses, and the shape of every record's codec.
// Records use `tessal::Json` (insertion-ordered, so encoded key order is the order
// the record writes them). Only json_fwd is included here; the templates that need
// the full nlohmann header are in Platform/JsonCoding.h, for .cpp files.
//
// Codecs. Every record that is stored or sent has free functions in its own namespace,
// found by argument-dependent lookup (nlohmann's hooks, so `Json(value)` and
// `json.get<T>()` use them too):
//
//     void to_json(Json& json, const T& value);
//     void from_json(const Json& json, T& value);
//
// `from_json` throws DecodingError with a key path relative to `json`. A decoder reads
// nested records with `json::requiredMember<T>`, `json::optionalMember<T>` and
// `json::decodeArray<T>` (JsonCoding.h), which put the key in front of the path of a
// failure inside them (`json::inside` does so by hand), so the path grows outward and
// is only built on failure. When the coding depends on where the record travels
// (the date encoding of the file that holds it, the text a reply was parsed from), the
// same two functions take that as one trailing parameter, and a two-argument pair, if
// any, is the common case:
//
//     void to_json(Json& json, const T& value, JsonDateCoding dates);
//     void from_json(const Json& json, T& value, JsonDateCoding dates);
//
// `json::encode(value, ...)` and `json::decode<T>(json, ...)` (JsonCoding.h) call either.
// Enumerations with raw values code as their raw value.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/Uuid.h"

namespace tessal {

using Json = nlohmann::ordered_json;

// How a record writes and reads its dates: the file that holds it decides. The
// conversation history keeps the platform default (seconds since 2001-01-01 as a
// JSON number); other files write ISO-8601 text.
enum class JsonDateCoding { referenceSeconds, iso8601 };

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
// writeCompact's bytes appended to `out` (a buffer kept from write to write).
void appendCompact(const Json& value, std::string& out);
// The same with every object's keys sorted by their UTF-8 bytes.
std::string writeCompactSorted(const Json& value);
// Byte count of writeCompact, counted without writing.
std::size_t compactByteCount(const Json& value);
// One string or number appended to `out` with the bytes writeCompact gives it, for
// writers of large documents that build the text without a tree first.
void appendString(std::string& out, std::string_view text);
void appendNumber(std::string& out, double value);
// Bytes of the JSON string writeCompact writes for `text`, quotes included: the count
// for values held in other forms than Json.
std::size_t compactStringByteCount(std::string_view text);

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

// Readers of the platform's own value types, by the same rules.
Uuid asUuid(const Json& value, std::string_view path = {});
Uuid requiredUuid(const Json& object, std::string_view key, std::string_view path = {});
std::optional<Uuid> optionalUuid(const Json& object, std::string_view key, std::string_view path = {});
// A number of seconds since 2001-01-01 or ISO-8601 text, as `dates` says.
Date asDate(const Json& value, std::string_view path, JsonDateCoding dates);
Json dateJson(Date date, JsonDateCoding dates);
// Base64 text to bytes; anything else fails.
std::string asBytes(const Json& value, std::string_view path = {});
std::vector<std::string> asStringArray(const Json& value, std::string_view path = {});

// Fails at `path` with `reason`.
[[noreturn]] void fail(std::string_view path, std::string reason);

// A string that must be one raw value of an enumeration; `fromRaw` maps it.
template <class Enum, class FromRaw>
Enum asEnum(const Json& value, std::string_view path, FromRaw fromRaw) {
    const std::string raw = asString(value, path);
    if (auto parsed = fromRaw(raw)) return *parsed;
    fail(path, "The value \"" + raw + "\" is not one of the expected values.");
}

// Re-raises `error` with `prefix` ("images[2]") in front of its path.
[[noreturn]] void rethrowInside(const DecodingError& error, std::string_view prefix);
[[noreturn]] void rethrowInsideElement(const DecodingError& error, std::string_view key, std::size_t index);

// Runs `decode` and puts `key` (or `key[index]`) in front of the path of its failure,
// so that paths are only built when decoding fails.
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

// Joins a key path: childPath("a", "b") == "a.b"; indexPath("a", 2) == "a[2]".
std::string childPath(std::string_view path, std::string_view key);
std::string indexPath(std::string_view path, std::size_t index);

// Standard base64 (with padding) for byte fields.
std::string base64Encode(std::string_view bytes);
// The JSON string of base64Encode(bytes) appended to `out`, with the bytes appendString
// gives it, written without the base64 text first.
void appendBase64String(std::string& out, std::string_view bytes);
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
