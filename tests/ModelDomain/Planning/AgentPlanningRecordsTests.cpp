/*
 * Checks the small records used in planning an agent step: the token budget for each effort, the
 * snapshot of an application's elements, their JSON forms and the error messages. Time comes from
 * a ManualClock and the language from in-memory UserDefaults, so results do not depend on the
 * machine. The message test replaces the process-wide defaults and has to put them back at its
 * end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "ModelDomain/Planning/AgentApplication.h"
#include "ModelDomain/Planning/AgentBudget.h"
#include "ModelDomain/Planning/AgentPlanningError.h"
#include "ModelDomain/Planning/AgentSnapshot.h"
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

TEST(AgentBudgetTest, RowsPerEffort) {
    EXPECT_EQ(AgentBudget::forEffort(AgentEffort::automatic), AgentBudget::forEffort(AgentEffort::balanced));
    EXPECT_EQ(AgentBudget::forEffort(AgentEffort::quick), (AgentBudget{16384, 384, 4000, 1024, 6}));
    EXPECT_EQ(AgentBudget::forEffort(AgentEffort::ultra), (AgentBudget{32768, 3072, 18000, 4096, 20}));
    // Ties the smaller context to quick effort in both directions: quick must be below 32768, and
    // no other effort may be.
    for (const auto effort : allAgentEfforts) {
        EXPECT_EQ(AgentBudget::forEffort(effort).contextTokens < 32768, effort == AgentEffort::quick);
    }
}

// fitting takes the tokens already used by the fixed part of the prompt. It first enlarges a small
// context, then cuts the two middle shares, and throws when even empty shares do not fit.
TEST(AgentBudgetTest, FittingShrinksSharesToTheRoom) {
    const auto quick = AgentBudget::forEffort(AgentEffort::quick);
    const auto balanced = AgentBudget::forEffort(AgentEffort::balanced);
    // Quick with 12000 needs 12000 + 384 + 4000 + 1024 = 17408 tokens, more than 16384, so its
    // context grows. Balanced with 29000 keeps 2048 tokens free: 32768 - 29000 - 768 - 2048 = 952,
    // split into 714 and 238. With 29952 the same sum is exactly 0, which is still accepted.
    const struct {
        AgentBudget budget;
        std::int64_t base;
        AgentBudget expected;
    } cases[] = {
        {quick, 8000, {16384, 384, 4000, 1024, 6}},
        {quick, 12000, {32768, 384, 4000, 1024, 6}},
        {balanced, 29000, {32768, 768, 714, 238, 12}},
        {balanced, 29952, {32768, 768, 0, 0, 12}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.budget.fitting(testCase.base), testCase.expected) << testCase.base;
    }
    // At 30000 the room would be -48. The error is caught by hand because EXPECT_THROW checks the
    // type but not which planning error it is.
    try {
        (void)balanced.fitting(30000);
        ADD_FAILURE() << "expected inputTooLarge";
    } catch (const AgentPlanningError& error) {
        EXPECT_EQ(error, AgentPlanningError::inputTooLarge());
    }
}

TEST(AgentSnapshotTest, FreshForLessThanThirtySecondsAndNeverFromTheFuture) {
    const Date captured = Date::fromReferenceSeconds(1000);
    ManualClock clock(captured);
    const AgentSnapshot snapshot{"org.gnome.Nautilus", "[1] Files", captured};
    EXPECT_TRUE(snapshot.isFresh(clock));
    clock.advance(std::chrono::milliseconds(29900));
    EXPECT_TRUE(snapshot.isFresh(clock));
    // The age limit is exclusive: 29.9 seconds is fresh and exactly 30 is not. A capture time one
    // second ahead of the clock is refused too, as after the clock has been set back.
    clock.set(captured.addingSeconds(30));
    EXPECT_FALSE(snapshot.isFresh(clock));
    clock.set(captured.addingSeconds(-1));
    EXPECT_FALSE(snapshot.isFresh(clock));
}

TEST(AgentSnapshotTest, ElementNumbersBeginTheirLines) {
    // Only a bracketed number at the start of a line counts, after optional white space, so "[7]"
    // after a label is ignored. A number too large for 64 bits is dropped without stopping the
    // scan, repeats collapse in the set, and the digits have to be ASCII.
    const struct {
        const char* text;
        std::set<std::int64_t> expected;
    } cases[] = {
        {"[3] Button\n  [15] Field\nLabel [7] inline", {3, 15}},
        {"no elements here", {}},
        {"[12345678901234567890] huge\n[2] ok", {2}},
        {"[4] a\n[4] again\r\n\t[9] tabbed", {4, 9}},
        {"[\xD9\xA3] arabic digit\n[] empty\n[-1] negative", {}},
        {"", {}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ((AgentSnapshot{"a", testCase.text, Date()}.elementIDs()), testCase.expected) << testCase.text;
    }
}

TEST(AgentPlanningJsonTest, RecordsRoundTrip) {
    const AgentApplication application{"org.gnome.Nautilus", "Files", true};
    // The text is compared as a whole, so the order of the keys is fixed as well. Reading is more
    // lenient: an extra key is ignored, but a missing one throws.
    EXPECT_EQ(json::writeCompact(Json(application)), R"({"id":"org.gnome.Nautilus","name":"Files","isRunning":true})");
    EXPECT_EQ(json::parse(R"({"id":"a","name":"A","isRunning":false,"extra":1})").get<AgentApplication>(),
              (AgentApplication{"a", "A", false}));
    EXPECT_THROW((void)json::parse(R"({"id":"a","name":"A"})").get<AgentApplication>(), DecodingError);

    const AgentBudget budget{1, 2, 3, 4, 5};
    EXPECT_EQ(Json(budget).get<AgentBudget>(), budget);
    EXPECT_THROW((void)json::parse(R"({"contextTokens":1})").get<AgentBudget>(), DecodingError);

    const AgentSnapshot snapshot{"a", "[1] x", Date::fromReferenceSeconds(12.5)};
    EXPECT_EQ(Json(snapshot).get<AgentSnapshot>(), snapshot);
    // Reference seconds count from the start of 2001 in UTC, so ten seconds past midnight on that
    // day reads as 10.
    EXPECT_EQ(json::parse(R"({"applicationID":"a","text":"","capturedAt":"2001-01-01T00:00:10Z"})")
                  .get<AgentSnapshot>()
                  .capturedAt,
              Date::fromReferenceSeconds(10));
    EXPECT_THROW((void)json::parse(R"({"applicationID":"a","text":""})").get<AgentSnapshot>(), DecodingError);
}

TEST(AgentPlanningErrorTest, MessagesInTheSavedLanguage) {
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    // The defaults are shared through the pointer, so the later change to "tr" takes effect
    // without installing them again.
    UserDefaults::setStandard(defaults);
    EXPECT_EQ(AgentPlanningError::invalidDecision("Try again.").message(),
              "The local agent step could not be used. Try again.");
    EXPECT_EQ(AgentPlanningError::invalidGoal().message(), "Describe a task using at most 3,000 characters.");
    EXPECT_EQ(AgentPlanningError::noApplications().message(), TessalModelDomainText::agentNoApplications());
    EXPECT_EQ(AgentPlanningError::noEligibleModel().message(), TessalModelDomainText::agentNoEligibleModel());
    EXPECT_EQ(AgentPlanningError::inputTooLarge().message(), TessalModelDomainText::agentInputTooLarge());
    defaults->setString("TessalLanguage", "tr");
    // Turkish groups thousands with a point, so the limit shown as "3,000" in English has to
    // appear as "3.000".
    EXPECT_NE(AgentPlanningError::invalidGoal().message().find("3.000"), std::string::npos);
    // Without this reset, tests that run later in the same process would keep the Turkish setting.
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal
