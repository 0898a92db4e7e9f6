#include "Platform/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tessal {

DecodingError::DecodingError(std::string path, std::string reason)
    : Error(path.empty() ? reason : reason + " (at " + path + ")"), path_(std::move(path)), reason_(std::move(reason)) {}

namespace json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == '/'; }

// Where the writer puts its bytes: a string, or a count of them, so that a byte budget
// is measured by the very code that writes.
struct ByteCounter {
    std::size_t count = 0;
    void push_back(char) { ++count; }
};

void put(std::string& out, std::string_view bytes) { out.append(bytes); }
void put(ByteCounter& out, std::string_view bytes) { out.count += bytes.size(); }

template <class Out>
void writeString(Out& out, std::string_view text) {
    out.push_back('"');
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c)) continue;
        put(out, text.substr(runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
            case '"': put(out, "\\\""); break;
            case '\\': put(out, "\\\\"); break;
            case '/': put(out, "\\/"); break;
            case '\b': put(out, "\\b"); break;
            case '\f': put(out, "\\f"); break;
            case '\n': put(out, "\\n"); break;
            case '\r': put(out, "\\r"); break;
            case '\t': put(out, "\\t"); break;
            default: {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                put(out, std::string_view(escaped, sizeof escaped));
            }
        }
    }
    put(out, text.substr(runStart));
    out.push_back('"');
}

template <class Out, class Number>
void writeInteger(Out& out, Number value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

template <class Out>
void writeDouble(Out& out, double value) {
    if (!std::isfinite(value)) {
        put(out, "null");
        return;
    }
    constexpr double kLimit = 9007199254740992.0 * 1024.0;  // integers written exactly as integers
    if (std::trunc(value) == value && std::fabs(value) < kLimit) {
        writeInteger(out, static_cast<long long>(value));
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

template <class Out>
void write(Out& out, const Json& value, bool sorted) {
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            put(out, "null");
            return;
        case Json::value_t::boolean:
            put(out, value.get<bool>() ? "true" : "false");
            return;
        case Json::value_t::number_integer:
            writeInteger(out, value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            writeInteger(out, value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            writeDouble(out, value.get<double>());
            return;
        case Json::value_t::string:
            writeString(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                write(out, element, sorted);
            }
            out.push_back(']');
            return;
        }
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            auto emit = [&](const std::string& key, const Json& member) {
                if (!first) out.push_back(',');
                first = false;
                writeString(out, key);
                out.push_back(':');
                write(out, member, sorted);
            };
            if (sorted) {
                std::vector<const std::pair<const std::string, Json>*> members;
                const auto& object = value.get_ref<const Json::object_t&>();
                members.reserve(object.size());
                for (const auto& member : object) members.push_back(&member);
                std::sort(members.begin(), members.end(),
                          [](const auto* a, const auto* b) { return a->first < b->first; });
                for (const auto* member : members) emit(member->first, member->second);
            } else {
                for (const auto& member : value.get_ref<const Json::object_t&>()) emit(member.first, member.second);
            }
            out.push_back('}');
            return;
        }
        case Json::value_t::binary:
            put(out, "null");
            return;
    }
}

std::string typeName(const Json& value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "a Boolean";
    if (value.is_number()) return "a number";
    if (value.is_string()) return "a string";
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    return "an unknown value";
}

// Where a value sits: `path` itself, or its member `key`. The text is only built when
// reading fails.
struct Where {
    std::string_view path;
    std::optional<std::string_view> key;

    std::string text() const { return key ? childPath(path, *key) : std::string(path); }
};

[[noreturn]] void typeMismatch(const Json& value, std::string_view expected, const Where& where) {
    throw DecodingError(where.text(), "Expected " + std::string(expected) + " but found " + typeName(value) + ".");
}

const Json& member(const Json& object, std::string_view key, std::string_view path) {
    const Json& checked = requireObject(object, path);
    auto it = checked.find(key);
    if (it == checked.end() || it->is_null()) {
        throw DecodingError(childPath(path, key), "The key \"" + std::string(key) + "\" is missing.");
    }
    return *it;
}

const std::string& readString(const Json& value, const Where& where) {
    if (!value.is_string()) typeMismatch(value, "a string", where);
    return value.get_ref<const std::string&>();
}

bool readBool(const Json& value, const Where& where) {
    if (!value.is_boolean()) typeMismatch(value, "a Boolean", where);
    return value.get<bool>();
}

std::int64_t readInt(const Json& value, const Where& where) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw DecodingError(where.text(), "The number does not fit.");
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double number = value.get<double>();
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
        throw DecodingError(where.text(), "Expected an integer.");
    }
    typeMismatch(value, "an integer", where);
}

