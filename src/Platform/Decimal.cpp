/*
 * Does exact decimal arithmetic on a sign, an integer mantissa below 10^38 and a power of ten.
 * Sums, products and quotients are first worked out in Wide, a 320-bit integer, so that rounding
 * happens once, in DecimalAccess::finish, which also brings the result into the exponent range.
 * Stored values have no trailing zeros in the mantissa unless the exponent is already at its
 * maximum, zero is stored as positive with exponent 0, and text relies on that form. parse does
 * not round: it refuses text it cannot hold exactly.
 */
#include "Platform/Decimal.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace tessal {

using U128 = DecimalUInt128;

namespace {

constexpr int kDigits = Decimal::maximumDigits;

// Builds 10^0 to 10^38 at compile time. 10^38 is the largest power of ten that fits in 128 bits;
// the multiplication after the last entry wraps, but its result is not stored.
constexpr std::array<U128, 39> makePowers() {
    std::array<U128, 39> powers{};
    U128 value = 1;
    for (std::size_t index = 0; index < powers.size(); ++index) {
        powers[index] = value;
        value *= 10;
    }
    return powers;
}

constexpr std::array<U128, 39> kPow10 = makePowers();
constexpr U128 kLimit = kPow10[kDigits];  // 10^38: every mantissa is below it

// Counts decimal digits; zero counts as one digit. The bound of 39 keeps the index inside kPow10.
int digitCount(U128 value) {
    int count = 1;
    while (count < 39 && value >= kPow10[static_cast<std::size_t>(count)]) {
        ++count;
    }
    return count;
}

// An unsigned integer of 320 bits (about 96 decimal digits), little-endian limbs:
// wide enough for the exact product of two mantissas and for scaled dividends.
struct Wide {
    std::array<std::uint64_t, 5> limbs{};

    static Wide from(U128 value) {
        Wide wide;
        wide.limbs[0] = static_cast<std::uint64_t>(value);
        wide.limbs[1] = static_cast<std::uint64_t>(value >> 64);
        return wide;
    }

    bool isZero() const {
        return std::all_of(limbs.begin(), limbs.end(), [](std::uint64_t limb) { return limb == 0; });
    }

    // The value is below the bound only if the three upper limbs are empty; low128 alone would
    // ignore them.
    bool fitsBelow(U128 bound) const {
        if (limbs[2] != 0 || limbs[3] != 0 || limbs[4] != 0) {
            return false;
        }
        return low128() < bound;
    }

    U128 low128() const { return (static_cast<U128>(limbs[1]) << 64) | limbs[0]; }

    // Multiplies by a small factor; the callers keep the result within 320 bits.
    void multiplySmall(std::uint64_t factor) {
        U128 carry = 0;
        for (auto& limb : limbs) {
            // Cannot overflow: a 64-bit limb times a 64-bit factor plus a carry below 2^64 still
            // fits in 128 bits.
            U128 product = static_cast<U128>(limb) * factor + carry;
            limb = static_cast<std::uint64_t>(product);
            carry = product >> 64;
        }
    }

    // Divides by a small divisor in place and returns the remainder.
    std::uint64_t divideSmall(std::uint64_t divisor) {
        U128 remainder = 0;
        // Long division from the top limb down. The remainder stays below the divisor, so each
        // partial quotient fits in 64 bits.
        for (std::size_t index = limbs.size(); index-- > 0;) {
            U128 current = (remainder << 64) | limbs[index];
            limbs[index] = static_cast<std::uint64_t>(current / divisor);
            remainder = current % divisor;
        }
        return static_cast<std::uint64_t>(remainder);
    }

    void add(const Wide& other) {
        U128 carry = 0;
        for (std::size_t index = 0; index < limbs.size(); ++index) {
            U128 sum = static_cast<U128>(limbs[index]) + other.limbs[index] + carry;
            limbs[index] = static_cast<std::uint64_t>(sum);
            carry = sum >> 64;
        }
    }

    // this -= other; requires this >= other.
    void subtract(const Wide& other) {
        std::uint64_t borrow = 0;
        for (std::size_t index = 0; index < limbs.size(); ++index) {
            U128 lhs = limbs[index];
            // Widened before the borrow is added, because a limb of all ones plus 1 would wrap to
            // 0 in 64 bits.
            U128 rhs = static_cast<U128>(other.limbs[index]) + borrow;
            if (lhs >= rhs) {
                limbs[index] = static_cast<std::uint64_t>(lhs - rhs);
                borrow = 0;
            } else {
                limbs[index] = static_cast<std::uint64_t>((lhs + (static_cast<U128>(1) << 64)) - rhs);
                borrow = 1;
            }
        }
    }

