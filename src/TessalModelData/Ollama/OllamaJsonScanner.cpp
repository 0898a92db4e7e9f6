/*
 * Walks one JSON text from front to back with a single position that the methods share and
 * advance. A caller peeks at the next character, then reads or skips the value there; anything
 * malformed throws Failure, after which the position may stand in the middle of a value. No method
 * that reads a value looks at what follows it, so the caller must check the next separator or the
 * end of the text.
 */
#include "TessalModelData/Ollama/OllamaJsonScanner.h"

#include <array>
#include <vector>

namespace tessal {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes that end the plain run of a string: the quote, the backslash, control
// characters and every byte of a multi-byte sequence.
constexpr auto kSpecialBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = c < 0x20 || c >= 0x80 || c == '"' || c == '\\';
    return table;
}();

// Writes one code point in the shortest UTF-8 form: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
// = 0xA9. It checks nothing itself; readString has already paired or refused surrogates.
void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

}  // namespace

void OllamaJsonScanner::readUtf8Sequence(std::string* out) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text_[at]); };
    unsigned char lead = byte(position_);
    std::size_t length = 0;
    // Only the second byte has a range that depends on the lead byte; later ones take 0x80 to
    // 0xBF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, which has a
        // shorter form. The 0xF0 limit does the same for four bytes, and the 0xF4 limit stops at
        // U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Refuses stray continuation bytes, 0xC0 and 0xC1, which could only start overlong forms,
        // and leads above 0xF4.
        throw Failure();
    }
    if (position_ + length > text_.size()) throw Failure();
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char next = byte(position_ + i);
        unsigned char lower = i == 1 ? low : 0x80;
        unsigned char upper = i == 1 ? high : 0xBF;
        if (next < lower || next > upper) throw Failure();
    }
    if (out) out->append(text_.data() + position_, length);
    position_ += length;
}

// The result points into the input only for plain ASCII without escapes; an escape or a multi-byte
// character moves it to scratch, where the next call with the same buffer may overwrite it. Use or
// copy it before then.
std::string_view OllamaJsonScanner::readString(std::string& scratch) {
    expect('"');
    const std::size_t start = position_;
    // Fast path: plain ASCII up to the closing quote.
    const char* data = text_.data();
    const std::size_t size = text_.size();
    std::size_t at = position_;
    while (at < size && !kSpecialBytes[static_cast<unsigned char>(data[at])]) ++at;
    position_ = at;
    if (at < size && data[at] == '"') {
        std::string_view plain = text_.substr(start, at - start);
        ++position_;
        return plain;
    }
    // Keeps the plain run already scanned and drops what an earlier call left in the buffer. Text
    // that ended without a closing quote also comes here and fails at the first check of the loop.
    scratch.assign(text_.data() + start, position_ - start);
    while (true) {
        if (position_ >= text_.size()) throw Failure();
        unsigned char c = static_cast<unsigned char>(text_[position_]);
        if (c == '"') {
            ++position_;
            return scratch;
        }
        if (c < 0x20) throw Failure();
        if (c >= 0x80) {
            readUtf8Sequence(&scratch);
            continue;
        }
        if (c != '\\') {
            scratch += static_cast<char>(c);
            ++position_;
            continue;
        }
        if (++position_ >= text_.size()) throw Failure();
        char escape = text_[position_++];
        switch (escape) {
        case '"': scratch += '"'; break;
        case '\\': scratch += '\\'; break;
        case '/': scratch += '/'; break;
        case 'b': scratch += '\b'; break;
        case 'f': scratch += '\f'; break;
        case 'n': scratch += '\n'; break;
        case 'r': scratch += '\r'; break;
        case 't': scratch += '\t'; break;
        case 'u': {
            auto readUnit = [&]() -> char32_t {
                if (position_ + 4 > text_.size()) throw Failure();
                char32_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    int digit = hexValue(text_[position_ + i]);
                    if (digit < 0) throw Failure();
                    unit = (unit << 4) | static_cast<char32_t>(digit);
                }
                position_ += 4;
                return unit;
            };
            char32_t unit = readUnit();
            // A low surrogate is valid only as the second half of a pair, which is read below.
            if (unit >= 0xDC00 && unit <= 0xDFFF) throw Failure();
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (position_ + 2 > text_.size() || text_[position_] != '\\' || text_[position_ + 1] != 'u') throw Failure();
                position_ += 2;
                char32_t low = readUnit();
                if (low < 0xDC00 || low > 0xDFFF) throw Failure();
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(scratch, unit);
            break;
        }
        default:
            throw Failure();
        }
    }
}

