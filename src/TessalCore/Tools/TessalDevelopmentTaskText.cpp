/*
 * Checks, cuts, trims, compares and quotes text without keeping any state. Lengths, hashes and
 * U+0000 are handled byte by byte, while blankness and quoting decode the text into scalars first,
 * because a blank or a mark may take several bytes. isBlankScalar is the one definition of blank:
 * trimmed and isBlank rest on it, and isValid reaches it through isBlank.
 */
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

#include <cstdio>
#include <vector>

#include "Platform/Text.h"

namespace tessal::TessalDevelopmentTaskText {

bool isValid(std::string_view text, long long maximumBytes, bool permitsEmpty) {
    if (!permitsEmpty && isBlank(text)) return false;
    // A negative limit is refused before the cast, which would turn -1 into the largest unsigned
    // value and let any length pass.
    if (maximumBytes < 0 || text.size() > static_cast<unsigned long long>(maximumBytes)) return false;
    return text.find('\0') == std::string_view::npos;
}

std::string prefix(std::string_view text, long long maximumBytes) {
    if (maximumBytes <= 0) return {};
    std::string_view head = text.substr(0, std::min<unsigned long long>(text.size(), maximumBytes));
    // A scalar takes at most four bytes in UTF-8, so a cut leaves at most three stray bytes to
    // drop. "aé" with a limit of 2 is cut inside "é"; dropping one byte gives "a".
    for (int dropped = 0; dropped <= 3 && dropped <= static_cast<int>(head.size()); ++dropped) {
        std::string_view candidate = head.substr(0, head.size() - dropped);
        if (text::isValidUtf8(candidate)) return std::string(candidate);
    }
    // Reached when the bytes are still invalid with three dropped, so damage early in the text
    // yields nothing.
    return {};
}

bool isBlankScalar(char32_t scalar) {
    switch (scalar) {
        case U'\t':
        case U'\n':
        case 0x0B:
        case 0x0C:
        case U'\r':
        case 0x85:
        case 0x2028:
        case 0x2029:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // U+200B, the zero width space, lies just past this range and is not blank.
            return scalar >= 0x2000 && scalar <= 0x200A;
    }
}

std::string trimmed(std::string_view text) {
    std::vector<char32_t> scalars = text::scalars(text);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && isBlankScalar(scalars[begin])) ++begin;
    while (end > begin && isBlankScalar(scalars[end - 1])) --end;
    return text::fromScalars(std::vector<char32_t>(scalars.begin() + begin, scalars.begin() + end));
}

bool isBlank(std::string_view text) {
    // Stops at the first scalar that is not blank, so a long text costs nothing here.
    for (const text::Utf8Scalar scalar : text::Utf8Scalars(text)) {
        if (!isBlankScalar(scalar.value)) return false;
    }
    return true;
}

bool equal(std::string_view lhs, std::string_view rhs) {
    if (lhs == rhs) return true;
    // "é" as U+00E9 and as "e" with U+0301 differ in bytes but match here.
    return text::nfc(lhs) == text::nfc(rhs);
}

bool isHash64(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string withoutNul(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // In UTF-8 a zero byte occurs only as U+0000, so this cannot split a longer scalar.
    for (char c : text) {
        if (c != '\0') result += c;
    }
    return result;
}

namespace {

std::string braced(char32_t scalar, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%0*X}", digits, static_cast<unsigned>(scalar));
    return buffer;
}

}  // namespace

std::string quoted(std::string_view input) {
    const std::string text = text::isValidUtf8(input) ? std::string(input) : text::sanitizeUtf8(input);
    std::vector<char32_t> scalars = text::scalars(text);
    // A mark that would join the opening quote's cluster is written as an escape.
    bool escapeFirst =
        !scalars.empty() && scalars.front() >= 0x80 && text::graphemeCount("\"" + text) == text::graphemeCount(text);
    std::string result = "\"";
    for (std::size_t index = 0; index < scalars.size(); ++index) {
        char32_t scalar = scalars[index];
        if (index == 0 && escapeFirst) {
            result += braced(scalar, 4);
            continue;
        }
        switch (scalar) {
            case U'\\':
                result += "\\\\";
                break;
            case U'"':
                result += "\\\"";
                break;
            case U'\'':
                result += "\\'";
                break;
            case 0:
                result += "\\0";
                break;
            case U'\t':
                result += "\\t";
                break;
            case U'\n':
                result += "\\n";
                break;
            case U'\r':
                result += "\\r";
                break;
            default:
                if (scalar < 0x20 || scalar == 0x7F) {
                    result += braced(scalar, 2);
                } else {
                    result += text::fromScalar(scalar);
                }
        }
    }
    result += "\"";
    return result;
}

}  // namespace tessal::TessalDevelopmentTaskText
