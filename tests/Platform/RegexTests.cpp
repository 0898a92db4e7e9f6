/*
 * Checks the regex wrapper's offsets, options, whole-text versus partial matching, and its errors
 * for bad patterns and exceeded time.
 */
#include <gtest/gtest.h>

#include "Platform/Regex.h"

using namespace tessal;

TEST(Regex, ReportsByteOffsetsInUtf8) {
    Regex regex("(l+)o");
    // The accented letter takes two bytes, 1 and 2, so "llo" spans bytes 3 to 6 and its group "ll"
    // ends at 5.
    auto match = regex.firstMatch("h\xc3\xa9llo");
    ASSERT_TRUE(match);
    ASSERT_EQ(match->groups.size(), 2u);
    EXPECT_EQ(match->groups[0]->begin, 3u);
    EXPECT_EQ(match->groups[0]->end, 6u);
    EXPECT_EQ(match->groups[1]->end, 5u);
}

TEST(Regex, OptionsAndAllMatches) {
    Regex regex("^abc$", {.caseInsensitive = true, .multiline = true});
    // The first line matches by ignoring case, and both need the anchors to work per line.
    EXPECT_EQ(regex.allMatches("ABC\nx\nabc").size(), 2u);
    EXPECT_TRUE(Regex("a.c").matches("abc"));
    EXPECT_FALSE(Regex("a.c").matches("abcd"));
    EXPECT_TRUE(Regex("b").search("abc"));
}

TEST(Regex, InvalidPatternAndTimeLimit) {
    EXPECT_THROW(Regex("(unclosed"), RegexError);
    // Nested repeats can split the run of a's in exponentially many ways, and the final b makes
    // each one fail, so the limit is reached.
    Regex catastrophic("(a+)+$", {.timeLimit = std::chrono::milliseconds(5)});
    EXPECT_THROW(catastrophic.search(std::string(64, 'a') + "b"), RegexError);
}
