/*
 * Compares AgentSnapshot::elementIDs with a regular expression that states the same rule, over
 * texts chosen for their line ends, white space, digits and broken UTF-8. A second test uses
 * written-out results for a long run of blank lines.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ModelDomain/Planning/AgentSnapshot.h"
#include "Platform/Regex.h"

namespace tessal {
namespace {

// The element numbers as the expression of the snapshot rule finds them.
std::set<std::int64_t> snapshotExpressionIDs(const std::string& text) {
    // With (?m) the anchor matches at each line start, and \s* may run over line ends, so
    // "\n\n[3]" still gives 3. In "[7][8]" the second number is not at a line start and is left
    // out.
    static const Regex pattern(R"((?m)^\s*\[(\d+)\])");
    std::set<std::int64_t> result;
    for (const auto& match : pattern.allMatches(text)) {
        const std::string_view digits =
            std::string_view(text).substr(match.groups[1]->begin, match.groups[1]->end - match.groups[1]->begin);
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Both conditions are needed. Overflow, as in 9223372036854775808, sets the error code,
        // while "1" followed by an Arabic digit parses as 1 and shows only in the end pointer.
        if (error == std::errc() && end == digits.data() + digits.size()) result.insert(number);
    }
    return result;
}

std::set<std::int64_t> snapshotIDs(const std::string& text) { return AgentSnapshot{"a", text, Date()}.elementIDs(); }

TEST(AgentSnapshotElementsTest, AgreeWithTheExpression) {
    const std::vector<std::string> texts = {
        "",
        "[1]",
        " [2] Button",
        "\n\n[3]",
        "\t\xE3\x80\x80[4]",  // ideographic space
        "\xE2\x80\x8B[5]",    // a zero-width space is not white space
        "x [6]",
        "[7][8]",
        "[9]\n[10]",
        "[\xD9\xA3] arabic digit",
        "[1\xD9\xA3] mixed digits",
        "[12",
        "[]",
        "[ 1]",
        "[1 ]",
        "[00012]",
        "[9223372036854775807]",
        "[9223372036854775808]",
        "\r\n[11]",
        "a\r[12]",
        "a\v[13]",
        "a\f[14]",
        "a\u0085[15]",
        "a\u2028[16]",
        "a\u2029 [17]",
        "a\xC2\xA0[18]",  // a no-break space does not end a line
        "\xFF[19]",
        "\xFF\n[20]",
        "[[21]",
        "  \n  [22]  [23]",
        "[24] a\n  \n\t [25] b\nc [26]\n[24]",
    };
    for (const auto& text : texts) {
        // The test asks for agreement and not for a fixed set, so a change to the scanner has to
        // keep matching the expression on each text.
        EXPECT_EQ(snapshotIDs(text), snapshotExpressionIDs(text)) << text;
    }
}

TEST(AgentSnapshotElementsTest, LongWhiteSpaceKeepsTheElements) {
    std::string text = "[1] OK\n[2] Cancel\n";
    // Adds 20,000 bytes of white space without any element. The scan has to cross them and still
    // find the indented [3] that follows.
    for (int line = 0; line < 4000; ++line) text += "  \t \n";
    EXPECT_EQ(snapshotIDs(text), (std::set<std::int64_t>{1, 2}));
    text += "   [3] Help";
    EXPECT_EQ(snapshotIDs(text), (std::set<std::int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace tessal
