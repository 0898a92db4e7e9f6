#pragma once

// The text rules every saved task record shares: validity with a byte limit, a UTF-8
// prefix on a scalar boundary, blankness, comparison by canonical equivalence, and the
// quoted form in which paths and commands are shown to the model.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessal::TessalDevelopmentTaskText {

// Not blank (unless `permitsEmpty`), at most `maximumBytes` UTF-8 bytes, no U+0000.
bool isValid(std::string_view text, long long maximumBytes, bool permitsEmpty);
// The longest beginning of at most `maximumBytes` bytes that ends on a whole scalar;
// empty for a limit of 0 or less. No marker.
std::string prefix(std::string_view text, long long maximumBytes);

// Whether a scalar is white space or a line break in the task-state sense: the Unicode
// space separators, tab, line feed, vertical tab, form feed, carriage return, U+0085,
// U+2028 and U+2029.
bool isBlankScalar(char32_t scalar);
// The text without such scalars at either end.
std::string trimmed(std::string_view text);
// Empty once trimmed.
bool isBlank(std::string_view text);

// Equal as canonically equivalent Unicode (NFC of both sides).
bool equal(std::string_view lhs, std::string_view rhs);
// Exactly 64 characters, each 0-9 or a-f.
bool isHash64(std::string_view text);
// The text without any U+0000.
std::string withoutNul(std::string_view text);

// The text in double quotes: backslash, double and single quote escaped with a
// backslash; NUL, tab, line feed and carriage return as \0, \t, \n, \r; any other
// scalar below U+0020 and U+007F as \u{XX}; a combining mark right after the opening
// quote as \u{XXXX} so that it cannot combine with the quote. Invalid UTF-8 is repaired.
std::string quoted(std::string_view text);

}  // namespace tessal::TessalDevelopmentTaskText
