/*
 * Checks a decimal number type that holds up to 38 significant digits and a power of ten, for
 * values that binary floating point would blur. Text goes in through parse, which refuses what it
 * cannot hold exactly, and comes out through text as plain digits without an exponent. Arithmetic
 * is more lenient: it rounds to 38 digits, turns results that are too small into zero, and turns
 * results that are too large into a not-a-number value that carries on through later sums.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Decimal.h"

namespace tessal {
namespace {

Decimal number(std::string_view text) {
    auto value = Decimal::parse(text);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a bad literal is reported
    // here and not-a-number stands in for it, letting the calling test go on.
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Decimal::notANumber());
}

TEST(DecimalTest, ParsesExactlyAndPrintsPlainText) {
    struct Case {
        std::string input;
        std::string text;
    };
    // Equal values print alike: "1.5E+3" gives "1500", and "-0.0" gives "0" because zero has no
    // sign. The digit limit counts significant digits only, so zeros before or after them are
    // free.
    const std::vector<Case> cases = {
        {"0", "0"},
        {"-0.0", "0"},
        {"007", "7"},
        {"110.00", "110"},
        {"-12.50", "-12.5"},
        {"3e-6", "0.000003"},
        {"-0.000003", "-0.000003"},
        {"1.5E+3", "1500"},
        {"0.10", "0.1"},
        {"1e-1", "0.1"},
        {"12.5", "12.5"},
        {"1000", "1000"},
        // 38 significant digits survive unchanged, with and without a fraction.
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {"-1.2345678901234567890123456789012345678", "-1.2345678901234567890123456789012345678"},
        {"0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000001",
         "0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000001"},
        // Zeros beyond the 38 digits are not significant.
        {"123456789012345678901234567890123456780000", "123456789012345678901234567890123456780000"},
        {"1e127", "1" + std::string(127, '0')},
        // A short mantissa can carry a larger exponent: 1e130 is 1000 x 10^127.
        {"1e130", "1" + std::string(130, '0')},
        {"1e-128", "0." + std::string(127, '0') + "1"},
    };
    for (const auto& testCase : cases) {
        auto value = Decimal::parse(testCase.input);
        // The value is dereferenced below, so a failed parse has to end the test here.
        ASSERT_TRUE(value.has_value()) << testCase.input;
        EXPECT_EQ(value->text(), testCase.text) << testCase.input;
        // The printed text reads back to the same value.
        EXPECT_EQ(Decimal::parse(value->text()), value) << testCase.input;
    }
}

TEST(DecimalTest, RefusesTextItCannotHoldExactly) {
    // Signs, spaces, separators and incomplete numbers are refused, not skipped. The exponent rows
    // depend on the digits too: a 38-digit number with e128 has no room left to take up the extra
    // power, while 1e130 above fits by becoming 1000 x 10^127. The last row's exponent is too
    // large even for a 64-bit integer.
    const std::vector<std::string> refused = {
        "",
        "-",
        "+1",
        ".5",
        "5.",
        "1,5",
        " 1",
        "1 ",
        "NaN",
        "inf",
        "0x10",
        "1e",
        "1e+",
        "--1",
        "1.2.3",
        // 39 significant digits.
        "123456789012345678901234567890123456789",
        "1.23456789012345678901234567890123456789",
        "-0.000123456789012345678901234567890123456789",
        // Outside the exponent range.
        "1e-129",
        "1.5e-600",
        "1e513",
        "12345678901234567890123456789012345678e128",
        "1e99999999999999999999",
    };
    for (const auto& text : refused) {
        EXPECT_FALSE(Decimal::parse(text).has_value()) << text;
    }
}

TEST(DecimalTest, ComparesByValue) {
    EXPECT_EQ(number("1.50"), number("1.5"));
    EXPECT_EQ(number("0.10"), number("1e-1"));
    EXPECT_EQ(Decimal::fromInt(0), number("-0"));
    EXPECT_LT(number("-2"), number("-1.5"));
    EXPECT_LT(number("-0.001"), Decimal());
    EXPECT_LT(number("0.999"), Decimal::fromInt(1));
    EXPECT_GT(number("1e10"), number("9999999999.99"));
    // The right side is 10^130 less 10^92, so the two differ only from the 38th digit; comparing
    // their exponents alone, or going through a double, would not order them reliably.
    EXPECT_GT(number("1e130"), number("99999999999999999999999999999999999999e92"));
    // Unlike a floating-point NaN, not-a-number equals itself and sorts below even a large
    // negative number, which gives sorting a consistent order.
    EXPECT_LT(Decimal::notANumber(), number("-1e127"));
    EXPECT_EQ(Decimal::notANumber(), Decimal::notANumber());
    EXPECT_NE(Decimal::notANumber(), Decimal());
}

TEST(DecimalTest, ConvertsIntegers) {
    EXPECT_EQ(Decimal::fromInt(9'007'199'254'740'991).text(), "9007199254740991");
    // The lowest 64-bit integer has no positive counterpart in its own type, so negating it before
    // conversion would overflow.
    EXPECT_EQ(Decimal::fromInt(INT64_MIN).text(), "-9223372036854775808");
    EXPECT_EQ(Decimal::fromInt(-120).text(), "-120");
    EXPECT_TRUE(Decimal::fromInt(0).isZero());
    EXPECT_TRUE(Decimal::fromInt(-1).isNegative());
    // Negating zero must not leave a sign behind, or two zeros could print or compare differently.
    EXPECT_FALSE((-Decimal()).isNegative());
}

TEST(DecimalTest, ArithmeticIsExactWithinThirtyEightDigits) {
    struct Case {
        std::string lhs;
        char operation;
        std::string rhs;
        std::string result;
    };
    // The sum 1e20 + 1e-17 needs 21 digits before the point and 17 after, exactly 38, so it stays
    // exact. Thirty-eight nines plus 0.5 is a tie and goes up to 10^38, while plus 0.4 falls back
    // to the nines. Two thirds ends in 7 with either sign, since rounding ignores the sign.
    const std::vector<Case> cases = {
        {"0.1", '+', "0.2", "0.3"},
        {"1", '-', "0.000001", "0.999999"},
        {"-5", '+', "5", "0"},
        {"2.5", '-', "10", "-7.5"},
        {"1e20", '+', "1e-17", "100000000000000000000.00000000000000001"},
        {"800000", '*', "2.5", "2000000"},
        {"-0.05", '*', "0.4", "-0.02"},
        {"7250000", '/', "1000000", "7.25"},
        {"1", '/', "8", "0.125"},
        {"-3", '/', "0.5", "-6"},
        {"1", '/', "3", "0.33333333333333333333333333333333333333"},
        {"2", '/', "3", "0.66666666666666666666666666666666666667"},
        {"-2", '/', "3", "-0.66666666666666666666666666666666666667"},
        // Results beyond 38 digits round half away from zero.
        {"99999999999999999999999999999999999999", '+', "1", "100000000000000000000000000000000000000"},
        {"99999999999999999999999999999999999999", '+', "0.5", "100000000000000000000000000000000000000"},
        {"99999999999999999999999999999999999999", '+', "0.4", "99999999999999999999999999999999999999"},
        {"12345678901234567890123456789012345678", '*', "10", "123456789012345678901234567890123456780"},
        {"11111111111111111111111111111111111111", '*', "11111111111111111111111111111111111111",
         "123456790123456790123456790123456790120000000000000000000000000000000000000"},
        // A far smaller operand leaves the larger unchanged.
        {"1e100", '+', "1e-100", "1" + std::string(100, '0')},
        {"1e100", '-', "1e-100", "1" + std::string(100, '0')},
    };
    for (const auto& testCase : cases) {
        Decimal lhs = number(testCase.lhs);
        Decimal rhs = number(testCase.rhs);
        Decimal result;
        switch (testCase.operation) {
            case '+':
                result = lhs + rhs;
                break;
            case '-':
                result = lhs - rhs;
                break;
            case '*':
                result = lhs * rhs;
                break;
            // Division is the default branch, so a row with a mistyped operator would be divided.
            default:
                result = lhs / rhs;
                break;
        }
        EXPECT_EQ(result.text(), testCase.result) << testCase.lhs << ' ' << testCase.operation << ' ' << testCase.rhs;
    }
}

TEST(DecimalTest, OverflowAndDivisionByZeroAreNotANumber) {
    // The largest value that fits: 38 nines at the top exponent, 127. Multiplying by 10 would need
    // 128, and doubling gives a 39th digit that can only be rounded off by raising the exponent to
    // the same 128.
    Decimal big = number("99999999999999999999999999999999999999e127");
    EXPECT_TRUE((big * Decimal::fromInt(10)).isNaN());
    EXPECT_TRUE((big + big).isNaN());
    EXPECT_TRUE((Decimal::fromInt(1) / Decimal()).isNaN());
    EXPECT_TRUE((Decimal::notANumber() + Decimal::fromInt(1)).isNaN());
    // Not-a-number wins over zero here, so an earlier failure is not hidden by multiplying with
    // zero.
    EXPECT_TRUE((Decimal::notANumber() * Decimal()).isNaN());
    EXPECT_EQ(Decimal::notANumber().text(), "NaN");
    // Too small to hold becomes zero rather than failing.
    EXPECT_TRUE((number("1e-100") * number("1e-100")).isZero());
    // The smallest step is 1e-128, and results are rounded to a whole number of such steps. Here
    // 5e-130 is 0.05 of a step and becomes zero. Below, 5e-129 is half a step and rounds up to
    // one, 4e-129 is 0.4 and vanishes, and 123e-130 is 1.23 steps and keeps one. Parsing differs,
    // as it refuses "1e-129" outright.
    EXPECT_TRUE((number("5e-100") * number("1e-30")).isZero());
    EXPECT_EQ(number("5e-100") * number("1e-29"), number("1e-128"));
    EXPECT_EQ(number("4e-100") * number("1e-29"), Decimal());
    EXPECT_EQ(number("123e-100") * number("1e-30"), number("1e-128"));
}

}  // namespace
}  // namespace tessal