double readDouble(const Json& value, const Where& where) {
    if (!value.is_number()) typeMismatch(value, "a number", where);
    return value.get<double>();
}

Uuid readUuid(const Json& value, const Where& where) {
    const std::string& text = readString(value, where);
    if (auto id = Uuid::parse(text)) return *id;
    throw DecodingError(where.text(), "The text \"" + text + "\" is not a UUID.");
}

std::string joinedPath(std::string_view prefix, const std::string& path) {
    if (path.empty()) return std::string(prefix);
    if (prefix.empty()) return path;
    std::string result(prefix);
    if (path.front() != '[') result.push_back('.');
    result += path;
    return result;
}

}  // namespace

Json parse(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw DecodingError("", "The data is not valid JSON.");
    }
}

std::string writeCompact(const Json& value) {
    std::string out;
    write(out, value, false);
    return out;
}

std::string writeCompactSorted(const Json& value) {
    std::string out;
    write(out, value, true);
    return out;
}

std::size_t compactByteCount(const Json& value) {
    ByteCounter counter;
    write(counter, value, false);
    return counter.count;
}

std::size_t compactStringByteCount(std::string_view text) {
    ByteCounter counter;
    writeString(counter, text);
    return counter.count;
}

bool has(const Json& object, std::string_view key) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

const Json& requireObject(const Json& value, std::string_view path) {
    if (!value.is_object()) typeMismatch(value, "an object", {path});
    return value;
}

const Json& requireArray(const Json& value, std::string_view path) {
    if (!value.is_array()) typeMismatch(value, "an array", {path});
    return value;
}

std::string asString(const Json& value, std::string_view path) { return readString(value, {path}); }
bool asBool(const Json& value, std::string_view path) { return readBool(value, {path}); }
std::int64_t asInt(const Json& value, std::string_view path) { return readInt(value, {path}); }
double asDouble(const Json& value, std::string_view path) { return readDouble(value, {path}); }

const Json& requiredValue(const Json& object, std::string_view key, std::string_view path) {
    return member(object, key, path);
}

std::string requiredString(const Json& object, std::string_view key, std::string_view path) {
    return readString(member(object, key, path), {path, key});
}

bool requiredBool(const Json& object, std::string_view key, std::string_view path) {
    return readBool(member(object, key, path), {path, key});
}

std::int64_t requiredInt(const Json& object, std::string_view key, std::string_view path) {
    return readInt(member(object, key, path), {path, key});
}

double requiredDouble(const Json& object, std::string_view key, std::string_view path) {
    return readDouble(member(object, key, path), {path, key});
}

const Json* optionalValue(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> optionalString(const Json& object, std::string_view key, std::string_view path) {
    requireObject(object, path);
    if (const Json* value = optionalValue(object, key)) return readString(*value, {path, key});
    return std::nullopt;
}

std::optional<bool> optionalBool(const Json& object, std::string_view key, std::string_view path) {
    requireObject(object, path);
    if (const Json* value = optionalValue(object, key)) return readBool(*value, {path, key});
    return std::nullopt;
}

std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key, std::string_view path) {
    requireObject(object, path);
    if (const Json* value = optionalValue(object, key)) return readInt(*value, {path, key});
    return std::nullopt;
}

std::optional<double> optionalDouble(const Json& object, std::string_view key, std::string_view path) {
    requireObject(object, path);
    if (const Json* value = optionalValue(object, key)) return readDouble(*value, {path, key});
    return std::nullopt;
}

Uuid asUuid(const Json& value, std::string_view path) { return readUuid(value, {path}); }

Uuid requiredUuid(const Json& object, std::string_view key, std::string_view path) {
    return readUuid(member(object, key, path), {path, key});
}

std::optional<Uuid> optionalUuid(const Json& object, std::string_view key, std::string_view path) {
    requireObject(object, path);
    if (const Json* value = optionalValue(object, key)) return readUuid(*value, {path, key});
    return std::nullopt;
}

