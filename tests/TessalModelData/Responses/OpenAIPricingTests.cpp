/*
 * Checks the path from a model identifier and its token counts to an exact price. The catalog
 * finds the price record for an identifier, the record gives the multiplier of a service tier, and
 * the estimator combines both with the long-context rule to cost one usage observation. Whatever
 * cannot be priced must yield no value, so that an unknown cost is not taken for a free one. The
 * last tests cover the choice of the service tier from the response speed setting, which falls
 * back to default where fast has no price, and the preset profile.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TessalModelData/Catalog/TessalOpenAIPriceCatalog.h"
#include "TessalModelData/Compatible/TessalOpenAIResponseSpeed.h"
#include "TessalModelData/Connections/TessalOpenAIConnectionPreset.h"
#include "TessalModelData/Responses/TessalOpenAICostEstimator.h"

namespace tessal {
namespace {

// Dereferences the parse result unchecked, so pass only well-formed number literals.
Decimal decimal(const char* text) { return *Decimal::parse(text); }

// Builds an observation with measured usage. The input count is the whole: cached and written
// tokens are parts of it, not additions. With 1,000,000 input tokens of which 200,000 are cached,
// 800,000 are left at the ordinary input price.
TessalOpenAIUsageObservation measured(const std::string& model, std::optional<std::string> tier, std::int64_t input,
                                      std::int64_t output, std::int64_t cached = 0, std::int64_t writes30m = 0,
                                      std::int64_t writes12h = 0) {
    TessalOpenAIUsageObservation observation;
    observation.model = model;
    observation.serviceTier = std::move(tier);
    TessalOpenAITokenUsage usage;
    usage.inputTokens = input;
    usage.outputTokens = output;
    usage.inputDetails = {cached, writes30m, writes12h};
    observation.result = TessalOpenAIUsageResult::measured(usage);
    return observation;
}

TEST(OpenAIPriceCatalogTest, MatchesWholeIdentifiersOnly) {
    auto gpt5 = TessalOpenAIPriceCatalog::pricing("gpt-5");
    ASSERT_TRUE(gpt5);
    // Aliases and dated identifiers share one record, so a price change in it reaches all of these
    // names.
    for (const char* sameRecord : {"gpt-5-2025-08-07", "gpt-5.1", "gpt-5.1-2025-11-13"}) {
        EXPECT_EQ(TessalOpenAIPriceCatalog::pricing(sameRecord), gpt5) << sameRecord;
    }
    EXPECT_TRUE(TessalOpenAIPriceCatalog::pricing("gpt-4o-2024-11-20"));
    // Near misses: another date, other letter case, a space at either end, an added suffix.
    // Matching by prefix or after trimming would give these a price that belongs to another model.
    for (const char* unknown : {"gpt-5.1-2025-11-14", "gpt-4o-2024-05-13", "GPT-4o", "gpt-4o ", " gpt-4o",
                                "gpt-4o-mini-2024-07-18-extra", "gpt-6", "", "gpt-5.6-sol-fast"}) {
        EXPECT_FALSE(TessalOpenAIPriceCatalog::pricing(unknown)) << unknown;
        EXPECT_FALSE(TessalOpenAICostEstimator::supports(unknown)) << unknown;
    }
    EXPECT_TRUE(TessalOpenAICostEstimator::supports("gpt-5.6"));
}

TEST(OpenAIPriceCatalogTest, HoldsExactPrices) {
    auto cyber = TessalOpenAIPriceCatalog::pricing("gpt-5.6-cyber");
    ASSERT_TRUE(cyber);
    EXPECT_EQ(cyber->tokens.input, decimal("12.5"));
    EXPECT_EQ(cyber->tokens.cachedInput, decimal("1.25"));
    EXPECT_EQ(cyber->tokens.output, decimal("75"));
    ASSERT_TRUE(cyber->tokens.cacheWrites);
    EXPECT_EQ(cyber->tokens.cacheWrites->thirtyMinute, decimal("15.625"));
    EXPECT_EQ(cyber->tokens.cacheWrites->twelveHour, decimal("31.25"));
    // No threshold means the long-context surcharge does not apply to this model, whatever the
    // input size.
    EXPECT_FALSE(cyber->longContextThreshold);
    EXPECT_TRUE(cyber->serviceTiers.empty());

    auto luna = TessalOpenAIPriceCatalog::pricing("gpt-6-luna");
    ASSERT_TRUE(luna);
    EXPECT_EQ(luna->longContextThreshold, 272'000);
    EXPECT_EQ(luna->serviceTiers, (std::set<std::string>{"fast", "priority", "flex"}));
    // A record without cache-write prices makes usage with even one written token impossible to
    // cost, as the codex cases of the estimator test show.
    EXPECT_FALSE(TessalOpenAIPriceCatalog::pricing("gpt-5.3-codex")->tokens.cacheWrites);
}

TEST(OpenAIPriceCatalogTest, ServiceMultipliers) {
    struct Case {
        const char* model;
        std::optional<std::string> tier;
        // No value means the tier has no price for this model, which differs from the multiplier 1
        // of an absent or default tier. Tier names are matched by exact case, and each model has
        // its own set: ultrafast is 6 for gpt-6.1-sol but has no price for gpt-6-sol.
        std::optional<std::string> multiplier;
    };
    const std::vector<Case> cases = {
        {"gpt-4o", std::nullopt, "1"},           {"gpt-4o", "default", "1"},
        {"gpt-4o", "priority", std::nullopt},    {"gpt-6.1-sol", "fast", "2"},
        {"gpt-6.1-sol", "priority", "2"},        {"gpt-6.1-sol", "flex", "0.5"},
        {"gpt-6.1-sol", "ultrafast", "6"},       {"gpt-6.1-sol", "scale", std::nullopt},
        {"gpt-6.1-sol", "Fast", std::nullopt},   {"gpt-6-sol", "ultrafast", std::nullopt},
        {"gpt-5.3-codex", "flex", std::nullopt},
    };
    for (const auto& testCase : cases) {
        auto pricing = TessalOpenAIPriceCatalog::pricing(testCase.model);
        ASSERT_TRUE(pricing) << testCase.model;
        auto multiplier = pricing->serviceMultiplier(testCase.tier);
        // Comparing presence first, and stopping on a mismatch, makes the dereference of the
        // expected multiplier below valid.
        ASSERT_EQ(multiplier.has_value(), testCase.multiplier.has_value())
            << testCase.model << " " << testCase.tier.value_or("(none)");
        if (multiplier) {
            EXPECT_EQ(*multiplier, decimal(testCase.multiplier->c_str()));
        }
    }
}

TEST(OpenAICostEstimatorTest, CostsExactly) {
    struct Case {
        const char* name;
        TessalOpenAIUsageObservation observation;
        std::optional<std::string> cost;
    };
    // The parts of the input may not exceed the whole. With 40 + 30 + 30 = 100 of 100 tokens
    // nothing is left at the ordinary price; with 41 + 30 + 30 = 101 there is no cost at all,
    // rather than one computed from -1 ordinary tokens. Negative counts are refused likewise,
    // while zero usage is a real cost of 0.
    const std::vector<Case> cases = {
        // 800,000 x 2.5 + 200,000 x 1.25 + 500,000 x 10, per million.
        {"gpt-4o default", measured("gpt-4o", "default", 1'000'000, 500'000, 200'000), "7.25"},
        {"gpt-4o no tier", measured("gpt-4o", std::nullopt, 1'000'000, 500'000, 200'000), "7.25"},
        {"gpt-4o dated", measured("gpt-4o-2024-08-06", std::nullopt, 1'000'000, 500'000, 200'000), "7.25"},
        {"gpt-4o priority", measured("gpt-4o", "priority", 1'000'000, 500'000, 200'000), std::nullopt},
        {"unknown model", measured("gpt-4o-2099-01-01", std::nullopt, 10, 10), std::nullopt},
        // Long context starts strictly above the threshold: 272,000 x 0.1 + 1,000 x 0.5.
        {"luna at threshold", measured("gpt-6-luna", std::nullopt, 272'000, 1'000), "0.0277"},
        // (272,001 x 0.1) x 2 + (1,000 x 0.5) x 1.5.
        {"luna above threshold", measured("gpt-6-luna", std::nullopt, 272'001, 1'000), "0.0551502"},
        // Cached and cache-write tokens are doubled with the rest of the input part.
        {"luna long with cache", measured("gpt-6-luna", std::nullopt, 300'000, 0, 100'000, 50'000, 50'000), "0.0595"},
        // 1,000 x 2 + 100 x 10 = 3,000 per million; flex halves, ultrafast six times.
        {"sol default", measured("gpt-6.1-sol", "default", 1'000, 100), "0.003"},
        {"sol flex", measured("gpt-6.1-sol", "flex", 1'000, 100), "0.0015"},
        {"sol ultrafast", measured("gpt-6.1-sol", "ultrafast", 1'000, 100), "0.018"},
        {"sol fast", measured("gpt-6.1-sol", "fast", 1'000, 100), "0.006"},
        {"gpt-6-sol ultrafast", measured("gpt-6-sol", "ultrafast", 1'000, 100), std::nullopt},
        // Cached + writes equal to the input: no ordinary tokens, still priced.
        // 40 x 0.1 + 30 x 2.5 + 30 x 5 = 229.
        {"all input cached or written", measured("gpt-6.1-sol", std::nullopt, 100, 0, 40, 30, 30), "0.000229"},
        {"one cached token too many", measured("gpt-6.1-sol", std::nullopt, 100, 0, 41, 30, 30), std::nullopt},
        {"cache write on codex", measured("gpt-5.3-codex", std::nullopt, 100, 10, 0, 1, 0), std::nullopt},
        {"12h write on codex", measured("gpt-5.3-codex", std::nullopt, 100, 10, 0, 0, 1), std::nullopt},
        // 100 x 1.75 + 10 x 14 = 315.
        {"codex without writes", measured("gpt-5.3-codex", std::nullopt, 100, 10), "0.000315"},
        {"negative output", measured("gpt-4o", std::nullopt, 100, -1), std::nullopt},
        {"negative cached", measured("gpt-4o", std::nullopt, 100, 1, -1), std::nullopt},
        {"zero usage", measured("gpt-4o", std::nullopt, 0, 0), "0"},
        // The largest counts stay exact: (2^53 - 1) x 75 per million.
        {"largest output", measured("gpt-5.6-cyber", std::nullopt, 0, 9'007'199'254'740'991), "675539944105.574325"},
    };
    for (const auto& testCase : cases) {
        auto cost = TessalOpenAICostEstimator::cost(testCase.observation);
        ASSERT_EQ(cost.has_value(), testCase.cost.has_value()) << testCase.name;
        if (cost) {
            // The text is compared, so the written form counts too: 7.25 must not come out as
            // 7.250. It also shows every digit of the largest case, which a double could not hold.
            EXPECT_EQ(cost->text(), *testCase.cost) << testCase.name;
        }
    }
}

TEST(OpenAICostEstimatorTest, UnavailableUsageHasNoCost) {
    // The model has a price here, so the missing usage alone must prevent a cost.
    for (auto reason : {TessalOpenAIUsageUnavailable::missingUsage, TessalOpenAIUsageUnavailable::invalidUsage,
                        TessalOpenAIUsageUnavailable::interrupted, TessalOpenAIUsageUnavailable::unsupportedModality}) {
        TessalOpenAIUsageObservation observation;
        observation.model = "gpt-4o";
        observation.result = TessalOpenAIUsageResult::unavailable(reason);
        EXPECT_FALSE(TessalOpenAICostEstimator::cost(observation));
    }
}

// Asking for fast is a wish. It is sent only where the model has a price for that tier, because a
// reply billed under an unpriced tier could not be costed; gpt-4o, gpt-5.6-cyber and an unknown
// name fall back to default. Standard and unset settings give default even for models that do have
// a fast price.
TEST(OpenAIResponseSpeedTest, ChoosesFastOnlyForModelsPricedForIt) {
    ModelSettings fast;
    fast.responseSpeed = TessalResponseSpeed::fast;
    ModelSettings standard;
    standard.responseSpeed = TessalResponseSpeed::standard;
    const ModelSettings unset;
    EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(fast, "gpt-5.3-codex"), "fast");
    EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(fast, "gpt-6-astra"), "fast");
    EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(fast, "gpt-5.6-cyber"), "default");
    EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(fast, "gpt-4o"), "default");
    EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(fast, "unknown-model"), "default");
    for (const char* model : {"gpt-5.3-codex", "gpt-6-astra", "gpt-4o"}) {
        EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(standard, model), "default");
        EXPECT_EQ(TessalOpenAIResponseSpeed::serviceTier(unset, model), "default");
    }
}

TEST(OpenAIConnectionPresetTest, MakesAFreshProfileWithoutSettings) {
    auto first = TessalOpenAIConnectionPreset::makeProfile();
    auto second = TessalOpenAIConnectionPreset::makeProfile();
    // Each call makes a new identity, so adding the preset twice gives two separate profiles.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "OpenAI");
    EXPECT_EQ(first.kind, ModelProviderKind::openAICompatible);
    EXPECT_EQ(first.endpoint, "https://api.openai.com/v1");
    EXPECT_EQ(first.selectedModel, "gpt-6.1-sol");
    // Equal to default settings, which leaves temperature and top P unset; the responses client
    // refuses a profile that sets either.
    EXPECT_EQ(first.settings, ModelSettings{});
}

}  // namespace
}  // namespace tessal
