/*
 * Turns a byte count into a localized number with its unit, using integer arithmetic for all the
 * scaling and rounding. The magnitude picks the largest unit it reaches, is rounded to that unit's
 * number of decimals, and moves up one unit if rounding fills the current one. The result is
 * written as a plain decimal string, which ICU then formats for the interface language, so no
 * floating-point value is involved.
 */
#include "Platform/ByteCountFormat.h"

#include <unicode/measunit.h>
#include <unicode/numberformatter.h>

#include <array>
#include <cstddef>

#include "Platform/Decimal.h"
#include "Platform/Locale.h"

namespace tessal::locale {
namespace {

using ByteCountWide = DecimalUInt128;

constexpr std::size_t kLargestByteUnit = 5;  // petabytes: INT64_MAX is about 9,223 PB
// Indexed by unit, in the same order as byteCountUnit: whole bytes and kilobytes, one decimal for
// megabytes, two from gigabytes up.
constexpr std::array<int, kLargestByteUnit + 1> kByteUnitFractionDigits{0, 0, 1, 2, 2, 2};

icu::MeasureUnit byteCountUnit(std::size_t index) {
    switch (index) {
        case 0:
            return icu::MeasureUnit::getByte();
        case 1:
            return icu::MeasureUnit::getKilobyte();
        case 2:
            return icu::MeasureUnit::getMegabyte();
        case 3:
            return icu::MeasureUnit::getGigabyte();
        case 4:
            return icu::MeasureUnit::getTerabyte();
        default:
            return icu::MeasureUnit::getPetabyte();
    }
}

ByteCountWide byteUnitPower(ByteCountWide base, std::size_t exponent) {
    ByteCountWide value = 1;
    for (std::size_t step = 0; step < exponent; ++step) value *= base;
    return value;
}

// magnitude / divisor with `digits` decimals, halves rounded up, as an integer of
// hundredths, tenths or ones.
ByteCountWide scaledByteCount(ByteCountWide magnitude, ByteCountWide divisor, int digits) {
    // Adding half the divisor before dividing rounds halves up; doubling both sides keeps that
    // half exact. 1,250,000 over 1,000,000 with one decimal gives 26,000,000 / 2,000,000 = 13,
    // meaning 1.3. Near INT64_MAX the product is about 1.8e21, too large for 64 bits.
    const ByteCountWide scale = byteUnitPower(10, static_cast<std::size_t>(digits));
    return (magnitude * scale * 2 + divisor) / (divisor * 2);
}

std::string wideDigits(ByteCountWide value) {
    std::string digits;
    // Runs at least once, so that zero gives "0" and not an empty string.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

}  // namespace

std::string formatByteCount(std::int64_t bytes, ByteCountStyle style, std::string_view language) {
    const bool negative = bytes < 0;
    // Negated in unsigned arithmetic, so that INT64_MIN has a magnitude too.
    const ByteCountWide magnitude = negative ? static_cast<ByteCountWide>(0 - static_cast<std::uint64_t>(bytes))
                                             : static_cast<ByteCountWide>(bytes);
    const ByteCountWide base = style == ByteCountStyle::memory ? 1024 : 1000;

    std::size_t unit = 0;
    while (unit < kLargestByteUnit && magnitude >= byteUnitPower(base, unit + 1)) ++unit;
    int digits = kByteUnitFractionDigits[unit];
    ByteCountWide scaled = scaledByteCount(magnitude, byteUnitPower(base, unit), digits);
    // Rounding can reach a full next unit: 999,500 bytes in file style round to 1000 kB, so they
    // are scaled again as megabytes, giving 10 tenths. Bytes are exact and need no such step, and
    // petabytes have no larger unit to move to.
    if (unit > 0 && unit < kLargestByteUnit && scaled >= base * byteUnitPower(10, static_cast<std::size_t>(digits))) {
        ++unit;
        digits = kByteUnitFractionDigits[unit];
        scaled = scaledByteCount(magnitude, byteUnitPower(base, unit), digits);
    }

    std::string number = negative ? "-" : "";
    const std::string whole = wideDigits(scaled);
    if (digits == 0) {
        number += whole;
    } else {
        const auto fraction = static_cast<std::size_t>(digits);
        std::string padded = whole;
        if (padded.size() <= fraction) padded.insert(0, fraction + 1 - padded.size(), '0');
        // The last `fraction` digits go behind the point: 13 with one decimal becomes "1.3". The
        // point is the same in every language here; ICU puts in the locale's own separator, and
        // its maxFraction precision drops trailing zeros, so "1.0" is shown as 1.
        number += padded.substr(0, padded.size() - fraction);
        number += '.';
        number += padded.substr(padded.size() - fraction);
    }

    // Whole bytes are spelled out ("1 byte", "2 bytes"); the larger units are symbols.
    const auto format = icu::number::NumberFormatter::with()
                            .unit(byteCountUnit(unit))
                            .unitWidth(unit == 0 ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
                            .precision(icu::number::Precision::maxFraction(digits))
                            .locale(icu::Locale(interfaceLocaleId(language).c_str()));
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = format.formatDecimal(icu::StringPiece(number.data(), static_cast<int32_t>(number.size())), status);
    std::string out;
    formatted.toString(status).toUTF8String(out);
    // `status` carries through both ICU calls, so a failure in either falls back to the bare
    // number without a unit.
    if (U_FAILURE(status)) return number;
    // Memory is counted in 1,024-byte kilobytes, written with a capital K ("KB", "КБ") as
    // the system's memory figures are; the file style keeps the metric "kB".
    if (style == ByteCountStyle::memory && unit == 1) {
        // A language whose symbol is neither of these spellings keeps what ICU wrote.
        for (const auto& [metric, binary] :
             {std::pair<std::string_view, std::string_view>{"kB", "KB"},
              std::pair<std::string_view, std::string_view>{"\u043a\u0411", "\u041a\u0411"}}) {
            if (const auto at = out.find(metric); at != std::string::npos) out.replace(at, metric.size(), binary);
        }
    }
    return out;
}

}  // namespace tessal::locale
