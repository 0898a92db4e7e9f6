/*
 * Fills printf-like templates with typed arguments, writing numbers in the manner of a given
 * locale. The template is scanned from left to right; each placeholder is parsed into a small
 * record, matched with an argument and rendered according to both the conversion and the type the
 * argument really holds. Number helpers return the sign apart from the digits, and one padding
 * step joins them. Nothing here fails on a bad template: an unknown placeholder, or one without an
 * argument, stays in the result as text.
 */
#include "TessalLocalization/TessalFormatArgument.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "Platform/Locale.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

// One parsed placeholder, such as "%2$-8.3f": position 2, left aligned, width 8, precision 3,
// conversion 'f'.
struct Placeholder {
    std::optional<std::size_t> position;  // 1-based, from "%1$@"
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    bool grouping = false;
    bool alternate = false;
    // Smallest length of the result in Unicode scalars, not bytes; 0 asks for no padding.
    std::size_t width = 0;
    // Missing and 0 are different: "%f" falls back to six decimals, "%.0f" shows none.
    std::optional<std::size_t> precision;
    int lengthBits = 0;  // 0: default, 8: hh, 16: h, 64: l/ll/q/z/t/j
    char conversion = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a decimal number at `index`, capped so that a huge width cannot exhaust memory.
std::size_t readNumber(std::string_view text, std::size_t& index) {
    // The cap applies after each digit, so the product cannot overflow: "99999" goes 9, 99, 999,
    // 9999 and then 4096. All digits are consumed, and no digits at all give 0.
    std::size_t value = 0;
    while (index < text.size() && isDigit(text[index])) {
        value = std::min<std::size_t>(value * 10 + static_cast<std::size_t>(text[index] - '0'), 4096);
        ++index;
    }
    return value;
}

// Parses the placeholder that starts after the '%' at `index`; on success `index` is
// past the conversion character.
std::optional<Placeholder> parsePlaceholder(std::string_view text, std::size_t& index) {
    Placeholder placeholder;
    // Works on a copy, so a failed parse leaves the caller's index where it was.
    std::size_t i = index;
    // Position: digits followed by '$'.
    std::size_t digitsEnd = i;
    // Looks ahead without moving i, because the digits may turn out to be a width: in "%12d" no
    // '$' follows, and they are read again below.
    while (digitsEnd < text.size() && isDigit(text[digitsEnd])) {
        ++digitsEnd;
    }
    if (digitsEnd > i && digitsEnd < text.size() && text[digitsEnd] == '$') {
        const std::size_t position = readNumber(text, i);
        // Positions count from 1, and the caller subtracts 1 without a further check.
        if (position == 0) {
            return std::nullopt;
        }
        placeholder.position = position;
        ++i;  // '$'
    }
    // Flags may come in any order and repeat. A leading 0 is a flag, so "%05d" means zero padding
    // and width 5.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            placeholder.leftAlign = true;
        } else if (c == '+') {
            placeholder.plusSign = true;
        } else if (c == ' ') {
            placeholder.spaceSign = true;
        } else if (c == '0') {
            placeholder.zeroPad = true;
        } else if (c == '\'') {
            placeholder.grouping = true;
        } else if (c == '#') {
            placeholder.alternate = true;
        } else {
            break;
        }
    }
    // A '*' width is not supported: it is no digit, reaches the conversion check and makes the
    // parse fail.
    placeholder.width = readNumber(text, i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        // A point without digits reads as precision 0, as in printf.
        placeholder.precision = readNumber(text, i);
    }
    if (i < text.size() && (text[i] == 'h' || text[i] == 'l' || text[i] == 'q' || text[i] == 'z' || text[i] == 't' ||
                            text[i] == 'j' || text[i] == 'L')) {
        const char first = text[i++];
        if (first == 'h') {
            placeholder.lengthBits = 16;
            if (i < text.size() && text[i] == 'h') {
                placeholder.lengthBits = 8;
                ++i;
            }
        } else {
            // All remaining length letters, 'L' included, end up as 64; only the unsigned
            // conversions look at this value.
            placeholder.lengthBits = 64;
            if (first == 'l' && i < text.size() && text[i] == 'l') {
                ++i;
            }
        }
    }
    if (i >= text.size()) {
        return std::nullopt;
    }
    placeholder.conversion = text[i];
    switch (placeholder.conversion) {
        case '@':
        case 's':
        case 'S':
        case 'd':
        case 'i':
        case 'D':
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'x':
        case 'X':
        case 'c':
        case 'C':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // The index moves only on success, to the first character after the conversion.
            index = i + 1;
            return placeholder;
        default:
            return std::nullopt;
    }
}