    std::strong_ordering compare(const Wide& other) const {
        // The highest limb that differs decides, so the scan starts at the most significant end.
        for (std::size_t index = limbs.size(); index-- > 0;) {
            if (limbs[index] != other.limbs[index]) {
                return limbs[index] <=> other.limbs[index];
            }
        }
        return std::strong_ordering::equal;
    }

    // Schoolbook multiplication on 64-bit halves. Each step adds a product, the limb already there
    // and a carry, which together reach at most 2^128 - 1. Two mantissas below 10^38 give a
    // product below 10^76, which fits easily in the 320 bits.
    static Wide multiply(U128 lhs, U128 rhs) {
        const std::uint64_t a[2] = {static_cast<std::uint64_t>(lhs), static_cast<std::uint64_t>(lhs >> 64)};
        const std::uint64_t b[2] = {static_cast<std::uint64_t>(rhs), static_cast<std::uint64_t>(rhs >> 64)};
        Wide result;
        for (std::size_t i = 0; i < 2; ++i) {
            U128 carry = 0;
            for (std::size_t j = 0; j < 2; ++j) {
                U128 current = static_cast<U128>(a[i]) * b[j] + result.limbs[i + j] + carry;
                result.limbs[i + j] = static_cast<std::uint64_t>(current);
                carry = current >> 64;
            }
            std::size_t index = i + 2;
            while (carry != 0 && index < result.limbs.size()) {
                U128 current = static_cast<U128>(result.limbs[index]) + carry;
                result.limbs[index] = static_cast<std::uint64_t>(current);
                carry = current >> 64;
                ++index;
            }
        }
        return result;
    }

    // Divides in place by a divisor below 2^127 (every mantissa is); returns the remainder.
    U128 divide(U128 divisor) {
        Wide quotient;
        U128 remainder = 0;
        // Binary long division, one bit per round from the top. The remainder is below the divisor
        // before each shift, so with a divisor under 2^127 the shifted value still fits in 128
        // bits.
        for (std::size_t bit = limbs.size() * 64; bit-- > 0;) {
            std::uint64_t current = (limbs[bit / 64] >> (bit % 64)) & 1U;
            remainder = (remainder << 1) | current;
            if (remainder >= divisor) {
                remainder -= divisor;
                quotient.limbs[bit / 64] |= (static_cast<std::uint64_t>(1) << (bit % 64));
            }
        }
        *this = quotient;
        return remainder;
    }
};

}  // namespace

// The friend through which this code reaches Decimal's private fields. make stores parts that are
// already in form, finish brings a wide result into form, and add, multiply and divide end in one
// of them or return an operand, zero or notANumber.
struct DecimalAccess {
    // Does not check its input: the magnitude must be below 10^38 and the exponent in range. Zero
    // loses its sign and exponent, so there is a single stored zero.
    static Decimal make(U128 magnitude, int exponent, bool negative) {
        Decimal value;
        value.magnitude_ = magnitude;
        value.exponent_ = exponent;
        value.negative_ = negative && magnitude != 0;
        if (magnitude == 0) {
            value.exponent_ = 0;
        }
        return value;
    }

