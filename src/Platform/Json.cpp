/*
 * Turns Json values into text and back into typed C++ values, with base64 in both directions. The
 * compact writers, byte counters and append functions share one set of templates whose output is
 * either a string or a counter, so text and measured size cannot drift apart. On the reading side
 * the required, optional and plain readers find the value and pass it to a small set of type
 * checkers, which throw a DecodingError naming the path of the offending value. Callers that
 * decode nested parts can catch such an error and rethrow it with a longer path. Base64 uses AVX2
 * where the processor has it and finishes in scalar code. Nothing mutable is kept between calls.
 */
#include "Platform/Json.h"

#include <algorithm>
#include <charconv>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

namespace tessal {

// The base class is initialized before the members, so the message is composed while both strings
// are still whole, and only then are they moved. Path and reason are also kept apart so that a
// rethrow can compose a new message with a longer path instead of wrapping the old one. Path "a.b"
// with reason "Expected an integer." gives "Expected an integer. (at a.b)".
DecodingError::DecodingError(std::string path, std::string reason)
    : Error(path.empty() ? reason : reason + " (at " + path + ")"),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

namespace json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The word test and the SSE2 test below must cover the same set as this one, or the result would
// depend on where in the text a character falls. Bytes from 0x80 up are not in the set, so UTF-8
// sequences pass through unchanged.
bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == '/'; }

// Where the writer puts its bytes: a string, or a count of them, so that a byte budget
// is measured by the very code that writes.
struct ByteCounter {
    // Offers just the two operations the templates use, push_back and put, so a measurement
    // allocates no output text.
    std::size_t count = 0;
    void push_back(char) { ++count; }
};

void put(std::string& out, std::string_view bytes) { out.append(bytes); }
void put(ByteCounter& out, std::string_view bytes) { out.count += bytes.size(); }

// Whether any of the eight bytes of `word` needs escaping: a control byte, '"', '\\'
// or '/'. Exact for the word as a whole; the bytes are then looked at one by one.
bool wordNeedsEscape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Marks the top bit of a zero byte: 0x00 - 1 borrows to 0xFF, while ~value removes bytes that
    // had their top bit set already. The borrow can also mark a 0x01 directly above a zero byte,
    // so the result tells whether there is a match, not reliably which bytes match.
    auto hasZero = [](std::uint64_t value) { return (value - ones) & ~value & highs; };
    // The same borrow trick for bytes below 0x20. 0x0A - 0x20 gives 0xEA, whose top bit is set, so
    // it counts; 0x41 gives 0x21 and does not; 0xC3 gives 0xA3, but ~word clears it because the
    // byte was already above 0x7F.
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    // XOR with a repeated character turns each byte equal to it into zero, which reduces the three
    // equality tests to the zero test.
    return (control | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\')) | hasZero(word ^ (ones * '/'))) != 0;
}

// Where the next byte that needs escaping lies at or after `from`, or `size`. Sixteen
// bytes at a time with SSE2: most texts are long plain runs.
std::size_t nextEscape(const char* text, std::size_t size, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i space = _mm_set1_epi8(0x20);
    // The condition keeps the unaligned load inside the text; the up to 15 bytes that are left go
    // to the loops below.
    for (; i + 16 <= size; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // A control byte is one whose unsigned minimum with 0x20 is not 0x20.
        const __m128i control = _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(chunk, space), chunk), _mm_set1_epi8(-1));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, slash), control));
        // Bit k of the mask belongs to byte k of the chunk, so the lowest set bit is the first
        // byte to escape. The mask is exact per byte here, so no second look is needed.
        if (const int mask = _mm_movemask_epi8(special)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    // The word test only says that a match is somewhere in these eight bytes, so the loop stops in
    // front of them and the byte loop finds the place. If no word matches, fewer than eight bytes
    // remain for it.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        if (wordNeedsEscape(word)) break;
    }
    for (; i < size; ++i) {
        if (needsEscape(static_cast<unsigned char>(text[i]))) return i;
    }
    return size;
}

