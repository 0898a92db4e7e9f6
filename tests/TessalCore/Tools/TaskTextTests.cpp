/*
 * Exercises the text helpers that cut, validate, trim, compare and quote task text. The cases sit
 * where bytes and characters disagree: multi-byte letters, Unicode blanks, embedded NULs,
 * combining marks and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Text.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"
#include "support/Utf8Table.h"

namespace tessal {
namespace {

using namespace TessalDevelopmentTaskText;

// The limit counts bytes, and a character that would be split is dropped: 2 bytes of the word
// leave "g", 3 leave both letters. A negative limit acts like zero.
TEST(TaskText, PrefixEndsOnAWholeScalar) {
    const std::string word = "g\u00fcnes";  // the second letter takes two bytes
    EXPECT_EQ(prefix(word, 2), "g");
    EXPECT_EQ(prefix(word, 3), "g\u00fc");
    EXPECT_EQ(prefix(word, 0), "");
    EXPECT_EQ(prefix(word, -4), "");
    EXPECT_EQ(prefix(word, 100), word);
    EXPECT_EQ(prefix("\U0001F600x", 3), "");  // nothing whole fits
}

TEST(TaskText, ValidityTable) {
    struct Case {
        std::string text;
        long long limit;
        bool permitsEmpty;
        bool valid;
    };
    // The limit is inclusive: four letters fit in 4 and five do not. permitsEmpty also lets
    // all-blank text through, but not a NUL. The explicit length 3 is needed, as a plain literal
    // would end at the NUL.
    const Case cases[] = {
        {"   ", 10, true, true},
        {"   ", 10, false, false},
        {"\u2028\u0085\t\u3000", 20, false, false},  // line and paragraph separators are blank
        {std::string("a\0b", 3), 10, false, false},
        {std::string("a\0b", 3), 1000, true, false},
        {"abcd", 4, false, true},
        {"abcde", 4, false, false},
        {"", 4, true, true},
        {"", 4, false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValid(c.text, c.limit, c.permitsEmpty), c.valid) << c.text;
}

TEST(TaskText, TrimmedRemovesUnicodeBlanksOnly) {
    EXPECT_EQ(trimmed("\u2029 \u00a0step\u2003\u0085"), "step");
    EXPECT_EQ(trimmed("\u200bstep"), "\u200bstep");  // a format character is not white space
    EXPECT_TRUE(isBlank("\u2028\u2029\u0085 \t"));
}

// Blank and trimmed read invalid bytes as the platform does: as U+FFFD, which is not blank.
TEST(TaskText, BlankAgreesWithTrimmedOnInvalidBytes) {
    for (const auto& row : test::utf8Table()) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        EXPECT_EQ(isBlank(row.bytes), trimmed(row.bytes).empty());
    }
    // A stray continuation byte and a lead byte with no continuation both count as content, even
    // beside a space.
    EXPECT_FALSE(isBlank("\x80 "));
    EXPECT_FALSE(isBlank("\xC2 "));
}

TEST(TaskText, EqualityIsCanonicalEquivalence) {
    EXPECT_TRUE(TessalDevelopmentTaskText::equal("caf\u00e9", "cafe\u0301"));
    EXPECT_FALSE(TessalDevelopmentTaskText::equal("Cafe", "cafe"));
}

TEST(TaskText, QuotedFormTable) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"a\"b\tc", R"("a\"b\tc")"},
        {"it's \\ here", R"("it\'s \\ here")"},
        {std::string("n\0l\n\r", 5), R"("n\0l\n\r")"},
        {"\x01\x1f\x7f", R"("\u{01}\u{1F}\u{7F}")"},
        {"/home/\u00fcser/\u041f\u0440\u043e\u0435\u043a\u0442",
         "\"/home/\u00fcser/\u041f\u0440\u043e\u0435\u043a\u0442\""},
        {"\u0301e", "\"\\u{0301}e\""},  // cannot combine with the opening quote
    };
    for (const auto& c : cases) EXPECT_EQ(TessalDevelopmentTaskText::quoted(c.text), c.quoted);
}

}  // namespace
}  // namespace tessal