    // Rounds an exact value (wide mantissa * 10^exponent) to 38 digits half away from
    // zero, brings it into the exponent range and strips trailing zeros.
    static Decimal finish(Wide mantissa, long exponent, bool negative) {
        if (mantissa.isZero()) {
            return Decimal();
        }
        std::uint64_t lastDropped = 0;
        bool dropped = false;
        // Removes the lowest digit and raises the exponent to match. Only the last digit removed
        // is remembered, which is enough for half away from zero: at 5 or more the dropped part is
        // at least half, whatever came before it.
        auto dropDigit = [&] {
            lastDropped = mantissa.divideSmall(10);
            dropped = true;
            ++exponent;
        };
        while (!mantissa.fitsBelow(kLimit)) {
            dropDigit();
        }
        // A mantissa of 1250 with exponent -130 drops 0 and then 5, leaving 12 at -128, which the
        // rounding below turns into 13. A 7 at -129 becomes 1 at -128, while a 7 at -130 becomes
        // zero.
        while (exponent < Decimal::minimumExponent) {
            if (mantissa.isZero()) {
                // Everything was dropped and the digit below the last place is a zero.
                lastDropped = 0;
                exponent = Decimal::minimumExponent;
                break;
            }
            dropDigit();
        }
        if (dropped && lastDropped >= 5) {
            mantissa.add(Wide::from(1));
            // Rounding up 38 nines gives 10^38, one digit too many.
            if (!mantissa.fitsBelow(kLimit)) {
                mantissa.divideSmall(10);  // 10^38 becomes 10^37, exactly
                ++exponent;
            }
        }
        U128 magnitude = mantissa.low128();
        if (magnitude == 0) {
            return Decimal();
        }
        // Strips zeros so that 1500 at exponent -3 is stored as 15 at -1. It stops at the top
        // exponent, where a higher one could not be stored.
        while (magnitude % 10 == 0 && exponent < Decimal::maximumExponent) {
            magnitude /= 10;
            ++exponent;
        }
        // A too large exponent can be traded for mantissa digits while there is room: 1 at 130
        // becomes 1000 at 127. If 38 digits are not enough, the result is an overflow.
        while (exponent > Decimal::maximumExponent && magnitude < kPow10[kDigits - 1]) {
            magnitude *= 10;
            --exponent;
        }
        if (exponent > Decimal::maximumExponent) {
            return Decimal::notANumber();
        }
        return make(magnitude, static_cast<int>(exponent), negative);
    }

    static U128 magnitude(const Decimal& value) { return value.magnitude_; }
    static int exponent(const Decimal& value) { return value.exponent_; }
    static bool negative(const Decimal& value) { return value.negative_; }

    static Decimal add(const Decimal& lhs, const Decimal& rhs, bool negateRight) {
        // Tested before the zero shortcuts, because notANumber also has magnitude 0 and would
        // otherwise pass for zero.
        if (lhs.nan_ || rhs.nan_) {
            return Decimal::notANumber();
        }
        // Subtraction is addition with the right sign flipped; a zero on the right stays positive.
        bool rhsNegative = rhs.negative_ != negateRight && rhs.magnitude_ != 0;
        if (rhs.magnitude_ == 0) {
            return lhs;
        }
        if (lhs.magnitude_ == 0) {
            return make(rhs.magnitude_, rhs.exponent_, rhsNegative);
        }
        // Scale the operand with the larger exponent up to 38 digits first (exact).
        U128 bigM = lhs.magnitude_;
        long bigE = lhs.exponent_;
        bool bigNeg = lhs.negative_;
        U128 smallM = rhs.magnitude_;
        long smallE = rhs.exponent_;
        bool smallNeg = rhsNegative;
        // From here "big" means the operand with the larger exponent, not the larger value, so the
        // comparison further down is still needed.
        if (bigE < smallE) {
            std::swap(bigM, smallM);
            std::swap(bigE, smallE);
            std::swap(bigNeg, smallNeg);
        }
        // Each step leaves the value unchanged and narrows the gap. For 1 at exponent 3 and 5 at 0
        // it ends at 1000 and 5, both at exponent 0.
        while (bigE > smallE && bigM < kPow10[kDigits - 1]) {
            bigM *= 10;
            --bigE;
        }
        long difference = bigE - smallE;
        if (difference > 39) {
            // The smaller operand lies entirely below the rounding digit of the larger,
            // and leaves it unchanged after rounding half away from zero.
            return finish(Wide::from(bigM), bigE, bigNeg);
        }
        // At most 39 more digits on top of 38 gives 77, well within the capacity of Wide. After
        // this both operands stand at the exponent smallE.
        Wide big = Wide::from(bigM);
        for (long step = 0; step < difference; ++step) {
            big.multiplySmall(10);
        }
        Wide small = Wide::from(smallM);
        if (bigNeg == smallNeg) {
            big.add(small);
            return finish(big, smallE, bigNeg);
        }
        // With different signs the smaller magnitude is taken from the larger, as subtract
        // requires, and the result takes the larger one's sign.
        auto order = big.compare(small);
        if (order == std::strong_ordering::equal) {
            return Decimal();
        }
        if (order == std::strong_ordering::greater) {
            big.subtract(small);
            return finish(big, smallE, bigNeg);
        }
        small.subtract(big);
        return finish(small, smallE, smallNeg);
    }

    static Decimal multiply(const Decimal& lhs, const Decimal& rhs) {
        if (lhs.nan_ || rhs.nan_) {
            return Decimal::notANumber();
        }
        if (lhs.magnitude_ == 0 || rhs.magnitude_ == 0) {
            return Decimal();
        }
        // The exact product goes to finish, so rounding is done once on all its digits.
        return finish(Wide::multiply(lhs.magnitude_, rhs.magnitude_), static_cast<long>(lhs.exponent_) + rhs.exponent_,
                      lhs.negative_ != rhs.negative_);
    }

