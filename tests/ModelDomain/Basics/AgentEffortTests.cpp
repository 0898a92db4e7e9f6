/*
 * Checks how an automatic effort level is turned into a concrete one from the request text and the
 * number of failures, and how levels map to budgets and stored names. A parameterized suite covers
 * the automatic choice; plain tests cover fixed levels, the table of budgets and names, and names
 * that must not be read. The stored names are tested both directly and through JSON, which have to
 * agree.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Json.h"

namespace tessal {
namespace {

struct ResolutionCase {
    // Becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores, so it has to be unique and free of spaces.
    const char* name;
    std::string text;
    int failures;
    AgentEffort expected;
};

class AgentEffortResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(AgentEffortResolution, AutomaticPicksALevel) {
    EXPECT_EQ(resolved(AgentEffort::automatic, GetParam().text, GetParam().failures), GetParam().expected);
}

// Pads a quick-looking command to a total of count characters, including the five of "open ". A
// count below 5 still returns those five.
std::string characters(std::size_t count) {
    std::string text = "open ";
    while (text.size() < count) text += "x";
    return text;
}

std::string emoji(std::size_t count) {
    std::string text = "open ";
    // Starting at 5 accounts for "open ", so the result has count characters. For 160 that is 155
    // emoji and 1,245 bytes: far above 160 in bytes but still below the 1,500-byte boundary, which
    // shows that the shorter limit counts characters.
    for (std::size_t i = 5; i < count; ++i) text += "\U0001F44D\U0001F3FD";  // one character, eight bytes
    return text;
}

// The cases fix the order of the rules as well as their boundaries. A keyword outweighs a quick
// prefix, even inside a word, as in "open the debugger". Two failures give deep and one lifts a
// quick request to balanced, while a negative count acts like zero. A quick command must start the
// text, hold no connector such as "and", "then" or a line feed, and stay within 160 characters.
// Texts up to 1,500 bytes can be balanced, and 1,501 bytes give deep.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentEffortResolution,
    ::testing::Values(ResolutionCase{"openMail", "Open Mail", 0, AgentEffort::quick},
                      ResolutionCase{"goBack", "go back", 0, AgentEffort::quick},
                      ResolutionCase{"reloadWithoutSpace", "reloading", 0, AgentEffort::quick},
                      ResolutionCase{"connector", "Open Mail and compose a note", 0, AgentEffort::balanced},
                      ResolutionCase{"oneFailure", "Open Mail", 1, AgentEffort::balanced},
                      ResolutionCase{"twoFailures", "Open Mail", 2, AgentEffort::deep},
                      ResolutionCase{"negativeFailures", "Open Mail", -3, AgentEffort::quick},
                      ResolutionCase{"prefixNotAtStart", "please open Mail", 0, AgentEffort::balanced},
                      ResolutionCase{"leadingSpace", " open Mail", 0, AgentEffort::balanced},
                      ResolutionCase{"keyword", "Summarise this thread", 0, AgentEffort::deep},
                      ResolutionCase{"keywordBeforePrefix", "Go back and debug", 0, AgentEffort::deep},
                      ResolutionCase{"keywordInsideWord", "open the debugger", 0, AgentEffort::deep},
                      ResolutionCase{"lineFeedConnector", "go back\nthen stop", 0, AgentEffort::balanced},
                      ResolutionCase{"thenConnector", "launch Safari then wait", 0, AgentEffort::balanced},
                      ResolutionCase{"bytes1500", std::string("open ") + std::string(1495, 'x'), 0,
                                     AgentEffort::balanced},
                      ResolutionCase{"bytes1501", std::string("open ") + std::string(1496, 'x'), 0, AgentEffort::deep},
                      ResolutionCase{"characters160", characters(160), 0, AgentEffort::quick},
                      ResolutionCase{"characters161", characters(161), 0, AgentEffort::balanced},
                      ResolutionCase{"emoji160", emoji(160), 0, AgentEffort::quick},
                      ResolutionCase{"emoji161", emoji(161), 0, AgentEffort::balanced},
                      ResolutionCase{"upperCaseKeyword", "OPEN and ANALYZE", 0, AgentEffort::deep},
                      ResolutionCase{"empty", "", 0, AgentEffort::balanced}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgentEffort, FixedLevelsAreReturnedUnchanged) {
    for (AgentEffort effort : allAgentEfforts) {
        // Automatic is the one level that resolves to something else, so it cannot be expected
        // back.
        if (effort == AgentEffort::automatic) continue;
        // Under automatic, this text and count would give deep and the next pair quick, so a fixed
        // level is pulled both ways and must not move.
        EXPECT_EQ(resolved(effort, "debug everything", 5), effort);
        EXPECT_EQ(resolved(effort, "open Mail", 0), effort);
    }
}

TEST(AgentEffort, BudgetsAndRawValues) {
    struct Row {
        AgentEffort effort;
        const char* raw;
        int rounds;
        int tokens;
    };
    const Row table[] = {
        {AgentEffort::automatic, "auto", 20, 4096},    {AgentEffort::quick, "quick", 12, 2048},
        {AgentEffort::balanced, "balanced", 20, 4096}, {AgentEffort::deep, "deep", 30, 6144},
        {AgentEffort::extraHigh, "xhigh", 30, 8192},   {AgentEffort::maximum, "max", 30, 10240},
        {AgentEffort::ultra, "ultra", 30, 12288},
    };
    // Has to stop the test on a mismatch, because the loop indexes both lists by the same
    // position. A new level therefore needs a row here, in the same order as allAgentEfforts.
    ASSERT_EQ(std::size(table), allAgentEfforts.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Row& row = table[i];
        EXPECT_EQ(allAgentEfforts[i], row.effort);
        EXPECT_EQ(toRaw(row.effort), row.raw);
        // Names must survive the trip in both directions, since a stored value is read back by
        // this exact text: extraHigh is "xhigh", not its enumerator's name.
        EXPECT_EQ(agentEffortFromRaw(row.raw), row.effort);
        EXPECT_EQ(developmentBudget(row.effort), TessalDevelopmentEffortBudget(row.rounds, row.tokens));
        EXPECT_EQ(Json(row.effort), Json(row.raw));
        EXPECT_EQ(Json(row.raw).get<AgentEffort>(), row.effort);
    }
}

TEST(AgentEffort, OtherSpellingsFailToRead) {
    // Enumerator names and other letter cases are refused rather than mapped to a near match or a
    // default. The direct reader reports this as an empty optional, the JSON reader by throwing.
    for (const char* raw : {"extraHigh", "XHIGH", "automatic", "Auto", "maximum", ""}) {
        EXPECT_EQ(agentEffortFromRaw(raw), std::nullopt) << raw;
        EXPECT_THROW(Json(raw).get<AgentEffort>(), DecodingError) << raw;
    }
    // A value of the wrong JSON type raises the same error as an unknown name, so callers have one
    // failure to handle.
    EXPECT_THROW(Json(3).get<AgentEffort>(), DecodingError);
}

}  // namespace
}  // namespace tessal
