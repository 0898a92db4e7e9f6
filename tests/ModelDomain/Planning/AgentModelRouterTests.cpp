/*
 * Checks how AgentModelRouter scores, filters, orders and picks installed local models for an
 * effort level. The tests build LocalModel values in memory with model() and compare scores, name
 * lists or errors, so no real model is needed. A model has to be eligible before it is ordered or
 * picked, and the coding functions also leave out models kept for chat. selectCodingModel takes
 * the best ranked model when its flag is true and looks up the given name when it is false. Its
 * failures come as two error types, which thrownBy lets a test compare by value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Capabilities = std::optional<std::vector<std::string>>;
const Capabilities chatAndTools = Capabilities{{"completion", "tools"}};

// Leaving out the last argument gives a model that can chat and call tools. Passing std::nullopt
// means the capabilities are unknown, which is not the same as a list that lacks an entry. Sizes
// are in bytes.
LocalModel model(std::string name, std::int64_t size, Capabilities capabilities = chatAndTools) {
    LocalModel result;
    result.name = std::move(name);
    result.size = size;
    result.capabilities = std::move(capabilities);
    return result;
}

// Keeps the order of the input, so comparing the result checks the ranking and not just which
// models are present.
std::vector<std::string> names(const std::vector<LocalModel>& models) {
    std::vector<std::string> result;
    for (const auto& entry : models) {
        result.push_back(entry.name);
    }
    return result;
}

// Error has to be named by the caller, while Body is deduced. The error is returned as a copy, so
// it outlives the handler; an exception of another type passes through and fails the test.
template <typename Error, typename Body>
Error thrownBy(Body body) {
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    // ADD_FAILURE records the failure but does not leave the function, and there is no Error to
    // return, so the throw below ends the test.
    ADD_FAILURE() << "expected an error";
    throw std::logic_error("no error");
}

TEST(AgentModelRouterTest, WorkedScoresMatchWithinAFewUlps) {
    // The size enters as a logarithm of one plus the gigabytes. Balanced loses the distance from
    // 12 GB: 206 - ln(20/13) = 205.5692. Deep gains with size: 206 + ln(20) = 208.9957. A plain 12
    // GB model has distance zero, and it needs an absolute tolerance because a few ulps around 0.0
    // are next to nothing.
    const auto coder = model("qwen3-coder:30b", 19'000'000'000);
    EXPECT_DOUBLE_EQ(AgentModelRouter::score(coder, std::nullopt, AgentEffort::balanced), 205.56921708390755);
    EXPECT_DOUBLE_EQ(AgentModelRouter::score(coder, std::nullopt, AgentEffort::deep), 208.99573227355399);
    // Ordinary efforts peak at 12 GB.
    EXPECT_NEAR(
        AgentModelRouter::score(model("plain:1b", 12'000'000'000, std::nullopt), std::nullopt, AgentEffort::quick), 0.0,
        1e-12);
}

TEST(AgentModelRouterTest, RankingOfTheWorkedExample) {
    const std::vector<LocalModel> installed{
        model("qwen3-coder:30b", 19'000'000'000),
        model("devstral-small-2:24b", 15'000'000'000),
        model("mycoder:7b", 4'700'000'000),
        model("qwen3:4b", 2'500'000'000, Capabilities{{"completion", "tools", "thinking"}}),
    };
    // The four installed models give three rows, since qwen3:4b is kept for chat. With balanced
    // effort the scores are 306 - ln(16/13) = 305.7924, then 206 - ln(20/13) + 0.5 = 206.0692 with
    // the bonus for the selected name, then 6 - ln(13/5.7) = 5.1755.
    const auto ranked = AgentModelRouter::rankedCodingModels(installed, "qwen3-coder:30b", AgentEffort::balanced);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].model.name, "devstral-small-2:24b");
    EXPECT_DOUBLE_EQ(ranked[0].score, 305.79236063522177);
    EXPECT_EQ(ranked[1].model.name, "qwen3-coder:30b");
    EXPECT_DOUBLE_EQ(ranked[1].score, 206.06921708390755);
    EXPECT_EQ(ranked[2].model.name, "mycoder:7b");
    EXPECT_DOUBLE_EQ(ranked[2].score, 5.175516817378968);
    EXPECT_EQ(ranked[2].id(), "mycoder:7b");

    // Quick and automatic rank by score as balanced does.
    EXPECT_EQ(AgentModelRouter::rankedCodingModels(installed, "qwen3-coder:30b", AgentEffort::quick), ranked);
    EXPECT_EQ(AgentModelRouter::rankedCodingModels(installed, "qwen3-coder:30b", AgentEffort::automatic), ranked);

    // With the flag true the selected name is a preference and not an order: its bonus of 0.5
    // cannot close a gap of about 100 points, so the top row wins.
    EXPECT_EQ(AgentModelRouter::selectCodingModel(installed, "qwen3-coder:30b", true, AgentEffort::balanced).name,
              "devstral-small-2:24b");
}

TEST(AgentModelRouterTest, EmptyListGivesNothing) {
    // No models is an ordinary result for selectModel and rankedCodingModels, which return an
    // empty optional and an empty list. selectCodingModel has to return a model, so it throws.
    EXPECT_FALSE(AgentModelRouter::selectModel({}, std::nullopt, AgentEffort::balanced));
    EXPECT_TRUE(AgentModelRouter::rankedCodingModels({}, "qwen3-coder:30b", AgentEffort::deep).empty());
    const auto error = thrownBy<DevelopmentAgentError>(
        [] { AgentModelRouter::selectCodingModel({}, "qwen3-coder:30b", true, AgentEffort::balanced); });
    EXPECT_EQ(error, DevelopmentAgentError::noCodingModel());
}

TEST(AgentModelRouterTest, IneligibleModelsAreNeverSelectedOrRanked) {
    // All but the vision-only row keep the default chat and tools capabilities, so their name,
    // size or catalogue entry must be what rules them out. A size of 0 is not the reason for the
    // cloud rows, because a local model of unknown size is still ordered.
    const std::vector<LocalModel> cases{
        model("huge-coder:70b", 40'000'000'000),
        model("nomic-embed-text:latest", 300'000'000),
        model("bge-m3:567m", 1'200'000'000),
        model("qwen3-coder:480b-cloud", 0),
        model("gpt-oss:120b-cloud", 0),
        model("vision-only:1b", 1'000'000'000, Capabilities{{"vision", "embedding"}}),
        model("not valid", 1'000'000'000),
        model("qwen3-coder-next:q4_K_M", 30'000'000'000),
    };
    for (const auto& candidate : cases) {
        for (const auto effort : allAgentEfforts) {
            // The candidate is also passed as the preferred name, to show that a preference does
            // not bring an ineligible model back.
            EXPECT_FALSE(AgentModelRouter::selectModel({candidate}, candidate.name, effort)) << candidate.name;
            EXPECT_TRUE(AgentModelRouter::rankedCodingModels({candidate}, "qwen3:4b", effort).empty())
                << candidate.name;
        }
    }
    // Just under the size limit, with capabilities in another letter case, is eligible.
    EXPECT_TRUE(AgentModelRouter::selectModel({model("big:1", 39'999'999'999, Capabilities{{"Chat"}})}, std::nullopt,
                                              AgentEffort::deep));
}

TEST(AgentModelRouterTest, NonAutomaticCatalogueRowIsReturnedOnlyWhenChosenByHand) {
    // The size is below the limit and the capabilities are unknown, so the refusal in automatic
    // mode comes from the catalogue row alone. By hand the same model is accepted, and the result
    // carries the installed name without the "library/" prefix.
    const std::vector<LocalModel> installed{model("qwen3-coder-next:q4_K_M", 30'000'000'000, std::nullopt)};
    EXPECT_THROW(AgentModelRouter::selectCodingModel(installed, "qwen3-coder-next:q4_K_M", true, AgentEffort::deep),
                 DevelopmentAgentError);
    EXPECT_EQ(
        AgentModelRouter::selectCodingModel(installed, "library/qwen3-coder-next:q4_K_M", false, AgentEffort::deep)
            .name,
        "qwen3-coder-next:q4_K_M");
}

TEST(AgentModelRouterTest, HelperModelServesChatButNotDevelopment) {
    const std::vector<LocalModel> installed{model("qwen3:4b", 2'500'000'000)};
    const auto chosen = AgentModelRouter::selectModel(installed, std::nullopt, AgentEffort::balanced);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, "qwen3:4b");
    // Reservation for chat holds in both modes but is reported differently. Automatic choice finds
    // no candidate left, while a choice by hand names the model and the reason, so the user can
    // see why it was refused.
    EXPECT_THROW(AgentModelRouter::selectCodingModel(installed, "qwen3:4b", true, AgentEffort::balanced),
                 DevelopmentAgentError);
    const auto error = thrownBy<DevelopmentAgentError>(
        [&] { AgentModelRouter::selectCodingModel(installed, "qwen3:4b", false, AgentEffort::balanced); });
    EXPECT_EQ(error, DevelopmentAgentError::unsupportedModel("qwen3:4b: " +
                                                             TessalModelDomainText::catalogModelReservedForChat()));
}

// orderedModels with quick effort sorts by size, smallest first, unlike rankedCodingModels, which
// uses the score even for quick. A size of 0 means unknown and goes last, or it would pass for the
// smallest model.
TEST(AgentModelRouterTest, QuickOrdersBySizeWithUnknownSizesLast) {
    const std::vector<LocalModel> installed{
        model("zero:1", 0),
        model("large:1", 20'000'000'000),
        model("b-small:1", 2'000'000'000),
        model("a-small:1", 2'000'000'000),
        model("tiny:1", 1'000'000'000),
    };
    EXPECT_EQ(names(AgentModelRouter::orderedModels(installed, std::nullopt, AgentEffort::quick)),
              (std::vector<std::string>{"tiny:1", "a-small:1", "b-small:1", "large:1", "zero:1"}));
    // The preferred name only settles the tie between the two 2 GB models; tiny:1 stays in front
    // because size is compared first.
    EXPECT_EQ(names(AgentModelRouter::orderedModels(installed, std::string("b-small:1"), AgentEffort::quick)),
              (std::vector<std::string>{"tiny:1", "b-small:1", "a-small:1", "large:1", "zero:1"}));
    EXPECT_EQ(AgentModelRouter::selectModel(installed, std::nullopt, AgentEffort::quick)->name, "tiny:1");
}

TEST(AgentModelRouterTest, SizeTermDependsOnEffort) {
    // Deep effort rewards size, so 30 GB wins. Balanced effort measures the distance from 12 GB:
    // ln(13/11) = 0.17 for the 10 GB model against ln(31/13) = 0.87 for the 30 GB one, so the
    // smaller model wins.
    const std::vector<LocalModel> installed{model("plain-a:1", 30'000'000'000), model("plain-b:1", 10'000'000'000)};
    EXPECT_EQ(AgentModelRouter::selectModel(installed, std::nullopt, AgentEffort::deep)->name, "plain-a:1");
    EXPECT_EQ(AgentModelRouter::selectModel(installed, std::nullopt, AgentEffort::balanced)->name, "plain-b:1");
    // Catalogue coding rows outrank everything else by their priority.
    const std::vector<LocalModel> withCatalogue{model("plain-a:1", 12'000'000'000),
                                                model("qwen3-coder:30b", 19'000'000'000, std::nullopt),
                                                model("qwen3.8:27b", 18'000'000'000, std::nullopt)};
    EXPECT_EQ(names(AgentModelRouter::orderedModels(withCatalogue, std::nullopt, AgentEffort::ultra)),
              (std::vector<std::string>{"qwen3.8:27b", "qwen3-coder:30b", "plain-a:1"}));
}

TEST(AgentModelRouterTest, PreferredBonusNeedsAnExactName) {
    const auto coder = model("qwen3-coder:30b", 19'000'000'000);
    const double plain = AgentModelRouter::score(coder, std::nullopt, AgentEffort::balanced);
    // A name without its tag is not the same name here, so the score does not change at all. The
    // full name adds exactly 0.5.
    EXPECT_EQ(AgentModelRouter::score(coder, std::string("qwen3-coder"), AgentEffort::balanced), plain);
    EXPECT_EQ(AgentModelRouter::score(coder, std::string("qwen3-coder:30b"), AgentEffort::balanced), plain + 0.5);
    // Equal scores: the preferred model first, else by name.
    const std::vector<LocalModel> twins{model("twin-b:1", 5'000'000'000), model("twin-a:1", 5'000'000'000)};
    EXPECT_EQ(names(AgentModelRouter::orderedModels(twins, std::nullopt, AgentEffort::deep)),
              (std::vector<std::string>{"twin-a:1", "twin-b:1"}));
}

TEST(AgentModelRouterTest, SelectedNameMustBeAValidLocalName) {
    // A usable model is installed and the flag is true, yet the call fails: the selected name is
    // checked even when the choice is automatic.
    const std::vector<LocalModel> installed{model("qwen3-coder:30b", 19'000'000'000)};
    EXPECT_EQ(thrownBy<LocalAIError>(
                  [&] { AgentModelRouter::selectCodingModel(installed, "", true, AgentEffort::balanced); }),
              LocalAIError::invalidModelName());
    EXPECT_EQ(thrownBy<LocalAIError>([&] {
                  AgentModelRouter::selectCodingModel(installed, "qwen3-coder:480b-cloud", true, AgentEffort::balanced);
              }),
              LocalAIError::cloudModelNotAllowed());
}

TEST(AgentModelRouterTest, ManualChoiceFindsTheInstalledName) {
    // A choice by hand drops a "library/" prefix and reads a missing tag as "latest". That is why
    // "mymodel" finds mymodel:latest, while "qwen3-coder" does not find the installed 30b tag and
    // is reported under the name as it was given.
    const std::vector<LocalModel> installed{model("qwen3-coder:30b", 19'000'000'000),
                                            model("mymodel:latest", 4'000'000'000)};
    EXPECT_EQ(AgentModelRouter::selectCodingModel(installed, "library/qwen3-coder:30b", false, AgentEffort::quick).name,
              "qwen3-coder:30b");
    EXPECT_EQ(AgentModelRouter::selectCodingModel(installed, "mymodel", false, AgentEffort::quick).name,
              "mymodel:latest");
    EXPECT_EQ(thrownBy<LocalAIError>(
                  [&] { AgentModelRouter::selectCodingModel(installed, "qwen3-coder", false, AgentEffort::quick); }),
              LocalAIError::modelNotInstalled("qwen3-coder"));
    // The capabilities are known here and lack "tools", so the model is found but refused for
    // development.
    const std::vector<LocalModel> noTools{model("chatty:1", 4'000'000'000, Capabilities{{"completion"}})};
    EXPECT_EQ(
        thrownBy<DevelopmentAgentError>(
            [&] { AgentModelRouter::selectCodingModel(noTools, "chatty:1", false, AgentEffort::quick); }),
        DevelopmentAgentError::unsupportedModel("chatty:1: " + TessalModelDomainText::catalogNativeToolsUnavailable()));
}

}  // namespace
}  // namespace tessal
