/*
 * Pins the exact text that the byte-count, number, money and plural functions give for English,
 * Turkish and Ukrainian. Most tests walk a table of inputs and expected results in one loop and
 * stream the inputs into the failure message, so a failing row can be found. Strings are compared
 * byte for byte, so a plain space where a no-break space belongs is a failure. The tests share no
 * state of their own, but the number test depends on the order of its calls, because it asks for
 * the same forms again after others.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ByteCountFormat.h"
#include "Platform/Decimal.h"
#include "Platform/Locale.h"
#include "Platform/MoneyFormat.h"
#include "Platform/PluralRules.h"

namespace tessal::locale {
namespace {

// U+00A0 NO-BREAK SPACE, which the languages' patterns put between number and unit or code.
#define LOCALE_TEST_NBSP "\xC2\xA0"

// The file style steps its units by 1000 and the memory style by 1024, so 1,500,000 bytes read as
// 1.5 MB in one and, being 1.43 times 1,048,576, as 1.4 MB in the other. Kilobytes are shown
// whole, megabytes with up to one fraction digit and the larger units here with up to two;
// trailing zeros are dropped.
TEST(ByteCountFormat, WritesBothStylesInEachLanguage) {
    struct ByteCountCase {
        const char* language;
        std::int64_t bytes;
        ByteCountStyle style;
        const char* expected;
    };
    const auto file = ByteCountStyle::file;
    const auto memory = ByteCountStyle::memory;
    // Rows sit on both sides of each rounding edge. In memory style 1,535 is 1.499 KB and stays at
    // 1 KB, while 1,048,575 is 1023.999 KB, which would round to 1,024 KB and so moves up to 1 MB.
    // The largest 64-bit value has no unit above PB to move to, so its number grows to four
    // grouped digits.
    const ByteCountCase cases[] = {
        {"en", 0, file, "0 bytes"},
        {"en", 1, file, "1 byte"},
        {"en", 999, file, "999 bytes"},
        {"en", 1000, file, "1 kB"},
        {"en", 1499, file, "1 kB"},
        {"en", 1500, file, "2 kB"},
        {"en", 999'499, file, "999 kB"},
        {"en", 999'500, file, "1 MB"},  // rounds up to a whole megabyte
        {"en", 1'500'000, file, "1.5 MB"},
        {"en", 1'000'000'000, file, "1 GB"},
        {"en", 1'234'567'890, file, "1.23 GB"},
        {"en", 4'100'000'000'000, file, "4.1 TB"},
        {"en", std::numeric_limits<std::int64_t>::max(), file, "9,223.37 PB"},
        {"en", -1'500'000, file, "-1.5 MB"},
        {"en", 1023, memory, "1,023 bytes"},
        {"en", 1024, memory, "1 KB"},
        {"en", 1'535, memory, "1 KB"},
        {"en", 1'047'552, memory, "1,023 KB"},
        {"en", 1'500'000, memory, "1.4 MB"},
        {"en", 1'048'575, memory, "1 MB"},
        {"en", 1'610'612'736, memory, "1.5 GB"},
        {"en", 17'179'869'184, memory, "16 GB"},
        {"tr", 0, file, "0 bayt"},
        {"tr", 1, file, "1 bayt"},
        {"tr", 1'500'000, file, "1,5 MB"},
        {"tr", 1'234'567'890, file, "1,23 GB"},
        {"tr", 1023, memory, "1.023 bayt"},
        {"tr", 17'179'869'184, memory, "16 GB"},
        {"uk", 1, file, "1 байт"},
        {"uk", 2, file, "2 байти"},
        {"uk", 5, file, "5 байтів"},
        {"uk", 1000, file, "1 кБ"},
        {"uk", 1'500'000, file, "1,5 МБ"},
        {"uk", 1023, memory, "1" LOCALE_TEST_NBSP "023 байти"},
        {"uk", 1'610'612'736, memory, "1,5 ГБ"},
        {"uk", 2048, memory, "2 КБ"},
        {"tr", 2048, memory, "2 KB"},
        {"", 1'500'000, file, "1.5 MB"},  // no language: English, not the root locale
    };
    // Whole bytes take each count's plural form.
    const std::vector<std::int64_t> counts = {0, 1, 2, 5, 11, 21, 22, 25, 110, 111, 112};
    // Ukrainian picks the form by the last digits: 21 ends in 1 and reads like 1, but 11 and 111
    // end in 11 and take the form of 5. Turkish keeps one form after any of these numbers, and
    // English singles out 1 alone.
    const std::vector<std::pair<const char*, std::vector<const char*>>> forms = {
        {"uk",
         {"0 байтів", "1 байт", "2 байти", "5 байтів", "11 байтів", "21 байт", "22 байти", "25 байтів", "110 байтів",
          "111 байтів", "112 байтів"}},
        {"tr",
         {"0 bayt", "1 bayt", "2 bayt", "5 bayt", "11 bayt", "21 bayt", "22 bayt", "25 bayt", "110 bayt", "111 bayt",
          "112 bayt"}},
        {"en",
         {"0 bytes", "1 byte", "2 bytes", "5 bytes", "11 bytes", "21 bytes", "22 bytes", "25 bytes", "110 bytes",
          "111 bytes", "112 bytes"}},
    };
    // Texts are paired with counts by position, so each language's list must have the same length
    // and order as counts.
    for (const auto& [language, texts] : forms)
        for (std::size_t i = 0; i < counts.size(); ++i)
            EXPECT_EQ(formatByteCount(counts[i], file, language), texts[i]) << language << " " << counts[i];
    for (const auto& testCase : cases) {
        // The style is part of the message because some rows, such as English 1,500,000, differ
        // from another row only in style.
        EXPECT_EQ(formatByteCount(testCase.bytes, testCase.style, testCase.language), testCase.expected)
            << testCase.language << " " << testCase.bytes << (testCase.style == memory ? " memory" : " file");
    }
}

TEST(NumberFormat, EachLanguageAndFormKeepsItsOwnDigits) {
    // Asked in turn, as a window of several languages does: each answer is its own form's.
    struct NumberCase {
        const char* language;
        bool grouping;
        // Selects the function under test as well: a negative value sends the row to
        // formatInteger, anything else to formatDouble with that many digits.
        int fractionDigits;  // -1: an integer
        const char* expected;
    };
    const NumberCase cases[] = {
        {"en", true, -1, "1,234,567"},   {"tr", true, -1, "1.234.567"},
        {"en", false, -1, "1234567"},    {"uk", true, -1, "1" LOCALE_TEST_NBSP "234" LOCALE_TEST_NBSP "567"},
        {"en", true, 2, "1,234,567.00"}, {"tr", true, 1, "1.234.567,0"},
        {"en", true, -1, "1,234,567"},
    };
    // The second pass asks for every form again after all the others have been used, so a
    // formatter kept under the wrong key would show up as another row's separators or digits.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(row.language) + " " + std::to_string(row.fractionDigits));
            EXPECT_EQ(row.fractionDigits < 0 ? formatInteger(1'234'567, row.language, row.grouping)
                                             : formatDouble(1'234'567, row.fractionDigits, row.language, row.grouping),
                      row.expected);
        }
    }
    // More forms than are kept: the oldest are made again.
    for (int digits = 0; digits < 40; ++digits)
        EXPECT_EQ(formatDouble(1, digits % 20, "en", false).size(), digits % 20 ? 2u + digits % 20 : 1u);
    // The loop before this asked for twenty different forms, twice over. The Turkish integer form
    // was last used before them and must still come out right, whether it was kept or made anew.
    EXPECT_EQ(formatInteger(1'234'567, "tr", true), "1.234.567");
}

TEST(MoneyFormat, FormatsDecimalsExactlyWithTheCodeAsSymbol) {
    struct MoneyCase {
        const char* language;
        const char* amount;
        const char* currency;
        // Optional because formatMoney returns an optional, which is empty for an amount that is
        // not a number.
        std::optional<std::string> expected;
    };
    // English and Turkish put the code before the number and Ukrainian after it; a minus sign
    // leads the whole text either way. With an empty code the space beside it goes too. For the
    // halves, 0.123456785 lies midway between ...78 and ...79 and takes the even 78, while one
    // more digit, as in 0.1234567851, tips it up to 79.
    const MoneyCase cases[] = {
        {"en", "1234.5", "USD", "USD" LOCALE_TEST_NBSP "1,234.50"},
        {"tr", "1234.5", "USD", "USD" LOCALE_TEST_NBSP "1.234,50"},
        {"uk", "1234.5", "USD", "1" LOCALE_TEST_NBSP "234,50" LOCALE_TEST_NBSP "USD"},
        {"en", "110", "CNY", "CNY" LOCALE_TEST_NBSP "110.00"},
        {"en", "-5", "USD", "-USD" LOCALE_TEST_NBSP "5.00"},
        {"uk", "-5", "USD", "-5,00" LOCALE_TEST_NBSP "USD"},
        // Digits a double cannot hold stay exact.
        {"en", "12345678901234567.89", "USD", "USD" LOCALE_TEST_NBSP "12,345,678,901,234,567.89"},
        {"tr", "0.00000001", "USD", "USD" LOCALE_TEST_NBSP "0,00000001"},
        // Past eight fraction digits, halves go to the even neighbour.
        {"en", "0.123456785", "USD", "USD" LOCALE_TEST_NBSP "0.12345678"},
        {"en", "0.123456775", "USD", "USD" LOCALE_TEST_NBSP "0.12345678"},
        {"en", "0.1234567851", "USD", "USD" LOCALE_TEST_NBSP "0.12345679"},
        // The code is shown as given.
        {"en", "5", "usd", "usd" LOCALE_TEST_NBSP "5.00"},
        {"en", "5", "USDT", "USDT" LOCALE_TEST_NBSP "5.00"},
        {"tr", "5", "", "5,00"},
    };
    for (const auto& testCase : cases) {
        const auto amount = Decimal::parse(testCase.amount);
        // Stops the test here, since the next line dereferences the parsed amount.
        ASSERT_TRUE(amount.has_value()) << testCase.amount;
        EXPECT_EQ(formatMoney(*amount, testCase.currency, testCase.language), testCase.expected)
            << testCase.language << " " << testCase.amount << " " << testCase.currency;
    }
    EXPECT_EQ(formatMoney(Decimal::notANumber(), "USD", "en"), std::nullopt);
}

TEST(MoneyFormat, PlainDecimalsFollowTheLanguage) {
    const auto amount = *Decimal::parse("1234.5");
    // The two numbers are the fewest and the most fraction digits: 0 to 3 leaves 1234.5 without
    // padding, and 2 to 2 in the next call pads it to two digits.
    EXPECT_EQ(formatDecimal(amount, 0, 3, "en", true), "1,234.5");
    EXPECT_EQ(formatDecimal(amount, 2, 2, "tr", true), "1.234,50");
    EXPECT_EQ(formatDecimal(amount, 0, 0, "uk", false), "1234");  // 1234.5 to even
    EXPECT_EQ(formatDecimal(Decimal::notANumber(), 0, 2, "en"), std::nullopt);
}

TEST(PluralRules, ChoosesTheLanguagesCategory) {
    struct PluralCase {
        const char* language;
        long long count;
        PluralCategory expected;
    };
    using enum PluralCategory;
    // The Ukrainian rows cover the exceptions: 1 and 21 are one, 2, 4 and 22 are few, but 11, 14
    // and 111 are many despite their last digit. An empty language must still find the singular
    // for 1.
    const PluralCase cases[] = {
        {"en", 0, other}, {"en", 1, one},   {"en", 2, other},  {"en", 21, other}, {"tr", 0, other},
        {"tr", 1, one},   {"tr", 2, other}, {"tr", 5, other},  {"uk", 0, many},   {"uk", 1, one},
        {"uk", 2, few},   {"uk", 4, few},   {"uk", 5, many},   {"uk", 11, many},  {"uk", 14, many},
        {"uk", 21, one},  {"uk", 22, few},  {"uk", 111, many}, {"", 1, one},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(toRaw(pluralCategory(testCase.count, testCase.language)), toRaw(testCase.expected))
            << testCase.language << " " << testCase.count;
    }
}

// The category depends on how the number is written, not just on its value: 1.0 with no fraction
// digits reads "1" and is singular in English, but with one digit it reads "1.0" and is not.
TEST(PluralRules, CountsVisibleFractionDigits) {
    EXPECT_EQ(pluralCategory(1.0, 0, "en"), PluralCategory::one);
    EXPECT_EQ(pluralCategory(1.0, 1, "en"), PluralCategory::other);
    EXPECT_EQ(pluralCategory(1.5, 1, "uk"), PluralCategory::other);
    EXPECT_EQ(pluralCategory(2.0, 0, "uk"), PluralCategory::few);
}

#undef LOCALE_TEST_NBSP

}  // namespace
}  // namespace tessal::locale