    static Decimal divide(const Decimal& lhs, const Decimal& rhs) {
        if (lhs.nan_ || rhs.nan_ || rhs.magnitude_ == 0) {
            return Decimal::notANumber();
        }
        if (lhs.magnitude_ == 0) {
            return Decimal();
        }
        // Scale the dividend so that the quotient has at least 39 digits: 38 to keep and
        // one that decides the rounding. The rest of the quotient only matters for ties,
        // which round away from zero either way.
        int scale = 40 + digitCount(rhs.magnitude_) - digitCount(lhs.magnitude_);
        // For 1 / 3 the scale is 40: 10^40 / 3 gives forty threes, finish drops two, and 38 threes
        // at exponent -38 remain. The dividend has at most 78 digits, so Wide holds it.
        Wide dividend = Wide::from(lhs.magnitude_);
        for (int step = 0; step < scale; ++step) {
            dividend.multiplySmall(10);
        }
        // Leaves the quotient in dividend; the returned remainder is not needed, as it cannot
        // change which way finish rounds.
        dividend.divide(rhs.magnitude_);
        return finish(dividend, static_cast<long>(lhs.exponent_) - rhs.exponent_ - scale,
                      lhs.negative_ != rhs.negative_);
    }
};

Decimal Decimal::fromInt(std::int64_t value) {
    bool negative = value < 0;
    // Negates in unsigned arithmetic, because the smallest int64_t has no positive counterpart and
    // negating it as signed would overflow.
    std::uint64_t magnitude = negative ? (~static_cast<std::uint64_t>(value) + 1) : static_cast<std::uint64_t>(value);
    return DecimalAccess::finish(Wide::from(magnitude), 0, negative);
}

Decimal Decimal::notANumber() {
    Decimal value;
    value.nan_ = true;
    return value;
}

// Reads the text left to right and must consume all of it. "-12.50" collects the digits 1250 with
// 2 fraction digits; removing one trailing zero leaves 125 at exponent 0 - 2 + 1 = -1, which is
// -12.5.
std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && text[position] == '-') {
        negative = true;
        ++position;
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string digits;  // significant digits of integer and fraction parts, leading zeros dropped
    long fractionDigits = 0;
    std::size_t integerStart = position;
    while (position < text.size() && isDigit(text[position])) {
        // Leading zeros are not kept, so they do not count towards the 38 digits; in "0.001" the
        // zeros are still counted in fractionDigits.
        if (!digits.empty() || text[position] != '0') {
            digits.push_back(text[position]);
        }
        ++position;
    }
    // At least one digit is required here, so ".5" is refused, as is a leading "+".
    if (position == integerStart) {
        return std::nullopt;
    }
    if (position < text.size() && text[position] == '.') {
        ++position;
        std::size_t fractionStart = position;
        while (position < text.size() && isDigit(text[position])) {
            if (!digits.empty() || text[position] != '0') {
                digits.push_back(text[position]);
            }
            ++fractionDigits;
            ++position;
        }
        // A point must be followed by a digit: "5." is refused.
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
            // Saturate: anything this large is out of range anyway.
            exponent = std::min<long>(exponent * 10 + (text[position] - '0'), 1'000'000'000L);
            ++position;
        }
        if (position == exponentStart) {
            return std::nullopt;
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }
    if (position != text.size()) {
        return std::nullopt;
    }
    // Zero is settled before the range checks, so "0e999" is accepted, and "-0" gives plain zero.
    // It also ensures the loop below meets a nonzero digit.
    if (digits.empty()) {
        return Decimal();
    }
    long trailingZeros = 0;
    while (digits.back() == '0') {
        digits.pop_back();
        ++trailingZeros;
    }
    // Checked after the trailing zeros are gone, so a 1 followed by 50 zeros is accepted. It also
    // keeps the magnitude built below under 10^38.
    if (digits.size() > static_cast<std::size_t>(kDigits)) {
        return std::nullopt;
    }
    U128 magnitude = 0;
    for (char digit : digits) {
        magnitude = magnitude * 10 + static_cast<unsigned>(digit - '0');
    }
    long valueExponent = exponent - fractionDigits + trailingZeros;
    if (valueExponent < minimumExponent) {
        return std::nullopt;  // would lose digits
    }
    // Uses spare mantissa digits for a large exponent: "1e164" becomes 10^37 at 127, while "1e165"
    // has no room left and is refused.
    while (valueExponent > maximumExponent && magnitude < kPow10[kDigits - 1]) {
        magnitude *= 10;
        --valueExponent;
    }
    if (valueExponent > maximumExponent) {
        return std::nullopt;
    }
    return DecimalAccess::make(magnitude, static_cast<int>(valueExponent), negative);
}

// Writes the digits and places the point by the exponent. 125 at -1 gives "12.5", 3 at -6 gives
// "0." with five zeros and then 3, and 1 at 3 gives "1000". parse does not accept the "NaN" text.
std::string Decimal::text() const {
    if (nan_) {
        return "NaN";
    }
    if (magnitude_ == 0) {
        return "0";
    }
    std::string digits;
    U128 remaining = magnitude_;
    // Digits come out lowest first and are reversed afterwards.
    while (remaining != 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(remaining % 10)));
        remaining /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    std::string result = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        result += digits;
        result.append(static_cast<std::size_t>(exponent_), '0');
        return result;
    }
    auto fraction = static_cast<std::size_t>(-exponent_);
    if (digits.size() > fraction) {
        result += digits.substr(0, digits.size() - fraction);
        result += '.';
        result += digits.substr(digits.size() - fraction);
    } else {
        result += "0.";
        result.append(fraction - digits.size(), '0');
        result += digits;
    }
    // Trailing zeros of the fraction cannot occur: mantissas below the top exponent are stripped.
    return result;
}

