#include "Platform/JsonCursor.h"

#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Platform/Json.h"
#include "Platform/Text.h"

namespace tessal {

static_assert(JsonCursorReader::padding >= simdjson::SIMDJSON_PADDING);
// A key's first eight bytes are loaded as one word in the order json_key::head builds it.
static_assert(std::endian::native == std::endian::little);

namespace {

// Deeper skipped values are left to the strict reader: the check that skips them recurses.
constexpr int kMaximumDepth = 1024;

[[noreturn]] void refuse() { throw DecodingError("", "The data is not valid JSON."); }

// The first backslash in [at, end), or null. Sixteen bytes at a time: a string lies in a
// text with padding past its end, so the bytes read past `end` are there.
const char* findBackslash(const char* at, const char* end) {
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; at < end; at += 16) {
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), backslash)));
        if (mask) {
            const char* found = at + __builtin_ctz(mask);
            return found < end ? found : nullptr;
        }
    }
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(at, '\\', static_cast<std::size_t>(end - at)));
#endif
}

const char* findBackslash(std::string_view text) { return findBackslash(text.data(), text.data() + text.size()); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gathers the digits from `p` on eight at a time while eight of them stand before
// `stop` (past 19 digits the value is left to from_chars, so an overflow is harmless).
void eightDigitsAtATime(const char*& p, const char* stop, std::uint64_t& digits, int& count) {
    while (stop - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080) return;
        // Pairs, then fours, then all eight joined, the first digit the highest.
        word -= 0x3030303030303030;
        word = word * 10 + (word >> 8);
        word = ((word & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
                ((word >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
               32;
        digits = digits * 100000000 + word;
        count += 8;
        p += 8;
    }
}

// The value of four hex digits, or -1.
int hexValue(const char* at) {
    int value = 0;
    for (int index = 0; index < 4; ++index) {
        const char c = at[index];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// Copies the bytes from `at` to `to` up to the first backslash before `end` or up to
// `end`, both pointers moved past them; true when it stopped at a backslash. Sixteen
// bytes at a time: the bytes read past `end` lie in the padding, and `to` has sixteen
// bytes of room past what it is given.
bool copyUntilBackslash(const char*& at, const char* end, char*& to) {
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    while (true) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), chunk);
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash)));
        const auto left = static_cast<std::size_t>(end - at);
        if (mask) {
            const auto found = static_cast<std::size_t>(__builtin_ctz(mask));
            if (found < left) {
                at += found;
                to += found;
                return true;
            }
        }
        if (left <= 16) {
            at = end;
            to += left;
            return false;
        }
        at += 16;
        to += 16;
    }
#else
    const char* slash = findBackslash(at, end);
    const char* stop = slash ? slash : end;
    std::memcpy(to, at, static_cast<std::size_t>(stop - at));
    to += stop - at;
    at = stop;
    return slash != nullptr;
#endif
}

// Writes the text between a string's quotes with its escapes undone at `to`, which has
// room for the text and sixteen bytes more (what an escape stands for is never longer
// than the escape), and returns the end of what it wrote. Refuses an escape RFC 8259 does not know
// and a lone surrogate.
char* unescape(std::string_view text, char* to) {
    const char* at = text.data();
    const char* const end = at + text.size();
    while (copyUntilBackslash(at, end, to)) {
        if (end - at < 2) refuse();
        const char escaped = at[1];
        at += 2;
        switch (escaped) {
            case '"':
            case '\\':
            case '/':
                *to++ = escaped;
                break;
            case 'b':
                *to++ = '\b';
                break;
            case 'f':
                *to++ = '\f';
                break;
            case 'n':
                *to++ = '\n';
                break;
            case 'r':
                *to++ = '\r';
                break;
            case 't':
                *to++ = '\t';
                break;
            case 'u': {
                if (end - at < 4) refuse();
                const int first = hexValue(at);
                at += 4;
                if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) refuse();
                std::uint32_t point = static_cast<std::uint32_t>(first);
                if (first >= 0xD800 && first <= 0xDBFF) {
                    // A high surrogate stands only before an escaped low one.
                    if (end - at < 6 || at[0] != '\\' || at[1] != 'u') refuse();
                    const int second = hexValue(at + 2);
                    if (second < 0xDC00 || second > 0xDFFF) refuse();
                    at += 6;
                    point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<std::uint32_t>(second) - 0xDC00);
                }
                to = text::writeScalar(to, point);
                break;
            }
            default:
                refuse();
        }
    }
    return to;
}

// The thread's buffer for unescaped texts: those of strings read through
// JsonCursor::string() and of checked keys lie there, and stored strings pass through it.
thread_local std::string unescaped;

// The text of `raw`, which holds a backslash, unescaped into the thread's buffer.
std::string_view unescapedText(std::string_view raw) {
    const std::size_t room = raw.size() + 16;
    if (unescaped.size() < room) unescaped.resize(std::max(room, unescaped.size() * 2));
    char* start = unescaped.data();
    return {start, static_cast<std::size_t>(unescape(raw, start) - start)};
}

// `out` set to `value`: into an empty string, the usual case of a record decoded
// afresh, made anew, which is cheaper than assigning.
void store(std::string_view value, std::string& out) {
    if (out.empty()) {
        out = std::string(value);
    } else {
        out.assign(value);
    }
}

}  // namespace

void JsonCursorWalk::refuse() { tessal::refuse(); }

void JsonCursorWalk::skipUnknown(std::string_view key) {
    // An escaped key may spell one of the keys asked for: the strict reader reads it.
    if (findBackslash(key)) refuse();
    skip(1);
}

std::string_view JsonCursorWalk::text(std::string_view raw) {
    if (!findBackslash(raw)) return raw;
    return unescapedText(raw);
}