void OllamaJsonScanner::skipLiteral(std::string_view word) {
    skipSpace();
    // substr stops at the end of the text, so a word cut short compares unequal and fails without
    // reading past it.
    if (text_.substr(position_, word.size()) != word) throw Failure();
    position_ += word.size();
}

bool OllamaJsonScanner::readBool() {
    char c = peek();
    if (c == 't') {
        skipLiteral("true");
        return true;
    }
    if (c == 'f') {
        skipLiteral("false");
        return false;
    }
    throw Failure();
}

bool OllamaJsonScanner::readNull() {
    if (peek() != 'n') return false;
    skipLiteral("null");
    return true;
}

void OllamaJsonScanner::skipNumber() {
    skipSpace();
    auto digitAt = [&](std::size_t at) { return at < text_.size() && text_[at] >= '0' && text_[at] <= '9'; };
    if (position_ < text_.size() && text_[position_] == '-') ++position_;
    if (!digitAt(position_)) throw Failure();
    // A leading zero ends the integer part: for 01 the scan stops before the 1, which then fails
    // as a missing separator or as trailing text.
    if (text_[position_] == '0') {
        ++position_;
    } else {
        while (digitAt(position_)) ++position_;
    }
    if (position_ < text_.size() && text_[position_] == '.') {
        ++position_;
        if (!digitAt(position_)) throw Failure();
        while (digitAt(position_)) ++position_;
    }
    if (position_ < text_.size() && (text_[position_] == 'e' || text_[position_] == 'E')) {
        ++position_;
        if (position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) ++position_;
        if (!digitAt(position_)) throw Failure();
        while (digitAt(position_)) ++position_;
    }
}

// The stack holds the containers still open, and each turn of the outer loop starts where a value
// must begin. For {"a":[1]} it pushes the brace, reads the key, pushes the bracket and skips 1;
// the inner loop then closes both and returns on the empty stack.
void OllamaJsonScanner::skipValue() {
    // Iterative, so deep nesting cannot exhaust the stack.
    std::vector<char> open;  // '{' or '['
    std::string scratch;
    while (true) {
        char c = peek();
        if (c == '{' || c == '[') {
            ++position_;
            // An empty container has to be caught here, since after this point a key or a value is
            // required.
            if (consume(c == '{' ? '}' : ']')) {
                // empty container: a complete value
            } else {
                open.push_back(c);
                if (c == '{') {
                    readString(scratch);
                    expect(':');
                }
                continue;
            }
        } else if (c == '"') {
            readString(scratch);
        } else if (c == 't' || c == 'f') {
            readBool();
        } else if (c == 'n') {
            readNull();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            skipNumber();
        } else {
            // The end of the text arrives here too, because peek gives '\0' for it.
            throw Failure();
        }
        // A value is complete: close containers or go to the next member.
        while (true) {
            if (open.empty()) return;
            char container = open.back();
            // A comma demands another member, so a trailing one fails: in an object at the missing
            // key, in an array when the closing bracket is met as a value.
            if (consume(',')) {
                if (container == '{') {
                    readString(scratch);
                    expect(':');
                }
                break;
            }
            expect(container == '{' ? '}' : ']');
            open.pop_back();
        }
    }
}

}  // namespace tessal