Decimal Decimal::operator+(const Decimal& other) const { return DecimalAccess::add(*this, other, false); }

Decimal Decimal::operator-(const Decimal& other) const { return DecimalAccess::add(*this, other, true); }

Decimal Decimal::operator*(const Decimal& other) const { return DecimalAccess::multiply(*this, other); }

Decimal Decimal::operator/(const Decimal& other) const { return DecimalAccess::divide(*this, other); }

Decimal Decimal::operator-() const {
    // Zero is returned as it is, so that no negative zero arises.
    if (nan_ || magnitude_ == 0) {
        return *this;
    }
    Decimal result = *this;
    result.negative_ = !negative_;
    return result;
}

// notANumber also has magnitude 0, hence the extra test.
bool Decimal::isZero() const { return !nan_ && magnitude_ == 0; }

bool Decimal::isNegative() const { return !nan_ && negative_ && magnitude_ != 0; }

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
    if (nan_ || other.nan_) {
        if (nan_ && other.nan_) {
            return std::strong_ordering::equal;
        }
        return nan_ ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // The sign decides first, and two zeros are equal here, so the digit comparison below sees
    // only nonzero values.
    int lhsSign = magnitude_ == 0 ? 0 : (negative_ ? -1 : 1);
    int rhsSign = other.magnitude_ == 0 ? 0 : (other.negative_ ? -1 : 1);
    if (lhsSign != rhsSign || lhsSign == 0) {
        return lhsSign <=> rhsSign;
    }
    // Same sign, both non-zero: compare magnitudes padded to 38 digits.
    int lhsDigits = digitCount(magnitude_);
    int rhsDigits = digitCount(other.magnitude_);
    // This is the number of digits before the decimal point, negative or zero for small fractions.
    // 12.5 (125 at -1) and 13 (13 at 0) both give 2, while 1000 (1 at 3) gives 4.
    long lhsTop = static_cast<long>(exponent_) + lhsDigits;
    long rhsTop = static_cast<long>(other.exponent_) + rhsDigits;
    std::strong_ordering magnitudeOrder = std::strong_ordering::equal;
    if (lhsTop != rhsTop) {
        magnitudeOrder = lhsTop <=> rhsTop;
    } else {
        // With equal tops, padding both to 38 digits lines up their places: 125 and 13 become
        // 125... and 130..., so 12.5 is less. The products stay below 10^38.
        U128 lhsPadded = magnitude_ * kPow10[static_cast<std::size_t>(kDigits - lhsDigits)];
        U128 rhsPadded = other.magnitude_ * kPow10[static_cast<std::size_t>(kDigits - rhsDigits)];
        magnitudeOrder = lhsPadded <=> rhsPadded;
    }
    if (lhsSign < 0) {
        // Reverses the order for negative values: the larger magnitude is the smaller number.
        return 0 <=> magnitudeOrder;
    }
    return magnitudeOrder;
}

bool Decimal::operator==(const Decimal& other) const { return (*this <=> other) == std::strong_ordering::equal; }

}  // namespace tessal
