/*
 * Pins the text helpers to fixed samples: UTF-8 checking and repair, cuts that keep characters
 * whole, case mapping, trimming, comparison and character classes. The units differ by helper: the
 * utf8 ones count bytes, the grapheme ones count clusters and utf16Length counts UTF-16 units.
 * Many samples are spelt as byte escapes so that these counts can be followed, and some helpers
 * are checked against each other instead of a fixed result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Text.h"
#include "support/Utf8Table.h"

using namespace tessal;

TEST(Utf8, ValidationAndRepair) {
    EXPECT_TRUE(text::isValidUtf8("héllo 👋"));
    EXPECT_FALSE(text::isValidUtf8("a\xff"));
    EXPECT_FALSE(text::isValidUtf8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(text::isValidUtf8("\xed\xa0\x80"));  // surrogate
    EXPECT_FALSE(text::isValidUtf8("\xe2\x82"));      // truncated
    // The literals are split because a hex escape takes in every hex digit after it, and "b" is
    // one. The bad byte becomes a single U+FFFD, EF BF BD.
    EXPECT_EQ(text::sanitizeUtf8("a\xff"
                                 "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(text::sanitizeUtf8("ok"), "ok");
}

TEST(Utf8, PrefixAndSuffixNeverSplitAScalar) {
    const std::string word = "h\xc3\xa9llo";  // héllo
    // Two bytes would end inside é, so the prefix falls back to 1. The last four bytes would
    // likewise begin with the A9 of é, so the suffix moves forward to "llo".
    EXPECT_EQ(text::utf8Prefix(word, 2), "h");
    EXPECT_EQ(text::utf8Prefix(word, 3), "h\xc3\xa9");
    EXPECT_EQ(text::utf8Suffix(word, 4), "llo");
    EXPECT_EQ(text::utf8Suffix(word, 5), "\xc3\xa9llo");
    EXPECT_EQ(text::utf8Prefix(word, 100), word);
    EXPECT_EQ(text::utf8Prefix("\xf0\x9f\x91\x8b", 3), "");
}

TEST(Utf8, IncompleteTailIsOnlyWhatMoreBytesCouldComplete) {
    struct Case {
        std::string bytes;
        std::size_t tail;
    };
    // E2 82 can still become €, so both bytes count. E0 80 is overlong, ED A0 starts a surrogate
    // and F4 90 lies beyond U+10FFFF: no further byte makes them valid, so their tail is 0, while
    // E0 A0, ED 9F and F4 8F BF can still be completed.
    const std::vector<Case> cases{
        {"", 0},
        {"abc", 0},
        {"a\xC3", 1},
        {"a\xC3\xA9", 0},
        {"\xE2", 1},
        {"\xE2\x82", 2},
        {"\xE2\x82\xAC", 0},
        {"\xE2\x82\xAC\xF0\x9F\x98", 3},
        {"\xF0\x9F\x98\x80", 0},
        // Bytes no continuation can repair are left to the decoder.
        {"\x80", 0},
        {"a\xE2\x82\x82", 0},
        {"\xC0", 0},
        {"\xC1", 0},
        {"\xF5", 0},
        {"\xFF", 0},
        {"\xE0\x80", 0},
        {"\xED\xA0", 0},
        {"\xF0\x80", 0},
        {"\xF4\x90", 0},
        {"\xE0\xA0", 2},
        {"\xED\x9F", 2},
        {"\xF4\x8F\xBF", 3},
    };
    for (const auto& item : cases) EXPECT_EQ(text::incompleteUtf8Tail(item.bytes), item.tail) << item.bytes;

    // Holding the tail back for the next piece decodes any split like the whole.
    const std::string sample = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFFz\xE2\x82 \xED\xA0\x80!";
    // With a cut at 2, the first piece ends in C3; one byte is held back and joined to the A9 that
    // follows. Decoded apart, the two halves of é would each turn into a replacement character.
    for (std::size_t cut = 0; cut <= sample.size(); ++cut) {
        std::string first = sample.substr(0, cut);
        std::size_t held = text::incompleteUtf8Tail(first);
        std::string decoded = text::sanitizeUtf8(std::string_view(first).substr(0, first.size() - held)) +
                              text::sanitizeUtf8(first.substr(first.size() - held) + sample.substr(cut));
        EXPECT_EQ(decoded, text::sanitizeUtf8(sample)) << cut;
    }
}

TEST(Graphemes, CountsUserPerceivedCharacters) {
    // Three emoji joined by two U+200D: five scalars and 18 bytes, but one cluster.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string text = "e\xCC\x81" + family + "x";  // e + combining acute, family emoji, x
    EXPECT_EQ(text::graphemeCount(text), 3u);
    EXPECT_EQ(text::graphemePrefix(text, 1), "e\xCC\x81");
    EXPECT_EQ(text::graphemeSuffix(text, 2), family + "x");
    EXPECT_EQ(text::graphemes(text).size(), 3u);
    EXPECT_EQ(text::graphemeCount(""), 0u);
    EXPECT_EQ(text::graphemePrefix("abc", 10), "abc");
    // A prefix stops at its last cluster, combining marks and joined emoji included.
    const std::vector<std::pair<std::size_t, std::string>> prefixes{
        {0, ""}, {1, "e\xCC\x81"}, {2, "e\xCC\x81" + family}, {3, text}, {4, text}};
    // The sizes are bytes of the same prefix: 0, 3, 3 + 18 = 21, then 22, and 22 again for a count
    // past the end.
    for (const auto& [count, prefix] : prefixes) {
        EXPECT_EQ(text::graphemePrefix(text, count), prefix) << count;
        EXPECT_EQ(text::graphemePrefixSize(text, count), prefix.size()) << count;
    }
    // The invalid byte lies far behind the third cluster and must not disturb the prefix.
    EXPECT_EQ(text::graphemePrefix(std::string(100'000, 'x') + "\xFF", 3), "xxx");
    EXPECT_EQ(text::graphemePrefix("", 3), "");
}

TEST(TextCase, RootLocaleIgnoresTurkishRules) {
    EXPECT_EQ(text::lowercased("TITLE İ"), "title i\xCC\x87");
    EXPECT_EQ(text::lowercased("I"), "i");
    // Case mapping can change the length: ß becomes two letters.
    EXPECT_EQ(text::uppercased("straße"), "STRASSE");
}

// Every ASCII byte maps as ICU maps it: a text of ASCII alone is mapped without ICU, and
// the same byte beside "é" goes through ICU.
TEST(TextCase, AsciiMapsAsUnicodeDoes) {
    for (int byte = 1; byte < 0x80; ++byte) {
        const std::string ascii(1, static_cast<char>(byte));
        SCOPED_TRACE(byte);
        EXPECT_EQ(text::lowercased(ascii) + "\xC3\xA9", text::lowercased(ascii + "\xC3\xA9"));
        EXPECT_EQ(text::caseFolded(ascii) + "\xC3\xA9", text::caseFolded(ascii + "\xC3\xA9"));
        // Here the companion changes as well, from C3 A9 to C3 89; lower case and folding leave it
        // as it is.
        EXPECT_EQ(text::uppercased(ascii) + "\xC3\x89", text::uppercased(ascii + "\xC3\xA9"));
    }
    EXPECT_EQ(text::lowercased("Qwen3-Coder:30B"), "qwen3-coder:30b");
    EXPECT_EQ(text::uppercased(""), "");
}

TEST(TextTrim, TrimsUnicodeWhitespace) {
    // The no-break space and the em space at the ends go too, while the space between the words
    // stays.
    EXPECT_EQ(text::trimmed("\u00A0 \t hello world \n\u2003"), "hello world");
    EXPECT_EQ(text::trimmed("   "), "");
    EXPECT_TRUE(text::isWhitespaceOrEmpty("\n\t "));
    EXPECT_FALSE(text::isWhitespaceOrEmpty(" a "));
}

TEST(TextXml, EscapesMarkupAndKeepsTheRest) {
    EXPECT_EQ(text::xmlEscaped("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;");
    // The input is taken as plain text, so an entity already in it is escaped once more.
    EXPECT_EQ(text::xmlEscaped("caf\xC3\xA9 &amp;"), "caf\xC3\xA9 &amp;amp;");
}

TEST(TextNormalization, NfcComposes) { EXPECT_EQ(text::nfc("e\xCC\x81"), "\xC3\xA9"); }

TEST(TextCompare, NumericOrderLikeAFileManager) {
    // Digit runs compare as numbers, 2 before 10; byte order would put "file10" first.
    EXPECT_LT(text::compareNumeric("file2", "file10"), 0);
    EXPECT_EQ(text::compareNumeric("File", "file"), 0);
    EXPECT_GT(text::compareNumeric("b", "A"), 0);
}

TEST(TextControl, DetectsControlCharacters) {
    EXPECT_TRUE(text::containsControlCharacters("a\x01"));
    EXPECT_TRUE(text::containsControlCharacters("a\nb"));
    // The second argument lets the line feed pass.
    EXPECT_FALSE(text::containsControlCharacters("a\nb", true));
    EXPECT_FALSE(text::containsControlCharacters("plain"));
}

TEST(TextControl, ControlAndFormatCharactersAreOneSet) {
    // Format characters count as control here, U+200D among them, so a joined emoji contains one.
    // The separators U+00A0 and U+2028 do not count.
    const struct {
        char32_t scalar;
        bool control;
    } cases[] = {
        {0x00, true},    {0x1F, true},   {0x7F, true},   {0x85, true},    {0x00AD, true},  {0x0600, true},
        {0x200B, true},  {0x200D, true}, {0x202E, true}, {0x2066, true},  {0xFEFF, true},  {0x1D173, true},
        {0xE0001, true}, {'a', false},   {' ', false},   {0x00A0, false}, {0x2028, false}, {0xFFFD, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::isControl(c.scalar), c.control) << std::hex << static_cast<std::uint32_t>(c.scalar);
        // For U+0000 the string holds a NUL byte in its content, so the search has to go by length
        // and not stop at a terminator.
        EXPECT_EQ(text::containsControlCharacters("a" + text::fromScalar(c.scalar)), c.control)
            << std::hex << static_cast<std::uint32_t>(c.scalar);
    }
}

TEST(TextControl, PunctuationIsCategoryP) {
    for (const char32_t scalar : {U'.', U'!', U'-', U'\u00BF', U'\u3002', U'\u00AB'}) {
        EXPECT_TRUE(text::isPunctuation(scalar)) << std::hex << static_cast<std::uint32_t>(scalar);
    }
    // The plus and dollar signs are symbols in Unicode, category S, and so not punctuation.
    for (const char32_t scalar : {U'a', U' ', U'+', U'$', U'\u00A0', U'7'}) {
        EXPECT_FALSE(text::isPunctuation(scalar)) << std::hex << static_cast<std::uint32_t>(scalar);
    }
}

TEST(TextMisc, Windows1252AndSplitting) {
    EXPECT_EQ(text::fromWindows1252("\x80 caf\xe9"), "€ café");
    // Empty pieces are kept, both between two separators and after the last one.
    EXPECT_EQ(text::split("a::b:", ":"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(text::replacingAll("aXbXc", "X", "--"), "a--b--c");
    // The emoji lies beyond U+FFFF and takes a surrogate pair: 1 + 2 = 3.
    EXPECT_EQ(text::utf16Length("a\xF0\x9F\x91\x8B"), 3u);
}

TEST(Utf8, ScalarViewReadsInvalidBytesAsTheMaximalSubpart) {
    for (const auto& row : test::utf8Table()) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        const text::Utf8Scalar first = text::scalarAt(row.bytes, 0);
        EXPECT_EQ(first.value, row.first);
        EXPECT_EQ(first.length, row.firstLength);
        EXPECT_EQ(first.valid, row.valid);
        EXPECT_EQ(first.offset, 0u);

        // The view walks the same scalars as the copying form, and covers every byte.
        std::vector<char32_t> viewed;
        std::size_t covered = 0;
        for (const text::Utf8Scalar scalar : text::Utf8Scalars(row.bytes)) {
            // Each offset must equal the sum of the lengths before it, which rules out gaps and
            // overlaps, even across invalid bytes.
            EXPECT_EQ(scalar.offset, covered);
            covered += scalar.length;
            viewed.push_back(scalar.value);
        }
        EXPECT_EQ(covered, row.bytes.size());
        EXPECT_EQ(viewed, text::scalars(row.bytes));
    }
    // An empty text must give an empty range, so that a loop over it does not read a first scalar.
    EXPECT_EQ(text::Utf8Scalars("").begin(), text::Utf8Scalars("").end());
}