template <class Out>
void putEscaped(Out& out, unsigned char c) {
    switch (c) {
        case '"':
            put(out, "\\\"");
            break;
        case '\\':
            put(out, "\\\\");
            break;
        case '/':
            put(out, "\\/");
            break;
        case '\b':
            put(out, "\\b");
            break;
        case '\f':
            put(out, "\\f");
            break;
        case '\n':
            put(out, "\\n");
            break;
        case '\r':
            put(out, "\\r");
            break;
        case '\t':
            put(out, "\\t");
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            put(out, std::string_view(escaped, sizeof escaped));
        }
    }
}

// Copies the plain runs between escapes in one piece each. For a/b the first search stops at 1,
// the run "a" and the escaped slash are written, and the next search starts at 2 and returns the
// size, which ends the loop after the run "b". Empty text gives just the two quotes.
template <class Out>
void writeString(Out& out, std::string_view text) {
    out.push_back('"');
    const std::size_t size = text.size();
    std::size_t runStart = 0;
    while (true) {
        const std::size_t at = nextEscape(text.data(), size, runStart);
        put(out, text.substr(runStart, at - runStart));
        if (at == size) break;
        putEscaped(out, static_cast<unsigned char>(text[at]));
        runStart = at + 1;
    }
    out.push_back('"');
}

