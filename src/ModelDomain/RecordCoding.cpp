/*
 * Reads typed values out of JSON and reports failures as DecodingError with a key path. Nested
 * decoders know only their own relative path; the rethrow helpers add the enclosing key as the
 * error travels outward.
 */
#include "ModelDomain/RecordCoding.h"

namespace tessal::coding {
namespace {

std::string joined(std::string_view prefix, const std::string& path) {
    if (path.empty()) return std::string(prefix);
    if (prefix.empty()) return path;
    std::string result(prefix);
    // An index attaches directly and a member takes a dot: "images" with "[2]" gives "images[2]",
    // while "images[2]" with "data" gives "images[2].data".
    if (path.front() != '[') result.push_back('.');
    result += path;
    return result;
}

}  // namespace

void rethrowInside(const DecodingError& error, std::string_view prefix) {
    // A new error is thrown with the longer path and the same reason, so several nested levels can
    // each add their part.
    throw DecodingError(joined(prefix, error.path()), error.reason());
}

void rethrowInsideElement(const DecodingError& error, std::string_view key, std::size_t index) {
    throw DecodingError(joined(json::indexPath(key, index), error.path()), error.reason());
}

void fail(std::string_view key, std::string reason) { throw DecodingError(std::string(key), std::move(reason)); }

Uuid uuidValue(const Json& value, std::string_view key) {
    const std::string& text = stringValue(value, key);
    if (auto id = Uuid::parse(text)) return *id;
    fail(key, "The text \"" + text + "\" is not a UUID.");
}

Date dateValue(const Json& value, std::string_view key, JsonDateCoding dates) {
    // The coding decides the JSON type expected: a number for reference seconds, text otherwise.
    // dateJson makes the same choice, so both sides must be given the same coding.
    if (dates == JsonDateCoding::referenceSeconds) {
        return Date::fromReferenceSeconds(json::asDouble(value, key));
    }
    const std::string& text = stringValue(value, key);
    if (auto date = Date::parseIso8601(text)) return *date;
    fail(key, "The text \"" + text + "\" is not an ISO-8601 date.");
}

Json dateJson(Date date, JsonDateCoding dates) {
    if (dates == JsonDateCoding::referenceSeconds) return Json(date.referenceSeconds());
    return Json(date.iso8601());
}

std::string bytesValue(const Json& value, std::string_view key) {
    const std::string& text = stringValue(value, key);
    if (auto bytes = json::base64Decode(text)) return std::move(*bytes);
    fail(key, "The text is not valid base64.");
}

std::vector<std::string> stringArray(const Json& value, std::string_view key) {
    const Json& array = arrayValue(value, key);
    std::vector<std::string> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const Json& element : array) {
        if (!element.is_string()) {
            // asString is called for the error it raises on a non-string, and insideElement adds
            // the position: a bad third element under "tags" is reported at "tags[2]".
            insideElement(key, index, [&] { json::asString(element); });
        }
        result.push_back(element.get_ref<const std::string&>());
        ++index;
    }
    return result;
}

}  // namespace tessal::coding
