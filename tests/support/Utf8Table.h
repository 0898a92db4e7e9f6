#pragma once

// Byte sequences on which UTF-8 decoders tend to disagree, with how every decoder of this
// code base reads the first scalar (the platform's reading: an ill-formed sequence is one
// U+FFFD over its maximal subpart).

#include <cstddef>
#include <string>
#include <vector>

namespace tessal::test {

struct Utf8Row {
    std::string bytes;
    char32_t first;
    std::size_t firstLength;
    bool valid;
};

inline const std::vector<Utf8Row>& utf8Table() {
    static const std::vector<Utf8Row> rows{
        {" ", U' ', 1, true},
        {"\x80 ", 0xFFFD, 1, false},  // a lone continuation byte
        {"\xBF ", 0xFFFD, 1, false},
        {"\xC0\x80", 0xFFFD, 1, false},  // overlong NUL
        {"\xC1\xBF", 0xFFFD, 1, false},  // overlong DEL
        {"\xC2 ", 0xFFFD, 1, false},     // a lead byte before a space
        {"\xC2\xA0", 0xA0, 2, true},
        {"\xC2", 0xFFFD, 1, false},          // cut short at the end
        {"\xE0\x80\x80", 0xFFFD, 1, false},  // overlong
        {"\xE0\xA0", 0xFFFD, 2, false},      // cut short after a valid second byte
        {"\xE2\x80\x80", 0x2000, 3, true},
        {"\xE2\x80 ", 0xFFFD, 2, false},
        {"\xED\xA0\x80", 0xFFFD, 1, false},      // a surrogate
        {"\xEF\xBF\xBD", 0xFFFD, 3, true},       // U+FFFD itself
        {"\xF0\x80\x80\x80", 0xFFFD, 1, false},  // overlong
        {"\xF0\x9F\x98", 0xFFFD, 3, false},      // cut short
        {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"\xF4\x90\x80\x80", 0xFFFD, 1, false},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
        {"\xF8\x88\x80\x80\x80", 0xFFFD, 1, false},  // a five-byte form
        {"\xFE\xFF", 0xFFFD, 1, false},
        {"\xE3\x80\x80", 0x3000, 3, true},
    };
    return rows;
}

}  // namespace tessal::test