void JsonCursorWalk::assign(std::string_view raw, std::string& out) {
    // Unescaped into the thread's buffer first, so that the string holds no room to spare.
    store(findBackslash(raw) ? unescapedText(raw) : raw, out);
}

void JsonCursorWalk::literal(std::string_view word) {
    const char* start = text_ + *at_;
    const char* stop = tokenStop(start);
    if (static_cast<std::size_t>(stop - start) != word.size() || std::memcmp(start, word.data(), word.size()) != 0)
        refuse();
    ++at_;
}

// A number by RFC 8259's grammar, as the strict parser reads it into a double: a decimal
// of at most 19 digits whose value and power of ten are exact doubles, the dates of a
// history among them, in one correctly rounded step; others through from_chars, which
// rounds as correctly.
double JsonCursorWalk::number() {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = text_ + *at_;
    const char* stop = tokenStop(start);
    const char* p = start;
    const bool negative = p < stop && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    int count = 0;
    int exponent = 0;
    if (p < stop && *p == '0') {
        ++p;
    } else if (p < stop && *p >= '1' && *p <= '9') {
        eightDigitsAtATime(p, stop, digits, count);
        for (; p < stop && isDigit(*p); ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    } else {
        refuse();
    }
    bool integral = true;
    if (p < stop && *p == '.') {
        integral = false;
        ++p;
        if (p == stop || !isDigit(*p)) refuse();
        const int before = count;
        eightDigitsAtATime(p, stop, digits, count);
        exponent -= count - before;
        for (; p < stop && isDigit(*p); ++p, ++count, --exponent)
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    if (p < stop && (*p == 'e' || *p == 'E')) {
        integral = false;
        ++p;
        const bool below = p < stop && *p == '-';
        if (p < stop && (*p == '+' || *p == '-')) ++p;
        if (p == stop || !isDigit(*p)) refuse();
        int power = 0;
        for (; p < stop && isDigit(*p); ++p) power = std::min(power * 10 + (*p - '0'), 100000);
        exponent += below ? -power : power;
    }
    if (p != stop) refuse();
    ++at_;
    double value;
    if (count <= 19 && digits <= (std::uint64_t{1} << 53) && exponent >= -22 && exponent <= 22) {
        value = static_cast<double>(digits);
        value = exponent < 0 ? value / kPowersOfTen[-exponent] : value * kPowersOfTen[exponent];
        if (negative) value = -value;
    } else {
        const auto [parsed, error] = std::from_chars(start, stop, value);
        if (error != std::errc() || parsed != stop || !std::isfinite(value)) refuse();
    }
    // "-0" is the integer 0.
    return integral && value == 0 ? 0.0 : value;
}

// Checks the value at the walk and steps past it.
void JsonCursorWalk::skip(int depth) {
    if (depth > kMaximumDepth) refuse();
    switch (current()) {
        case '{':
            if (!opens('{', '}')) return;
            do {
                text(rawString());
                expect(':');
                skip(depth + 1);
            } while (continues('}'));
            return;
        case '[':
            if (!opens('[', ']')) return;
            do {
                skip(depth + 1);
            } while (continues(']'));
            return;
        case '"':
            text(rawString());
            return;
        case 't':
            literal("true");
            return;
        case 'f':
            literal("false");
            return;
        case 'n':
            literal("null");
            return;
        default:
            number();
    }
}

void JsonCursorWalk::finish() const {
    if (at_ != end_) refuse();
}

struct JsonCursorReader::Impl {
    // simdjson's first stage, kept with its buffers; made for the first document.
    std::unique_ptr<simdjson::internal::dom_parser_implementation> tokens;
    std::size_t capacity = 0;
    // The padded copy of a text read without padding of its own.
    std::unique_ptr<char[]> copy;
    std::size_t copyCapacity = 0;
};

JsonCursorReader::JsonCursorReader() : impl_(std::make_unique<Impl>()) {}

JsonCursorReader::~JsonCursorReader() = default;

std::string_view JsonCursorReader::padded(std::string_view text) {
    const std::size_t needed = text.size() + padding;
    if (impl_->copyCapacity < needed) {
        impl_->copy.reset();
        impl_->copy.reset(new char[needed]);
        impl_->copyCapacity = needed;
    }
    std::memcpy(impl_->copy.get(), text.data(), text.size());
    std::memset(impl_->copy.get() + text.size(), ' ', padding);
    return {impl_->copy.get(), text.size()};
}

JsonCursorWalk JsonCursorReader::tokens(std::string_view text) {
    if (text.empty() || text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) refuse();
    // The walk reads the byte past the text as the last token: it must start none. A
    // space does not, and neither does the line feed after a streamed line.
    const char past = text.data()[text.size()];
    if (!JsonCursorWalk::isSpace(past) && past != '\0') text = padded(text);
    Impl& impl = *impl_;
    if (!impl.tokens) {
        if (simdjson::get_active_implementation()->create_dom_parser_implementation(
                text.size(), simdjson::DEFAULT_MAX_DEPTH, impl.tokens) != simdjson::SUCCESS)
            refuse();
        impl.capacity = text.size();
    } else if (impl.capacity < text.size()) {
        if (impl.tokens->set_capacity(text.size()) != simdjson::SUCCESS) refuse();
        impl.capacity = text.size();
    }
    // Finds the tokens, and checks the UTF-8 and that every string is closed and holds
    // no control character.
    if (impl.tokens->stage1(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                            simdjson::stage1_mode::regular) != simdjson::SUCCESS)
        refuse();
    const std::uint32_t* tokens = impl.tokens->structural_indexes.get();
    return JsonCursorWalk(text.data(), tokens, tokens + impl.tokens->n_structural_indexes);
}

}  // namespace tessal
