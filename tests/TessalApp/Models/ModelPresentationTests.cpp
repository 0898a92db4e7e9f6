/*
 * Pins the exact texts and groupings that the model views show, in English and Turkish where the
 * language matters. Most tests run a table of inputs through static presentation functions and
 * compare the result with a literal. Some of those functions take no language argument, so an
 * InterfaceLanguage guard has to be alive in the scope that calls them. The grouping test instead
 * builds a ranking presentation from installed and scored models and reads its three lists.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalInferenceSelectionPresentation.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"

namespace tessal::test {
namespace {

// Runs a block with the interface language set, and puts the old standard defaults back.
class InterfaceLanguage {
public:
    // The store lives in memory and holds just the language key, so the texts do not depend on the
    // settings of whoever runs the tests.
    explicit InterfaceLanguage(const std::string& language) {
        defaults_ = UserDefaults::inMemory();
        defaults_->setString("TessalLanguage", language);
        UserDefaults::setStandard(defaults_);
    }
    // The reset passes a null pointer and does not remember an earlier store, so use guards one
    // after another rather than nested.
    ~InterfaceLanguage() { UserDefaults::setStandard(nullptr); }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

TEST(ModelPresentation, Points) {
    struct Row {
        const char* language;
        double score;
        const char* points;
        // Null skips the choice check for that row, leaving only the number format tested.
        const char* choice;
    };
    // One decimal is kept even for whole scores, so 82 gives "82.0". 1234.5 shows both separators
    // at once: "1,234.5" in English, "1.234,5" in Turkish. The Ukrainian row groups with a
    // no-break space, so an ordinary space there fails the comparison. The escape takes exactly
    // four hex digits, which leaves 234 as plain text.
    const Row rows[] = {
        {"en", 82, "82.0", "devstral-small-2:24b · 82.0 pts"},
        {"en", 100, "100.0", "devstral-small-2:24b · 100.0 pts"},
        {"tr", 82, "82,0", "devstral-small-2:24b · 82,0 puan"},
        {"en", 1234.5, "1,234.5", "devstral-small-2:24b · 1,234.5 pts"},
        {"tr", 1234.5, "1.234,5", "devstral-small-2:24b · 1.234,5 puan"},
        {"uk", 1234.5, "1\u00A0234,5", nullptr},
    };
    for (const auto& row : rows) {
        // The same language is set as the interface language and passed as an argument, so the two
        // cannot disagree within a row.
        InterfaceLanguage language(row.language);
        EXPECT_EQ(TessalModelScorePresentation::points(row.score, row.language), row.points);
        if (row.choice)
            EXPECT_EQ(TessalModelScorePresentation::choice({named("devstral-small-2:24b"), row.score}, row.language),
                      row.choice);
    }
}

TEST(ModelPresentation, ScoreLabel) {
    InterfaceLanguage language("en");
    // A missing score has its own text and is not shown as a zero.
    EXPECT_EQ(TessalModelScorePresentation::label(std::nullopt, "en"), "Unrated");
    EXPECT_EQ(TessalModelScorePresentation::label(71, "en"), "Auto score: 71.0");
}

TEST(ModelPresentation, PrecisionLabel) {
    // A recognised prefix followed by its digits yields the bit count, and the name follows in its
    // original letter case: "iq2" becomes "2-bit · iq2". Three rows mark the limits and come back
    // unchanged: Q10, Q4K with a letter straight after the digit, and MXFP4 with its different
    // prefix.
    const std::pair<const char*, const char*> rows[] = {
        {"Q4_K_M", "4-bit · Q4_K_M"},
        {"IQ2_XS", "2-bit · IQ2_XS"},
        {"f16", "16-bit · f16"},
        {"Q8_0", "8-bit · Q8_0"},
        {"Q10", "Q10"},
        {"Q4K", "Q4K"},
        {"MXFP4", "MXFP4"},
        {"iq2", "2-bit · iq2"},
        {"BF16", "16-bit · BF16"},
    };
    for (const char* language : {"en", "tr"}) {
        InterfaceLanguage interface(language);
        for (const auto& [name, label] : rows) {
            std::string expected = label;
            // The Turkish text is derived from the English one: "4-bit · Q4_K_M" becomes "4 bit ·
            // Q4_K_M". Unlabelled names such as Q10 contain no "-bit" and must read the same in
            // both languages; without the npos check, replace would throw for them.
            if (std::string(language) == "tr" && expected.find("-bit") != std::string::npos)
                expected.replace(expected.find("-bit"), 4, " bit");
            EXPECT_EQ(TessalModelPrecisionLabel::text(name), expected) << language << " " << name;
        }
    }
}

TEST(ModelPresentation, GroupingAroundTheRanking) {
    // One model for each group: devstral is in the ranking, my-model belongs to no special group,
    // and qwen3:4b is a helper.
    const std::vector<LocalModel> installed{named("devstral-small-2:24b"), named("my-model"), named("qwen3:4b")};
    const std::vector<TessalScoredModel> ranking{{named("devstral-small-2:24b"), 80}};
    const TessalModelRankingPresentation builtin(installed, ranking, true);
    // The sizes are asserted, not just expected, because front() on an empty vector is undefined.
    ASSERT_EQ(builtin.rankedModels.size(), 1u);
    ASSERT_EQ(builtin.helperModels.size(), 1u);
    EXPECT_EQ(builtin.helperModels.front().name, "qwen3:4b");
    ASSERT_EQ(builtin.otherModels.size(), 1u);
    EXPECT_EQ(builtin.otherModels.front().name, "my-model");
    EXPECT_EQ(builtin.score("devstral-small-2:24b"), 80);
    // Scores are looked up by the name as written; a "library/" prefix is not stripped here.
    EXPECT_FALSE(builtin.score("library/devstral-small-2:24b"));

    const TessalModelRankingPresentation helperRanked(installed, {{named("qwen3:4b"), 10}}, true);
    EXPECT_TRUE(helperRanked.helperModels.empty()) << "a ranked helper is listed once";

    // With the last argument false the ranking is ignored: the three installed models land in the
    // plain list, helper included, and no score is reported.
    const TessalModelRankingPresentation configured(installed, ranking, false);
    EXPECT_TRUE(configured.rankedModels.empty());
    EXPECT_TRUE(configured.helperModels.empty());
    EXPECT_EQ(configured.otherModels.size(), 3u);
    EXPECT_FALSE(configured.score("devstral-small-2:24b"));
}

TEST(ModelPresentation, CatalogueTexts) {
    InterfaceLanguage language("en");
    const auto next = *ModelCatalog::descriptor("qwen3-coder-next:q4_K_M");
    EXPECT_EQ(TessalModelDescription::memoryNote(next),
              "52 GB weights leave little headroom on a 64 GB computer. Excluded from Auto.");
    auto other = next;
    // The tag is in capitals, so the expected summary has to come out whatever the tag's letter
    // case. Both mentions of vision must go: "Coding and vision model and vision." loses " and
    // vision" twice and leaves "Coding model."
    other.identity.tag = "QWEN3-CODER-NEXT:Q4_K_M";
    other.guidance.summary = "Coding and vision model and vision.";
    EXPECT_EQ(TessalModelDescription::summary(other), "Coding model.");
}

TEST(ModelPresentation, FeatureTexts) {
    struct Row {
        const char* language;
        TessalModelFeature feature;
        const char* title;
    };
    const Row rows[] = {{"en", TessalModelFeature::mac, "Computer controls"},
                        {"en", TessalModelFeature::agent, "Coding Agent"},
                        {"tr", TessalModelFeature::agent, "Kodlama Ajanı"}};
    for (const auto& row : rows) {
        InterfaceLanguage language(row.language);
        EXPECT_EQ(TessalModelFeaturePresentation::title(row.feature), row.title);
    }
    InterfaceLanguage language("en");
    // The guard of the loop has already ended, so English is set anew above; no reason gives no
    // text rather than an empty one.
    EXPECT_FALSE(TessalModelFeaturePresentation::reason(std::nullopt));
    EXPECT_EQ(TessalModelFeaturePresentation::reason(TessalModelFeatureReason::builtinConnectionRequired),
              "This feature currently requires the On this computer connection.");
    TessalModelFeatureReport report;
    // No feature is given as unavailable, so that line must be absent. The two unverified features
    // share one line, joined by a comma in the order of the report.
    report.features = {{TessalModelFeature::chat, TessalModelFeatureStatus::available, std::nullopt},
                       {TessalModelFeature::agent, TessalModelFeatureStatus::unverified, std::nullopt},
                       {TessalModelFeature::plan, TessalModelFeatureStatus::unverified, std::nullopt}};
    const auto lines = TessalModelFeaturePresentation::noticeLines(report);
    EXPECT_FALSE(lines.unavailable);
    EXPECT_EQ(lines.unverified, "Not verified: Coding Agent, Project Plan");
    EXPECT_EQ(lines.available, "Available: Chat");
}

TEST(ModelPresentation, ThinkingChoices) {
    using K = TessalModelThinkingChoice::Kind;
    // Unverified support leaves a single choice, so there is nothing to pick between.
    EXPECT_EQ(TessalModelThinkingChoice::available(TessalModelThinkingSupport::unverified()).size(), 1u);
    EXPECT_EQ(TessalModelThinkingChoice::available(TessalModelThinkingSupport::boolean()),
              (std::vector<TessalModelThinkingChoice>{{K::automatic}, {K::enabled}, {K::disabled}}));
    // The levels are handed over as high, low but must be offered as low, high. The expected list
    // also has a way to turn thinking off, yet no plain "enabled", since the levels take its
    // place.
    const auto levels = TessalModelThinkingSupport::withLevels(
        TessalModelThinkingLevels({TessalModelThinkingLevel::high, TessalModelThinkingLevel::low}, false, true));
    EXPECT_EQ(TessalModelThinkingChoice::available(levels),
              (std::vector<TessalModelThinkingChoice>{{K::automatic},
                                                      {K::disabled},
                                                      {K::level, TessalModelThinkingLevel::low},
                                                      {K::level, TessalModelThinkingLevel::high}}));
}

TEST(ModelPresentation, SelectionLabelTexts) {
    struct Row {
        const char* language;
        std::string name;
        bool automatic;
        const char* text;
    };
    // An empty name gives the generic text whether or not the automatic flag is set, as the first
    // and last rows show. A single space is not empty and is shown as it stands. The "Auto · "
    // prefix needs both a name and the flag.
    const Row rows[] = {{"en", "", true, "Auto model"},
                        {"en", " ", false, " "},
                        {"en", "qwen3:4b", false, "qwen3:4b"},
                        {"en", "qwen3:4b", true, "Auto · qwen3:4b"},
                        {"tr", "", false, "Otomatik model"}};
    for (const auto& row : rows) {
        InterfaceLanguage language(row.language);
        EXPECT_EQ(TessalInferenceSelectionPresentation::modelName(row.name, row.automatic), row.text);
    }
    InterfaceLanguage language("en");
    EXPECT_EQ(TessalInferenceSelectionPresentation::speedTitle(TessalResponseSpeed::fast), "Fast");
    EXPECT_EQ(TessalInferenceSelectionPresentation::speedTitle(TessalResponseSpeed::standard), "Standard");
    // The title differs from the enumerator: quick is shown as "Low".
    EXPECT_EQ(TessalEffortPresentation::title(AgentEffort::quick), "Low");
    EXPECT_EQ(TessalEffortPresentation::title(AgentEffort::extraHigh), "Extra High");
}

}  // namespace
}  // namespace tessal::test
