#pragma once

// An exact decimal number for money (balances, prices, costs): never a double.
// Up to 38 significant decimal digits, like the platform decimal it replaces.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

class Decimal {
public:
    Decimal() = default;  // zero
    static Decimal fromInt(std::int64_t value);
    // Parses plain decimal text ("-12.50", "3e-6", "0.000001"); nullopt when the text is
    // not a number or needs more than 38 significant digits.
    static std::optional<Decimal> parse(std::string_view text);

    // Shortest plain text ("12.5", "-0.000003", "1000"); no exponent.
    std::string text() const;

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    // Division rounds to 38 significant digits; divisor must not be zero.
    Decimal operator/(const Decimal& other) const;
    Decimal operator-() const;

    bool isZero() const;
    bool isNegative() const;

    std::strong_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const;

private:
    // value = mantissa * 10^exponent, mantissa held in 128 bits.
    unsigned __int128 magnitude_ = 0;
    int exponent_ = 0;
    bool negative_ = false;
};

}  // namespace tessal