// 32 characters hold any 64-bit integer with its sign, at most 20, so the error code of to_chars
// needs no check.
template <class Out, class Number>
void writeInteger(Out& out, Number value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// A fractional or very large value is written in the shortest form that reads back as the same
// double, a whole one without a fraction or exponent: 3.0 gives 3, 0.5 gives 0.5 and 1e19 gives
// 1e+19. Negative zero comes out as 0.
template <class Out>
void writeDouble(Out& out, double value) {
    // JSON has no notation for infinities or NaN. The readers below treat a null member as
    // missing, so such a number does not survive a round trip.
    if (!std::isfinite(value)) {
        put(out, "null");
        return;
    }
    // The product is 2^63, so a value strictly below it in magnitude fits a long long and the cast
    // below is defined.
    constexpr double kLimit = 9007199254740992.0 * 1024.0;  // integers written exactly as integers
    if (std::trunc(value) == value && std::fabs(value) < kLimit) {
        writeInteger(out, static_cast<long long>(value));
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    put(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

// Recurses once per nesting level and passes `sorted` down, so the order applies to nested objects
// too. It must stay free of output that depends on Out, or the byte counts would stop matching the
// text.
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
            // Both orders go through this one function, so they differ in the order of members
            // only and have the same length.
            auto emit = [&](const std::string& key, const Json& member) {
                if (!first) out.push_back(',');
                first = false;
                writeString(out, key);
                out.push_back(':');
                write(out, member, sorted);
            };
            if (sorted) {
                // Sorts pointers to the members, which avoids copying whole subtrees. The
                // comparison is that of std::string, by bytes and without regard to locale, so "Z"
                // comes before "a".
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
        // Binary values have no JSON form and are written as null, like discarded ones.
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
    // Views only: the strings behind them must live until the read has returned or thrown. A
    // temporary path in the call's own argument list does, since it lasts to the end of the full
    // expression.
    std::string_view path;
    std::optional<std::string_view> key;

    std::string text() const { return key ? childPath(path, *key) : std::string(path); }
};

[[noreturn]] void typeMismatch(const Json& value, std::string_view expected, const Where& where) {
    throw DecodingError(where.text(), "Expected " + std::string(expected) + " but found " + typeName(value) + ".");
}

// A null member is reported as missing, the same as an absent one, so the type checkers do not see
// null from here. The reference points into `object` and is valid only as long as that is alive
// and unchanged.
const Json& member(const Json& object, std::string_view key, std::string_view path) {
    const Json& checked = requireObject(object, path);
    auto it = checked.find(key);
    if (it == checked.end() || it->is_null()) {
        throw DecodingError(childPath(path, key), "The key \"" + std::string(key) + "\" is missing.");
    }
    return *it;
}

// Returns a reference into `value`, not a copy; the public functions returning std::string make
// the copy.
const std::string& readString(const Json& value, const Where& where) {
    if (!value.is_string()) typeMismatch(value, "a string", where);
    return value.get_ref<const std::string&>();
}

bool readBool(const Json& value, const Where& where) {
    if (!value.is_boolean()) typeMismatch(value, "a Boolean", where);
    return value.get<bool>();
}

// Accepts a number by its value and not by how it was written, so 3.0 reads as 3, while 3.5 is
// refused.
std::int64_t readInt(const Json& value, const Where& where) {
    // This test has to come first, because is_number_integer is also true for unsigned values, and
    // a value over the signed maximum must be refused rather than converted.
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
        // The lower bound is included and the upper one is not: -2^63 is a valid int64, 2^63 is
        // one too many. The range must be checked before the cast, which is undefined for a double
        // outside it.
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
        throw DecodingError(where.text(), "Expected an integer.");
    }
    typeMismatch(value, "an integer", where);
}

// Takes integers as well, which the writer needs, since it writes 2.0 as 2. Integers beyond 2^53
// may be rounded.
double readDouble(const Json& value, const Where& where) {
    if (!value.is_number()) typeMismatch(value, "a number", where);
    return value.get<double>();
}

Uuid readUuid(const Json& value, const Where& where) {
    const std::string& text = readString(value, where);
    if (auto id = Uuid::parse(text)) return *id;
    throw DecodingError(where.text(), "The text \"" + text + "\" is not a UUID.");
}

// Puts an outer path in front of an inner one, with a dot unless the inner one starts with an
// index: "a" and "b" give "a.b", "a" and "[0]" give "a[0]". If either is empty, the other is
// returned as it is.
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
    // The parser takes a NUL byte for the end of the text and would accept whatever
    // follows it; no JSON text holds one (in a string it is written \u0000).
    if (text.find('\0') != std::string_view::npos) throw DecodingError("", "The data is not valid JSON.");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // Replaces the library's exception, so callers have a single error type to catch. The path
        // is empty because the text as a whole is at fault.
        throw DecodingError("", "The data is not valid JSON.");
    }
}

std::string writeCompact(const Json& value) {
    std::string out;
    write(out, value, false);
    return out;
}

// Appends to what `out` already holds, so a larger text can be assembled without a temporary
// string for each part.
void appendCompact(const Json& value, std::string& out) { write(out, value, false); }

std::string writeCompactSorted(const Json& value) {
    std::string out;
    write(out, value, true);
    return out;
}

// Equals the size of writeCompact's result, and of writeCompactSorted's too, since sorting moves
// members without changing their text.
std::size_t compactByteCount(const Json& value) {
    ByteCounter counter;
    write(counter, value, false);
    return counter.count;
}

// The count includes the two quotes and the escapes: the text a/b measures 6 bytes.
std::size_t compactStringByteCount(std::string_view text) {
    ByteCounter counter;
    writeString(counter, text);
    return counter.count;
}

void appendString(std::string& out, std::string_view text) { writeString(out, text); }

void appendNumber(std::string& out, double value) { writeDouble(out, value); }

// Answers false for a value that is not an object instead of throwing; a member that is null
// counts as absent, in line with the readers.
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
    // The path given to the checker repeats the one used for the lookup, so a wrong type is
    // reported at the member and not at the object around it.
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

// Gives nullptr for an absent member, a null one, and an object argument that is no object. The
// pointer refers into `object`, so it must not outlive it.
const Json* optionalValue(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<std::string> optionalString(const Json& object, std::string_view key, std::string_view path) {
    // Without this check a value that is not an object would look like one lacking the key,
    // because optionalValue returns nullptr for both. Only absence or null gives nullopt; a member
    // of the wrong type still throws.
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

// The coding decides which JSON type is accepted, a number or an ISO-8601 text, and nothing is
// inferred from the value. A reader must therefore be given the same coding that dateJson was
// given.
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
    // The explicit move is needed: *bytes is not a plain local variable, so returning it without
    // the move would copy the whole decoded buffer.
    if (auto bytes = base64Decode(readString(value, {path}))) return std::move(*bytes);
    fail(path, "The text is not valid base64.");
}

std::vector<std::string> asStringArray(const Json& value, std::string_view path) {
    const Json& array = requireArray(value, path);
    std::vector<std::string> result;
    result.reserve(array.size());
    std::size_t index = 0;
    for (const Json& element : array) {
        // Does not go through readString, because the indexed path would then be built for each
        // element; here it is built only for the one that fails. A null element is refused as
        // well.
        if (!element.is_string()) typeMismatch(element, "a string", {indexPath(path, index)});
        result.push_back(element.get_ref<const std::string&>());
        ++index;
    }
    return result;
}

void fail(std::string_view path, std::string reason) { throw DecodingError(std::string(path), std::move(reason)); }

// For decoders that know only the path inside their own part: the caller catches the error and
// adds where that part sits. The new error has the old reason and a freshly composed message.
void rethrowInside(const DecodingError& error, std::string_view prefix) {
    throw DecodingError(joinedPath(prefix, error.path()), error.reason());
}

// With key "items", index 2 and an inner path "id" the new path is "items[2].id".
void rethrowInsideElement(const DecodingError& error, std::string_view key, std::size_t index) {
    throw DecodingError(joinedPath(indexPath(key, index), error.path()), error.reason());
}

// At the top level the path is empty, so the key stands alone without a leading dot.
std::string childPath(std::string_view path, std::string_view key) {
    if (path.empty()) return std::string(key);
    std::string result(path);
    result.push_back('.');
    result.append(key);
    return result;
}

// Indices count from 0, and an empty path gives just the index, such as "[3]".
std::string indexPath(std::string_view path, std::size_t index) {
    return std::string(path) + "[" + std::to_string(index) + "]";
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The 6-bit value of each character already shifted to its place in a group of four,
// so that a group is four lookups and three ORs; a character outside the alphabet
// (also '=') sets bit 24.
struct Base64Table {
    // Indexed by the place in the group, 0 to 3, and then by the character. Valid entries stay
    // within bits 0 to 23, so bit 24 is free to mark an invalid one and survives the ORs.
    std::uint32_t shifted[4][256];
};

constexpr Base64Table makeBase64Table() {
    Base64Table table{};
    for (int c = 0; c < 256; ++c) {
        const int value = base64Value(static_cast<unsigned char>(c));
        for (int place = 0; place < 4; ++place) {
            // The places shift by 18, 12, 6 and 0, so 'B', whose value is 1, is stored as 0x1000
            // for place 1.
            table.shifted[place][c] = value < 0 ? 0x01000000u : static_cast<std::uint32_t>(value) << (18 - 6 * place);
        }
    }
    return table;
}

// Built at compile time, so it is ready even for code that runs during static initialization.
constexpr Base64Table kBase64Table = makeBase64Table();

// "TWFu" has the values 19, 22, 5 and 46, which combine to 0x4D616E, the bytes of "Man". The
// caller must test bit 24 before using the result.
std::uint32_t base64Group(const unsigned char* at) {
    return kBase64Table.shifted[0][at[0]] | kBase64Table.shifted[1][at[1]] | kBase64Table.shifted[2][at[2]] |
           kBase64Table.shifted[3][at[3]];
}

#if defined(__x86_64__)
// Eight groups at a time with AVX2 (images make most of a history's bytes): each
// character is checked against the alphabet by its two nibbles, moved to its 6-bit value
// and the values packed into 24 bytes. Leaves at the first block that holds anything
// else, for the loop after it to refuse. Stores 32 bytes for every 24 it writes.
__attribute__((target("avx2"))) std::size_t base64DecodeBlocks(const unsigned char* in, std::size_t groups,
                                                               unsigned char* out) {
    // For each low nibble, the high nibbles (as bits) that make a character of the alphabet.
    const __m256i validHigh =
        _mm256_setr_epi8(char(0xA8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8),
                         char(0xF8), char(0xF8), char(0xF0), 0x54, 0x50, 0x50, 0x50, 0x54, char(0xA8), char(0xF8),
                         char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8), char(0xF8),
                         char(0xF0), 0x54, 0x50, 0x50, 0x50, 0x54);
    // The upper half of each lane is zero, so a byte from 0x80 up finds no bit and is refused
    // whatever its low nibble.
    const __m256i highBit =
        _mm256_setr_epi8(0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, char(0x80), 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x04,
                         0x08, 0x10, 0x20, 0x40, char(0x80), 0, 0, 0, 0, 0, 0, 0, 0);
    // What to add to a character, by its high nibble, for its value; '/' apart.
    const __m256i shift = _mm256_setr_epi8(0, 0, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19, 4, -65,
                                           -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                                           9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t done = 0;
    for (; done + 8 <= groups; done += 8) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done * 4));
        // The shift works on 32-bit units and pulls in bits of the neighbouring byte; the mask
        // removes them. It also keeps the index below 16, as the shuffle gives zero for an index
        // with its top bit set.
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibble);
        const __m256i low = _mm256_and_si256(text, nibble);
        const __m256i allowed =
            _mm256_and_si256(_mm256_shuffle_epi8(validHigh, low), _mm256_shuffle_epi8(highBit, high));
        // One character without a common bit stops the block before anything of it is stored. The
        // scalar loop then reads the same groups again and records the error.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(allowed, _mm256_setzero_si256())) != 0) break;
        const __m256i isSlash = _mm256_cmpeq_epi8(text, slash);
        // '+' and '/' share the high nibble 2 but need different offsets, 19 and 16, so the slash
        // is blended in separately: 43 + 19 is 62 and 47 + 16 is 63.
        const __m256i values =
            _mm256_add_epi8(text, _mm256_blendv_epi8(_mm256_shuffle_epi8(shift, high), _mm256_set1_epi8(16), isSlash));
        // Joins neighbouring values as first * 64 + second, and the next step joins two such pairs
        // as first * 4096 + second. For "TWFu" that is 1238 and 366, then 5071214, which is
        // 0x4D616E.
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
        const __m256i words = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
        // The shuffle reverses the three bytes of each group, since the number has its first byte
        // at the top, and the permute closes the gap between the two lanes. The last eight bytes
        // of the store are zeros, which the next block or the scalar loop overwrites.
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, order), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done * 3), bytes);
    }
    return done;
}

// Eight groups at a time with AVX2, written as a JSON string's content: 24 bytes spread
// to their 6-bit values by lane, the values moved to their characters by range, and
// the 32 characters stored whole, or in runs around each '/', which is escaped. Reads 32
// bytes for every 24 it encodes. Returns the input bytes encoded; `to` moves past the
// text written, which takes at most 64 bytes a block.
__attribute__((target("avx2"))) std::size_t base64EncodeBlocks(const unsigned char* in, std::size_t size, char*& to) {
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4,
                                            7, 6, 8, 7, 10, 9, 11, 10);
    // What to add to a value, by its range, for its character.
    const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71, -4,
                                             -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    const __m256i slash = _mm256_set1_epi8('/');
    std::size_t done = 0;
    for (; done + 32 <= size; done += 24) {
        // The two loads start 12 bytes apart, so each lane receives the four whole groups it
        // encodes. The shuffle cannot move bytes across lanes, hence the overlap instead of a
        // single 32-byte load.
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 12));
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_set_m128i(high, low), spread);
        // The multiplications serve as shifts that differ between neighbouring 16-bit words: the
        // high half of the product moves the first and third value of a group down, and the low
        // half below moves the second and fourth up into the odd bytes.
        const __m256i upper =
            _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
        const __m256i lower =
            _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(upper, lower);
        // 0 for A-Z, 1 for a-z, 2-11 for the digits, 12 for '+', 13 for '/'.
        __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        // The comparison yields -1 where it holds, so subtracting it adds 1 for values above 25
        // and splits the letters into two ranges. Value 52 gives 1 from the saturating
        // subtraction, then 2, whose offset -4 makes it 48, the character '0'.
        range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
        const __m256i text = _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, range));
        auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(text, slash)));
        if (mask == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), text);
            to += 32;
            continue;
        }
        alignas(32) char block[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(block), text);
        std::size_t from = 0;
        // Goes through the slashes from the lowest set bit up, copying the run before each and
        // writing the escape in its place; the copy after the loop takes what follows the last
        // one. Even 32 slashes fill only the 64 bytes allowed for.
        while (mask) {
            const auto at = static_cast<std::size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            std::memcpy(to, block + from, at - from);
            to += at - from;
            *to++ = '\\';
            *to++ = '/';
            from = at + 1;
        }
        std::memcpy(to, block + from, 32 - from);
        to += 32 - from;
    }
    return done;
}

// The functions with the avx2 target may run only when this is true, as other processors lack the
// instructions. It is set during dynamic initialization; code that runs earlier reads false and
// takes the scalar path, with the same result.
const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif
}  // namespace

// Plain base64 with padding and with '/' unescaped, so the text is not yet a JSON string. The size
// is rounded up to whole groups: 5 bytes take (5 + 2) / 3 * 4 = 8 characters.
std::string base64Encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* to = out.data();
    std::size_t i = 0;
    // Written as an addition because size - 2 would wrap around for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        to[0] = kBase64[(n >> 18) & 63];
        to[1] = kBase64[(n >> 12) & 63];
        to[2] = kBase64[(n >> 6) & 63];
        to[3] = kBase64[n & 63];
        to += 4;
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t{in[i]} << 16;
        to[0] = kBase64[(n >> 18) & 63];
        to[1] = kBase64[(n >> 12) & 63];
        to[2] = '=';
        to[3] = '=';
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
        to[0] = kBase64[(n >> 18) & 63];
        to[1] = kBase64[(n >> 12) & 63];
        to[2] = kBase64[(n >> 6) & 63];
        to[3] = '=';
    }
    return out;
}

// Appends what appendString would write for the base64Encode text, quotes and escaped slashes
// included, but in one pass and without the intermediate string.
void appendBase64String(std::string& out, std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    out.push_back('"');
    // Written in blocks with room for every character escaped: the room a block gives
    // back stays in the cache for the next.
    constexpr std::size_t kBlockBytes = 3 * 256;
    // The block size is a multiple of 3, so no group crosses a boundary and padding can occur only
    // at the very end. No input gives an empty string in quotes.
    for (std::size_t block = 0; block < size; block += kBlockBytes) {
        const std::size_t end = std::min(size, block + kBlockBytes);
        const std::size_t start = out.size();
        // Room for the worst case, eight characters a group: a full block of 768 bytes reserves
        // 2048. The resize may move the buffer, so the write pointer is taken afresh after it.
        out.resize(start + (end - block + 2) / 3 * 8);
        char* to = out.data() + start;
        // '/' is the one character of the alphabet that the writer escapes.
        auto emit = [&to](std::uint32_t value) {
            if (value == 63) *to++ = '\\';
            *to++ = kBase64[value];
        };
        std::size_t i = block;
#if defined(__x86_64__)
        // Advances by multiples of 24, which keeps `i` on a group boundary. Of a full block it
        // encodes 744 bytes and leaves 24 to the loop below.
        if (kHasAvx2) i += base64EncodeBlocks(in + block, end - block, to);
#endif
        for (; i + 2 < end; i += 3) {
            const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
            // A group is stored whole unless it holds a '/', which one in sixteen does.
            const std::uint32_t word = std::uint32_t(std::uint8_t(kBase64[(n >> 18) & 63])) |
                                       std::uint32_t(std::uint8_t(kBase64[(n >> 12) & 63])) << 8 |
                                       std::uint32_t(std::uint8_t(kBase64[(n >> 6) & 63])) << 16 |
                                       std::uint32_t(std::uint8_t(kBase64[n & 63])) << 24;
            const std::uint32_t slashes = word ^ 0x2F2F2F2Fu;
            // The zero-byte test of the string writer on four bytes: XOR with '/' made each slash
            // zero, so a result of 0 means the group has none.
            if (((slashes - 0x01010101u) & ~slashes & 0x80808080u) == 0) {
                // The first character sits in the lowest byte, so this stores the four in order on
                // a little-endian machine.
                std::memcpy(to, &word, 4);
                to += 4;
                continue;
            }
            emit((n >> 18) & 63);
            emit((n >> 12) & 63);
            emit((n >> 6) & 63);
            emit(n & 63);
        }
        // Only the last block has a short group.
        if (const std::size_t rest = end - i) {
            const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
            emit((n >> 18) & 63);
            emit((n >> 12) & 63);
            if (rest == 2) {
                emit((n >> 6) & 63);
            } else {
                *to++ = '=';
            }
            *to++ = '=';
        }
        // Gives back the unused room, so the string ends exactly at the last character and the
        // next block continues there.
        out.resize(static_cast<std::size_t>(to - out.data()));
    }
    out.push_back('"');
}

// Strict about form: the length must be a multiple of 4, and line breaks, spaces and other foreign
// characters are refused. Empty text is valid and gives empty bytes, which differs from nullopt.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t groups = text.size() / 4;
    // Padding only at the very end, and at most two.
    const std::size_t padding = in[text.size() - 1] != '=' ? 0 : in[text.size() - 2] != '=' ? 1 : 2;
    std::string out(groups * 3 - padding, '\0');
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    std::uint32_t invalid = 0;
    std::size_t group = 0;
#if defined(__x86_64__)
    // The blocks stay eleven groups clear of the end: the last group is read below, and
    // each block's store runs eight bytes past what it writes.
    if (kHasAvx2 && groups >= 12) {
        group = base64DecodeBlocks(in, groups - 11, to);
        to += group * 3;
    }
#endif
    // Stops before the last group, the only one where '=' is allowed. Padding anywhere earlier
    // marks itself invalid through the table.
    for (; group + 1 < groups; ++group) {
        const std::uint32_t n = base64Group(in + group * 4);
        invalid |= n;
        to[0] = static_cast<unsigned char>(n >> 16);
        to[1] = static_cast<unsigned char>(n >> 8);
        to[2] = static_cast<unsigned char>(n);
        to += 3;
    }
    // The last group with its padding read as 'A'.
    unsigned char last[4];
    std::memcpy(last, in + text.size() - 4, 4);
    // 'A' has the value 0 and adds no bits. "QUI=" is read as "QUIA", giving 0x414200, of which
    // the first two bytes, "AB", are kept. In "====" the first two signs stay and are refused.
    for (std::size_t place = 4 - padding; place < 4; ++place) last[place] = 'A';
    const std::uint32_t n = base64Group(last);
    invalid |= n;
    // Errors are gathered across the groups and tested once, which keeps the loop free of
    // branches; the bytes written so far are dropped with the string.
    if (invalid & 0x01000000u) return std::nullopt;
    to[0] = static_cast<unsigned char>(n >> 16);
    if (padding < 2) to[1] = static_cast<unsigned char>(n >> 8);
    if (padding < 1) to[2] = static_cast<unsigned char>(n);
    return out;
}

}  // namespace json
}  // namespace tessal

