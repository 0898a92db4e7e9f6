/*
 * Reads a decimal text without losing a digit, and applies that reading to the numbers of a whole
 * JSON document. The text is reduced to a canonical form and handed to the platform's decimal
 * type, and the canonical form of what that type holds must equal the first. The document scan
 * walks the bytes once, skips string contents and sends number-like runs through the same reading.
 * A refusal detected here is thrown as invalidResponse.
 */
#include "TessalModelData/Balances/TessalConnectionBalanceDecimal.h"

#include <optional>
#include <string>

#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

constexpr long kMaximumWrittenExponent = 512;

[[noreturn]] void refuse() { throw TessalConnectionBalanceError(TessalConnectionBalanceError::Kind::invalidResponse); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The canonical form "[-]digits e exponent" of a decimal text: significant digits without
// leading or trailing zeros, "0e0" for zero. nullopt when the text is not of the form
// -?[0-9]+(\.[0-9]+)?([eE][+-]?[0-9]+)? or its exponent lies outside -512 ... 512, or it
// has more than 38 significant digits.
std::optional<std::string> canonical(std::string_view text) {
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && text[position] == '-') {
        negative = true;
        ++position;
    }
    // Digits on both sides of the point are gathered as one integer, and fractionDigits keeps the
    // shift: "-12.50" gives 1250 and 2, and once its trailing zero is dropped the result is
    // "-125e-1".
    std::string digits;
    long fractionDigits = 0;
    std::size_t start = position;
    while (position < text.size() && isDigit(text[position])) {
        digits.push_back(text[position++]);
    }
    if (position == start) {
        return std::nullopt;
    }
    if (position < text.size() && text[position] == '.') {
        ++position;
        std::size_t fractionStart = position;
        while (position < text.size() && isDigit(text[position])) {
            digits.push_back(text[position++]);
            ++fractionDigits;
        }
        if (position == fractionStart) {
            return std::nullopt;
        }
    }
    long exponent = 0;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        bool exponentNegative = false;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            exponentNegative = text[position] == '-';
            ++position;
        }
        std::size_t exponentStart = position;
        while (position < text.size() && isDigit(text[position])) {
            // The value stops growing at 513, so a long run of exponent digits cannot overflow,
            // and 513 still fails the range check below.
            exponent = std::min(exponent * 10 + (text[position] - '0'), kMaximumWrittenExponent + 1);
            ++position;
        }
        if (position == exponentStart) {
            return std::nullopt;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
        if (exponent < -kMaximumWrittenExponent || exponent > kMaximumWrittenExponent) {
            return std::nullopt;
        }
    }
    if (position != text.size()) {
        return std::nullopt;
    }
    // Zero loses its sign and exponent here, so "-0.00" and "0" compare equal. Past this point at
    // least one digit is nonzero, which the back() loop below needs in order to stop.
    std::size_t firstSignificant = digits.find_first_not_of('0');
    if (firstSignificant == std::string::npos) {
        return std::string("0e0");
    }
    digits.erase(0, firstSignificant);
    long trailingZeros = 0;
    while (digits.back() == '0') {
        digits.pop_back();
        ++trailingZeros;
    }
    if (digits.size() > static_cast<std::size_t>(Decimal::maximumDigits)) {
        return std::nullopt;
    }
    // Different spellings of one value meet here: "1.5E+3" gives 3 - 1 + 0 and "1500" gives 0 - 0
    // + 2, so both become "15e2".
    return std::string(negative ? "-" : "") + digits + "e" + std::to_string(exponent - fractionDigits + trailingZeros);
}

}  // namespace

Decimal TessalConnectionBalanceDecimal::parse(std::string_view text) {
    if (text.size() > maximumTextBytes) {
        refuse();
    }
    auto written = canonical(text);
    if (!written) {
        refuse();
    }
    auto value = Decimal::parse(text);
    if (!value || value->isNaN()) {
        refuse();
    }
    // The value's own rendering must say exactly what was written.
    auto held = canonical(value->text());
    // Comparing canonical forms rather than the texts lets the decimal print its value in another
    // notation, while a changed digit, sign or exponent is still refused.
    if (!held || *held != *written) {
        refuse();
    }
    return *value;
}

void TessalConnectionBalanceJSONNumbers::validate(std::string_view document) {
    bool insideString = false;
    bool escapePending = false;
    std::size_t position = 0;
    while (position < document.size()) {
        char byte = document[position];
        if (insideString) {
            // The byte after a backslash is passed over unread, so an escaped quote does not end
            // the string and digits following it are not taken for a number.
            if (escapePending) {
                escapePending = false;
            } else if (byte == '\\') {
                escapePending = true;
            } else if (byte == '"') {
                insideString = false;
            }
            ++position;
            continue;
        }
        if (byte == '"') {
            insideString = true;
            ++position;
            continue;
        }
        if (byte == '-' || isDigit(byte)) {
            std::size_t start = position;
            // The run is taken greedily without checking its shape, so "1-2" becomes one token
            // that parse refuses instead of two acceptable numbers. The loop leaves position on
            // the first byte after the run, hence no further advance before continuing.
            while (position < document.size() &&
                   (isDigit(document[position]) || document[position] == '+' || document[position] == '-' ||
                    document[position] == '.' || document[position] == 'E' || document[position] == 'e')) {
                ++position;
            }
            std::string_view token = document.substr(start, position - start);
            if (!text::isValidUtf8(token)) {
                refuse();
            }
            TessalConnectionBalanceDecimal::parse(token);
            continue;
        }
        ++position;
    }
}

}  // namespace tessal