// What the locale writes before a negative number ("-" in most locales).
std::string minusSign(std::string_view localeId) {
    // Formats -1 and removes the digit. If the locale does not end the result in an ASCII 1, the
    // plain hyphen is used.
    std::string one = locale::formatInteger(-1, localeId);
    if (!one.empty() && one.back() == '1') {
        one.pop_back();
        return one;
    }
    return "-";
}

std::string decimalSeparator(std::string_view localeId) {
    const std::string half = locale::formatDouble(0.5, 1, localeId);
    // Takes what stands between 0 and 5: "0,5" gives ",". The separator may be several bytes long;
    // other shapes fall back to a point.
    if (half.size() >= 3 && half.front() == '0' && half.back() == '5') {
        return half.substr(1, half.size() - 2);
    }
    return ".";
}

// The sign is kept apart so that paddedNumber can put zeros between it and the digits.
struct Number {
    bool negative = false;
    std::string magnitude;  // digits without any sign
};

Number integerDigits(long long value, const Placeholder& placeholder, std::string_view localeId) {
    Number number;
    number.negative = value < 0;
    // The smallest long long has no positive counterpart, so negating it would overflow. It is
    // formatted with its sign, which is then cut off.
    if (value == std::numeric_limits<long long>::min()) {
        std::string text = locale::formatInteger(value, localeId, placeholder.grouping);
        const std::string minus = minusSign(localeId);
        if (text.starts_with(minus)) {
            text.erase(0, minus.size());
        }
        number.magnitude = text;
    } else {
        number.magnitude = locale::formatInteger(value < 0 ? -value : value, localeId, placeholder.grouping);
    }
    // For integers the precision is a minimum number of digits: "%.3d" with 7 gives "007".
    if (placeholder.precision && number.magnitude.size() < *placeholder.precision) {
        number.magnitude.insert(0, *placeholder.precision - number.magnitude.size(), '0');
    }
    return number;
}

// Reads the value as two's complement bits: -1 becomes 255 with "hh", 65535 with "h" and the
// largest 64-bit number otherwise.
std::uint64_t unsignedValue(long long value, int lengthBits) {
    const auto bits = static_cast<std::uint64_t>(value);
    if (lengthBits == 8) {
        return bits & 0xFFu;
    }
    if (lengthBits == 16) {
        return bits & 0xFFFFu;
    }
    return bits;
}

Number unsignedDigits(long long value, const Placeholder& placeholder, std::string_view localeId) {
    const std::uint64_t magnitude = unsignedValue(value, placeholder.lengthBits);
    Number number;
    const char conversion = placeholder.conversion;
    if (conversion == 'u' || conversion == 'U') {
        if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
            number.magnitude = locale::formatInteger(static_cast<long long>(magnitude), localeId, placeholder.grouping);
        } else {
            // formatInteger takes a signed value, so anything above its range is written as plain
            // digits without grouping.
            number.magnitude = std::to_string(magnitude);
        }
    } else {
        const int base = (conversion == 'o' || conversion == 'O') ? 8 : 16;
        // A 64-bit value needs at most 22 octal digits, so the buffer cannot run out.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, base);
        number.magnitude.assign(buffer, result.ptr);
        if (conversion == 'X') {
            for (char& c : number.magnitude) {
                if (c >= 'a' && c <= 'f') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
        }
    }
    if (placeholder.precision && number.magnitude.size() < *placeholder.precision) {
        number.magnitude.insert(0, *placeholder.precision - number.magnitude.size(), '0');
    }
    // Added after the precision zeros, as in printf. Zero gets no prefix, 255 with "%#x" gives
    // "0xff", and 8 with "%#o" gives "010".
    if (placeholder.alternate && magnitude != 0) {
        if (conversion == 'x') {
            number.magnitude.insert(0, "0x");
        } else if (conversion == 'X') {
            number.magnitude.insert(0, "0X");
        } else if ((conversion == 'o' || conversion == 'O') && number.magnitude.front() != '0') {
            number.magnitude.insert(0, "0");
        }
    }
    return number;
}