namespace tessal::json {
namespace {

// The platform style shares the compact writer's escapes and number forms, while the other uses
// the library's dump: a slash is escaped only in the first, and 1.0 is written as 1 there but as
// 1.0 by dump. Dump also throws the library's own exception on invalid UTF-8.
std::string prettyScalar(const Json& value, PrettyStyle style) {
    return style == PrettyStyle::platform ? writeCompact(value) : value.dump();
}

// The caller has already placed the indentation or key in front of the value, so this writes from
// the current position and ends without a line break. `depth` is the level of the value itself;
// its members are indented one level deeper.
void writePrettyValue(std::string& out, const Json& value, PrettyStyle style, std::size_t depth) {
    const bool isObject = value.is_object();
    if (!isObject && !value.is_array()) {
        out += prettyScalar(value, style);
        return;
    }
    // An empty container stays on one line in both styles, and the code below can count on at
    // least one member.
    if (value.empty()) {
        out += isObject ? "{}" : "[]";
        return;
    }
    out += isObject ? "{\n" : "[\n";
    auto element = [&](const std::string* key, const Json& member, bool last) {
        out.append((depth + 1) * 2, ' ');
        if (key) {
            // The key is wrapped in a Json value so that it gets the same escapes as a string
            // value in the chosen style.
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
        // The same byte order as in the compact sorted writer, at each level through the
        // recursion. Arrays keep their order.
        std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (std::size_t index = 0; index < members.size(); ++index) {
            element(&members[index]->first, members[index]->second, index + 1 == members.size());
        }
    } else {
        for (std::size_t index = 0; index < value.size(); ++index) {
            element(nullptr, value[index], index + 1 == value.size());
        }
    }
    // Brings the closing bracket back to the level of the line that opened it. For an object whose
    // member "a" is the array [1], the key is indented by 2, the 1 by 4, the array's bracket by 2
    // and the last brace by 0.
    out.append(depth * 2, ' ');
    out.push_back(isObject ? '}' : ']');
}

}  // namespace

// The result has no line break at its end; a caller writing a text file adds its own if it wants
// one.
std::string writePrettySorted(const Json& value, PrettyStyle style) {
    std::string out;
    writePrettyValue(out, value, style, 0);
    return out;
}

}  // namespace tessal::json
