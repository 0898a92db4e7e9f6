#pragma once

// An exact decimal number for money (balances, prices, costs): never a double.
// Up to 38 significant decimal digits and a power-of-ten exponent from -128 to 127,
// like the platform decimal it replaces.
// For showing an amount use MoneyFormat.h; numbers that are not money stay doubles.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// 128-bit unsigned integer; __extension__ keeps -Wpedantic quiet about the GCC type.
__extension__ typedef unsigned __int128 DecimalUInt128;

class Decimal {
public:
    static constexpr int maximumDigits = 38;
    static constexpr int minimumExponent = -128;
    static constexpr int maximumExponent = 127;

    Decimal() = default;  // zero
    static Decimal fromInt(std::int64_t value);
    // The result of an overflow or a division by zero. It orders below every number
    // and equals only itself; arithmetic with it gives it again.
    static Decimal notANumber();
    // Parses plain decimal text ("-12.50", "3e-6", "0.000001"): an optional "-", digits,
    // optionally "." and digits, optionally "e"/"E", a sign and digits. nullopt when the
    // text is not such a number or cannot be held exactly (more than 38 significant digits,
    // or outside the exponent range).
    static std::optional<Decimal> parse(std::string_view text);

    // Shortest plain text ("12.5", "-0.000003", "1000"); no exponent. "NaN" for notANumber.
    std::string text() const;

    // Results that need more than 38 significant digits are rounded half away from zero;
    // a result too large for the exponent range is notANumber, one too small becomes 0.
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    // Division rounds to 38 significant digits; a zero divisor gives notANumber.
    Decimal operator/(const Decimal& other) const;
    Decimal operator-() const;

    bool isZero() const;
    bool isNegative() const;
    bool isNaN() const { return nan_; }

    // Compares values (1.50 == 1.5).
    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const;

private:
    // value = mantissa * 10^exponent, mantissa held in 128 bits and below 10^38.
    DecimalUInt128 magnitude_ = 0;
    int exponent_ = 0;
    bool negative_ = false;
    bool nan_ = false;

    friend struct DecimalAccess;
};

}  // namespace tessal