Number doubleDigits(double value, const Placeholder& placeholder, std::string_view localeId) {
    Number number;
    const char conversion = placeholder.conversion;
    const bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G' || conversion == 'A';
    // signbit also catches -0.0, which a comparison with 0 would miss; NaN is shown without a
    // sign.
    number.negative = std::signbit(value) && !std::isnan(value);
    const double magnitude = std::fabs(value);
    if (std::isnan(value) || std::isinf(value)) {
        number.magnitude = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        return number;
    }
    // Six digits is the printf default; the cap of 64 bounds the output whatever the template asks
    // for.
    const int precision = static_cast<int>(std::min<std::size_t>(placeholder.precision.value_or(6), 64));
    if (conversion == 'f' || conversion == 'F') {
        number.magnitude = locale::formatDouble(magnitude, precision, localeId, placeholder.grouping);
        return number;
    }
    char buffer[512];
    std::to_chars_result result{};
    if (conversion == 'e' || conversion == 'E') {
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, precision);
    } else if (conversion == 'g' || conversion == 'G') {
        // "%g" counts significant digits, and printf treats a precision of 0 as 1.
        result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::general,
                               precision == 0 ? 1 : precision);
    } else {
        // Without a precision, the shortest hexadecimal form that keeps the exact value is
        // written. to_chars leaves out the "0x", so it is added below.
        result = placeholder.precision
                     ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex, precision)
                     : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex);
        number.magnitude = "0x";
    }
    if (result.ec != std::errc()) {
        number.magnitude = locale::formatDouble(magnitude, precision, localeId);
        return number;
    }
    number.magnitude.append(buffer, result.ptr);
    const std::string separator = decimalSeparator(localeId);
    // to_chars writes a point whatever the locale, so it is swapped here; formatDouble received
    // the locale itself.
    if (separator != ".") {
        number.magnitude = text::replacingAll(number.magnitude, ".", separator);
    }
    if (upper) {
        // Raises the exponent letter, hexadecimal digits and prefix together: "1.5e+10" becomes
        // "1.5E+10".
        for (char& c : number.magnitude) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    return number;
}

// Shortest form of a number written where a text was expected.
std::string plainDouble(double value, std::string_view localeId) {
    if (std::isnan(value) || std::isinf(value)) {
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same value,
    // so 2.5 stays "2.5".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string written(buffer, result.ptr);
    const std::string separator = decimalSeparator(localeId);
    return separator == "." ? written : text::replacingAll(written, ".", separator);
}

std::string padded(std::string body, const Placeholder& placeholder) {
    // Counting scalars keeps accented letters from being taken as two columns. Longer text is
    // returned whole, never cut.
    const std::size_t length = text::scalarCount(body);
    if (length >= placeholder.width) {
        return body;
    }
    const std::string padding(placeholder.width - length, ' ');
    return placeholder.leftAlign ? body + padding : padding + body;
}

// Joins sign and digits. A minus takes precedence over the plus flag, and plus over the space
// flag; unsigned conversions get neither flag.
std::string paddedNumber(const Number& number, const Placeholder& placeholder, bool isSigned,
                         std::string_view localeId) {
    std::string sign;
    if (number.negative) {
        sign = minusSign(localeId);
    } else if (isSigned && placeholder.plusSign) {
        sign = "+";
    } else if (isSigned && placeholder.spaceSign) {
        sign = " ";
    }
    // As in printf, a precision turns zero padding off for integers.
    const bool integerConversion = std::string_view("diDuUoOxX").find(placeholder.conversion) != std::string_view::npos;
    const bool zeroPad = placeholder.zeroPad && !placeholder.leftAlign && !(integerConversion && placeholder.precision);
    const std::size_t length = text::scalarCount(sign) + text::scalarCount(number.magnitude);
    if (zeroPad && length < placeholder.width) {
        // Zeros go after the sign: "%05d" with -42 has length 3, so two zeros make "-0042".
        return sign + std::string(placeholder.width - length, '0') + number.magnitude;
    }
    return padded(sign + number.magnitude, placeholder);
}

// Converting a double outside the range of long long is undefined in C++, so such values are
// clamped first and NaN becomes 0. Others lose their fraction towards zero: -2.9 gives -2.
long long asInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9.2233720368547758e18) {
        return std::numeric_limits<long long>::max();
    }
    if (value <= -9.2233720368547758e18) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value);
}