Date asDate(const Json& value, std::string_view path, JsonDateCoding dates) {
    if (dates == JsonDateCoding::referenceSeconds) return Date::fromReferenceSeconds(readDouble(value, {path}));
    const std::string& text = readString(value, {path});
    if (auto date = Date::parseIso8601(text)) return *date;
    fail(path, "The text \"" + text + "\" is not an ISO-8601 date.");
}

Json dateJson(Date date, JsonDateCoding dates) {
    if (dates == JsonDateCoding::referenceSeconds) return Json(date.referenceSeconds());
    return Json(date.iso8601());
}

std::string asBytes(const Json& value, std::string_view path) {
    if (auto bytes = base64Decode(readString(value, {path}))) return std::move(*bytes);
    fail(path, "The text is not valid base64.");
}

std::vector<std::string> asStringArray(const Json& value, std::string_view path) {
    const Json& array = requireArray(value, path);
    std::vector<std::string> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const Json& element : array) {
        if (!element.is_string()) typeMismatch(element, "a string", {indexPath(path, index)});
        result.push_back(element.get_ref<const std::string&>());
        ++index;
    }
    return result;
}

void fail(std::string_view path, std::string reason) { throw DecodingError(std::string(path), std::move(reason)); }

void rethrowInside(const DecodingError& error, std::string_view prefix) {
    throw DecodingError(joinedPath(prefix, error.path()), error.reason());
}

void rethrowInsideElement(const DecodingError& error, std::string_view key, std::size_t index) {
    throw DecodingError(joinedPath(indexPath(key, index), error.path()), error.reason());
}

std::string childPath(std::string_view path, std::string_view key) {
    if (path.empty()) return std::string(key);
    std::string result(path);
    result.push_back('.');
    result.append(key);
    return result;
}

std::string indexPath(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index) + "]";
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kBase64[(n >> 18) & 63]);
        out.push_back(kBase64[(n >> 12) & 63]);
        out.push_back(kBase64[(n >> 6) & 63]);
        out.push_back(kBase64[n & 63]);
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        auto n = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(kBase64[(n >> 18) & 63]);
        out.push_back(kBase64[(n >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(kBase64[(n >> 18) & 63]);
        out.push_back(kBase64[(n >> 12) & 63]);
        out.push_back(kBase64[(n >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            unsigned char c = static_cast<unsigned char>(text[i + j]);
            if (c == '=') {
                // Padding only at the very end, and at most two.
                if (i + 4 != text.size() || j < 2) return std::nullopt;
                values[j] = 0;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;
                values[j] = base64Value(c);
                if (values[j] < 0) return std::nullopt;
            }
        }
        unsigned n = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(n & 0xFF));
    }
    return out;
}

}  // namespace json
}  // namespace tessal

namespace tessal::json {
namespace {

std::string prettyScalar(const Json& value, PrettyStyle style) {
    return style == PrettyStyle::platform ? writeCompact(value) : value.dump();
}

void writePrettyValue(std::string& out, const Json& value, PrettyStyle style, std::size_t depth) {
    const bool isObject = value.is_object();
    if (!isObject && !value.is_array()) {
        out += prettyScalar(value, style);
        return;
    }
    if (value.empty()) {
        out += isObject ? "{}" : "[]";
        return;
    }
    out += isObject ? "{\n" : "[\n";
    auto element = [&](const std::string* key, const Json& member, bool last) {
        out.append((depth + 1) * 2, ' ');
        if (key) {
            out += prettyScalar(Json(*key), style);
            out += style == PrettyStyle::platform ? " : " : ": ";
        }
        writePrettyValue(out, member, style, depth + 1);
        if (!last) out.push_back(',');
        out.push_back('\n');
    };
    if (isObject) {
        const auto& object = value.get_ref<const Json::object_t&>();
        std::vector<const std::pair<const std::string, Json>*> members;
        members.reserve(object.size());
        for (const auto& member : object) members.push_back(&member);
        std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (std::size_t index = 0; index < members.size(); ++index) {
            element(&members[index]->first, members[index]->second, index + 1 == members.size());
        }
    } else {
        for (std::size_t index = 0; index < value.size(); ++index) {
            element(nullptr, value[index], index + 1 == value.size());
        }
    }
    out.append(depth * 2, ' ');
    out.push_back(isObject ? '}' : ']');
}

}  // namespace

std::string writePrettySorted(const Json& value, PrettyStyle style) {
    std::string out;
    writePrettyValue(out, value, style, 0);
    return out;
}

}  // namespace tessal::json
