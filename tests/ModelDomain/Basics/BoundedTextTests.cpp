/*
 * Checks the two functions that keep the start or the end of a text within a byte limit. Both must
 * return valid UTF-8 whatever they are given, so they cut between scalars and put a replacement
 * character in place of invalid bytes. Tables fix exact results, and a final sweep checks validity
 * and size at each limit over one mixed text.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Basics/BoundedText.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

struct BoundCase {
    std::string text;
    long long bytes;
    std::string prefix;
    std::string suffix;
};

TEST(BoundedText, CutsAtScalarBoundaries) {
    const std::string euro = "\xE2\x82\xAC";                          // 3 bytes
    const std::string face = "\xF0\x9F\x98\x80";                      // 4 bytes
    const std::string thumbsUp = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // two scalars, one character
    // Limits below zero act like zero. With limit 2, "héllo" gives the prefix "h", because "é"
    // would end at byte 3, while the suffix "lo" fits exactly. Unused bytes stay unused: two euro
    // signs under a limit of 5 give one sign of 3 bytes.
    const std::vector<BoundCase> cases{
        {"h\xC3\xA9llo", 2, "h", "lo"},
        {"h\xC3\xA9llo", 4, "h\xC3\xA9l", "llo"},
        {"h\xC3\xA9llo", 3, "h\xC3\xA9", "llo"},
        {"hello", 0, "", ""},
        {"hello", -5, "", ""},
        {"hello", 5, "hello", "hello"},
        {"hello", 1000, "hello", "hello"},
        {"", 10, "", ""},
        {euro + euro, 5, euro, euro},
        {euro, 2, "", ""},
        {face + "a" + face, 7, face + "a", "a" + face},
        {face, 3, "", ""},
        {thumbsUp, 4, "\xF0\x9F\x91\x8D", "\xF0\x9F\x8F\xBD"},  // a character may lose a scalar
    };
    for (const BoundCase& c : cases) {
        EXPECT_EQ(boundedAgentPrefix(c.text, c.bytes), c.prefix) << c.text << " " << c.bytes;
        EXPECT_EQ(boundedAgentSuffix(c.text, c.bytes), c.suffix) << c.text << " " << c.bytes;
    }
}

TEST(BoundedText, InvalidInputYieldsValidTextWithinTheLimit) {
    const std::string replacement = "\xEF\xBF\xBD";
    // The limit applies after repair, where one bad byte grows to three. With limit 5, "ab" plus
    // the replacement fits exactly. With limit 4 it does not, and the cut ends there instead of
    // skipping ahead to "cd", so the result stays one unbroken stretch.
    const std::vector<BoundCase> cases{
        {"ab\xFF"
         "cd",
         5, "ab" + replacement, replacement + "cd"},
        {"ab\xFF"
         "cd",
         4, "ab", "cd"},
        {"\xFF\xFE", 10, replacement + replacement, replacement + replacement},
        {"a\xC3", 4, "a" + replacement, "a" + replacement},  // a lone lead byte ending the text
        {"a\xC3", 2, "a", ""},                               // the replacement does not fit
        {"\x80"
         "a",
         2, "", "a"},
        {"\x80"
         "a",
         4, replacement + "a", replacement + "a"},
        {"xy\xE2\x82\xAC\xFF", 5, "xy\xE2\x82\xAC", replacement},
        {"xy\xE2\x82\xAC\xFF", 6, "xy\xE2\x82\xAC", "\xE2\x82\xAC" + replacement},
    };
    for (const BoundCase& c : cases) {
        const std::string prefix = boundedAgentPrefix(c.text, c.bytes);
        const std::string suffix = boundedAgentSuffix(c.text, c.bytes);
        EXPECT_EQ(prefix, c.prefix) << c.bytes;
        EXPECT_EQ(suffix, c.suffix) << c.bytes;
        EXPECT_TRUE(text::isValidUtf8(prefix));
        EXPECT_TRUE(text::isValidUtf8(suffix));
        // The cast needs a limit that is not negative, which holds for the rows of this table.
        EXPECT_LE(prefix.size(), static_cast<std::size_t>(c.bytes));
        EXPECT_LE(suffix.size(), static_cast<std::size_t>(c.bytes));
    }
}

TEST(BoundedText, EveryLimitGivesValidTextOfAtMostThatManyBytes) {
    // Mixes scalars of one to four bytes with a stray byte and a sequence that breaks off early.
    // The literal is split so that "b" and "c" are not read as hex digits of the escapes before
    // them.
    const std::string mixed =
        "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF"
        "b\xE2\x82"
        "c";
    // The text has 15 bytes, so the limits run from 0 to 16, and cuts fall inside each multi-byte
    // sequence from both ends.
    for (long long bytes = 0; bytes <= static_cast<long long>(mixed.size()) + 1; ++bytes) {
        for (const std::string& cut : {boundedAgentPrefix(mixed, bytes), boundedAgentSuffix(mixed, bytes)}) {
            EXPECT_TRUE(text::isValidUtf8(cut)) << bytes;
            EXPECT_LE(static_cast<long long>(cut.size()), bytes);
        }
    }
}

}  // namespace
}  // namespace tessal