// The type held by the argument decides before the conversion does, so a mismatch is converted
// instead of being read as the wrong type.
std::string render(const Placeholder& placeholder, const TessalFormatArgument& argument, std::string_view localeId) {
    const auto& value = argument.value();
    switch (placeholder.conversion) {
        case '@':
        case 's':
        case 'S': {
            std::string body;
            if (const auto* text = std::get_if<std::string>(&value)) {
                body = *text;
                if (placeholder.precision) {
                    // Cuts by scalars, so a multi-byte UTF-8 character is never split: "%.2s"
                    // keeps two characters of this kind, not two bytes.
                    body = text::fromScalars([&] {
                        auto scalars = text::scalars(body);
                        if (scalars.size() > *placeholder.precision) {
                            scalars.resize(*placeholder.precision);
                        }
                        return scalars;
                    }());
                }
            } else if (const auto* integer = std::get_if<long long>(&value)) {
                body = locale::formatInteger(*integer, localeId);
            } else {
                body = plainDouble(std::get<double>(value), localeId);
            }
            return padded(std::move(body), placeholder);
        }
        case 'c':
        case 'C': {
            // A text given to a character or number conversion is shown whole; only width and
            // alignment apply.
            if (const auto* text = std::get_if<std::string>(&value)) {
                return padded(*text, placeholder);
            }
            const long long code = std::holds_alternative<long long>(value) ? std::get<long long>(value)
                                                                            : asInteger(std::get<double>(value));
            // Surrogates and values above the last code point are no characters; they are shown as
            // U+FFFD.
            const bool valid = code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
            return padded(text::fromScalar(valid ? static_cast<char32_t>(code) : U'\uFFFD'), placeholder);
        }
        case 'd':
        case 'i':
        case 'D':
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'x':
        case 'X': {
            if (const auto* text = std::get_if<std::string>(&value)) {
                return padded(*text, placeholder);
            }
            const long long integer = std::holds_alternative<long long>(value) ? std::get<long long>(value)
                                                                               : asInteger(std::get<double>(value));
            const char c = placeholder.conversion;
            const bool isSigned = c == 'd' || c == 'i' || c == 'D';
            const Number number = isSigned ? integerDigits(integer, placeholder, localeId)
                                           : unsignedDigits(integer, placeholder, localeId);
            return paddedNumber(number, placeholder, isSigned, localeId);
        }
        // Only the floating-point conversions arrive here, since parsePlaceholder lets no other
        // letters through.
        default: {
            if (const auto* text = std::get_if<std::string>(&value)) {
                return padded(*text, placeholder);
            }
            const double number = std::holds_alternative<double>(value)
                                      ? std::get<double>(value)
                                      : static_cast<double>(std::get<long long>(value));
            return paddedNumber(doubleDigits(number, placeholder, localeId), placeholder, true, localeId);
        }
    }
}

}  // namespace

std::string fillTextTemplate(std::string_view templateText, const std::vector<TessalFormatArgument>& arguments,
                             std::string_view localeId) {
    std::string result;
    result.reserve(templateText.size());
    // Advanced only by placeholders without a position: with "a" and "b", "%2$@ %@" gives "b a".
    std::size_t nextArgument = 0;
    std::size_t index = 0;
    while (index < templateText.size()) {
        const std::size_t percent = templateText.find('%', index);
        if (percent == std::string_view::npos) {
            result.append(templateText.substr(index));
            break;
        }
        result.append(templateText.substr(index, percent - index));
        if (percent + 1 < templateText.size() && templateText[percent + 1] == '%') {
            // A literal percent sign must be doubled. In "100% sure", the space would be read as a
            // flag and the 's' as a conversion.
            result.push_back('%');
            index = percent + 2;
            continue;
        }
        std::size_t cursor = percent + 1;
        const std::optional<Placeholder> placeholder = parsePlaceholder(templateText, cursor);
        if (!placeholder) {
            // Not a placeholder we know: keep the percent sign as text.
            result.push_back('%');
            // Continues right after the sign, so the characters that follow are copied as ordinary
            // text.
            index = percent + 1;
            continue;
        }
        const std::size_t argumentIndex = placeholder->position ? *placeholder->position - 1 : nextArgument++;
        if (argumentIndex < arguments.size()) {
            // The rendered text goes straight to the result and is not scanned again, so percent
            // signs inside an argument stay as they are.
            result.append(render(*placeholder, arguments[argumentIndex], localeId));
        } else {
            // With too few arguments the placeholder is copied as written; surplus arguments are
            // ignored.
            result.append(templateText.substr(percent, cursor - percent));
        }
        index = cursor;
    }
    return result;
}

}  // namespace tessal
