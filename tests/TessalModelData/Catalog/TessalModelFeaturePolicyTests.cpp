/*
 * Builds a feature context from a connection, a model name, advertised capabilities and check
 * results, runs TessalModelFeaturePolicy::assess on it, and compares the status and reason
 * reported for a feature. A context without a connection stands for the built-in one; the shared
 * profiles below cover cloud services and a user-added local engine. The tables pin which input
 * wins when several disagree, so a change in the order of the policy's checks shows up as a
 * different reason. The last test skips the policy and fills a report by hand to check how lookups
 * behave.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Catalog/TessalModelFeaturePolicy.h"

namespace tessal {
namespace {

using Status = TessalModelFeatureStatus;
using Reason = TessalModelFeatureReason;
using Feature = TessalModelFeature;
using Capabilities = std::optional<std::vector<std::string>>;

// Sets just the name, kind and endpoint and leaves the other fields at their defaults. The
// endpoint is taken by value and moved into the profile.
ModelConnectionProfile connection(ModelProviderKind kind, std::string endpoint) {
    ModelConnectionProfile profile;
    profile.name = "Connection";
    profile.kind = kind;
    profile.endpoint = std::move(endpoint);
    return profile;
}

// These profiles are shared read-only by the tests. Passing one to context() copies it, so a test
// cannot alter what a later test sees.
const ModelConnectionProfile anthropic = connection(ModelProviderKind::anthropic, "https://api.anthropic.com/v1");
const ModelConnectionProfile openAI = connection(ModelProviderKind::openAICompatible, "https://api.openai.com/v1");
// A local engine that is still not the built-in connection. The tests expect it to follow the
// local rules for tools and thinking, but to be refused for mac and browser.
const ModelConnectionProfile userEngine = connection(ModelProviderKind::ollama, "http://127.0.0.1:11500");
// Has the same kind as openAI and differs only in its endpoint, so any difference in the thinking
// result between the two comes from the endpoint.
const ModelConnectionProfile deepSeek = connection(ModelProviderKind::openAICompatible, "https://api.deepseek.com/v1");

// The defaults describe a model about which nothing is known. Capabilities left at nullopt mean
// that no list was received, which the policy treats differently from a list that is present but
// empty: for "mycoder:7b" the first leaves thinking unverified and the second makes it
// unavailable.
TessalModelFeatureContext context(std::optional<ModelConnectionProfile> profile, std::string name,
                                  Capabilities capabilities = std::nullopt,
                                  TessalNativeToolVerification verification = TessalNativeToolVerification::unverified,
                                  TessalModelThinkingSupport thinking = TessalModelThinkingSupport::unverified()) {
    TessalModelFeatureContext result;
    result.connection = std::move(profile);
    result.model.name = std::move(name);
    result.model.capabilities = std::move(capabilities);
    result.toolVerification = verification;
    result.thinkingSupport = thinking;
    return result;
}

// Pairs status with reason so that one EXPECT_EQ checks both. A feature refused for the wrong
// reason therefore fails, even when its status is right.
struct Expectation {
    Status status;
    std::optional<Reason> reason;
    bool operator==(const Expectation&) const = default;
};

const Expectation available{Status::available, std::nullopt};

// Leaves out the feature field of the looked-up entry, so the result can be compared with an
// Expectation that serves several features.
Expectation entry(const TessalModelFeatureReport& report, Feature feature) {
    const auto availability = report[feature];
    return {availability.status, availability.reason};
}

// Agent, plan and mcp are expected to share one verdict. The raw feature name is printed on
// failure because the loop would otherwise hide which one differed.
void expectToolFeatures(const TessalModelFeatureReport& report, Expectation expected) {
    for (const auto feature : {Feature::agent, Feature::plan, Feature::mcp}) {
        EXPECT_EQ(entry(report, feature), expected) << toRaw(feature);
    }
}

TEST(TessalModelFeaturePolicyTest, ReportHasOneEntryPerFeatureInOrder) {
    const auto report = TessalModelFeaturePolicy::assess(context(std::nullopt, "qwen3-coder:30b"));
    // This has to be an ASSERT: the loop below indexes report.features by positions taken from
    // allTessalModelFeatures and would run past the end of a shorter report.
    ASSERT_EQ(report.features.size(), allTessalModelFeatures.size());
    for (std::size_t index = 0; index < allTessalModelFeatures.size(); ++index) {
        EXPECT_EQ(report.features[index].feature, allTessalModelFeatures[index]);
        // Available entries never carry a reason; every other entry does.
        EXPECT_EQ(report.features[index].isAvailable(), !report.features[index].reason.has_value());
    }
}

// A name made only of spaces and a newline counts as no model. The result is unverified rather
// than unavailable, which is why the list of unavailable features stays empty at the end.
TEST(TessalModelFeaturePolicyTest, BlankModelOnTheBuiltInConnection) {
    const auto report = TessalModelFeaturePolicy::assess(context(std::nullopt, "  \n "));
    for (const auto feature : {Feature::chat, Feature::agent, Feature::plan, Feature::mcp, Feature::thinking}) {
        EXPECT_EQ(entry(report, feature), (Expectation{Status::unverified, Reason::modelNotSelected}))
            << toRaw(feature);
    }
    // Mac and browser depend on the connection and not on the model, so they are available before
    // a model is chosen.
    EXPECT_EQ(entry(report, Feature::mac), available);
    EXPECT_EQ(entry(report, Feature::browser), available);
    EXPECT_TRUE(report.unavailableFeatures().empty());
}

TEST(TessalModelFeaturePolicyTest, HelperModelIsReservedOnTheLocalPathOnly) {
    // Tools are both advertised and verified here, which leaves the model name as the only ground
    // for refusing them on the local paths.
    const Capabilities all{{"completion", "tools", "thinking"}};
    const auto local = TessalModelFeaturePolicy::assess(
        context(std::nullopt, "qwen3:4b", all, TessalNativeToolVerification::verified));
    expectToolFeatures(local, {Status::unavailable, Reason::helperModelReservedForChat});
    EXPECT_EQ(entry(local, Feature::chat), available);

    // The reservation also covers a user-added engine, not just the built-in connection.
    const auto userLocal =
        TessalModelFeaturePolicy::assess(context(userEngine, "qwen3:4b", all, TessalNativeToolVerification::verified));
    expectToolFeatures(userLocal, {Status::unavailable, Reason::helperModelReservedForChat});

    // The same name on a cloud connection is an ordinary model, so the verified check decides and
    // the tool features open up.
    const auto remote =
        TessalModelFeaturePolicy::assess(context(openAI, "qwen3:4b", all, TessalNativeToolVerification::verified));
    expectToolFeatures(remote, available);
}

TEST(TessalModelFeaturePolicyTest, ToolFeaturesFollowTheCheckThenTheCapabilities) {
    using V = TessalNativeToolVerification;
    // A finished check outranks the capability list: the first row is available although its list
    // holds only "completion", and a failed check gives unverified although "tools" is listed.
    // Without a check, a local list lacking the exact lower-case "tools" means unavailable, while
    // on the Anthropic connection it only means unverified. With a missing or empty list,
    // "qwen3-coder:30b" is still accepted by name on the built-in connection, but the same name
    // without a list on the OpenAI connection stays unverified.
    const struct {
        std::optional<ModelConnectionProfile> profile;
        const char* name;
        Capabilities capabilities;
        V verification;
        Expectation expected;
    } cases[] = {
        {std::nullopt, "mycoder:7b", Capabilities{{"completion"}}, V::verified, available},
        {anthropic, "claude-x", std::nullopt, V::unsupported, {Status::unavailable, Reason::nativeToolsUnsupported}},
        {anthropic,
         "claude-x",
         Capabilities{{"tools"}},
         V::failed,
         {Status::unverified, Reason::nativeToolVerificationFailed}},
        {std::nullopt, "mycoder:7b", Capabilities{{"completion", "tools"}}, V::unverified, available},
        {std::nullopt,
         "mycoder:7b",
         Capabilities{{"Tools"}},
         V::unverified,
         {Status::unavailable, Reason::nativeToolsNotAdvertised}},
        {std::nullopt,
         "mycoder:7b",
         Capabilities{{"completion"}},
         V::unverified,
         {Status::unavailable, Reason::nativeToolsNotAdvertised}},
        {userEngine,
         "mycoder:7b",
         Capabilities{{"completion"}},
         V::unverified,
         {Status::unavailable, Reason::nativeToolsNotAdvertised}},
        {anthropic,
         "mycoder:7b",
         Capabilities{{"completion"}},
         V::unverified,
         {Status::unverified, Reason::nativeToolsUnverified}},
        {std::nullopt, "qwen3-coder:30b", std::nullopt, V::unverified, available},
        {std::nullopt, "qwen3-coder:30b", Capabilities{std::vector<std::string>{}}, V::unverified, available},
        {std::nullopt, "mycoder:7b", std::nullopt, V::unverified, {Status::unverified, Reason::nativeToolsUnverified}},
        {openAI, "qwen3-coder:30b", std::nullopt, V::unverified, {Status::unverified, Reason::nativeToolsUnverified}},
    };
    for (const auto& testCase : cases) {
        const auto report = TessalModelFeaturePolicy::assess(
            context(testCase.profile, testCase.name, testCase.capabilities, testCase.verification));
        expectToolFeatures(report, testCase.expected);
    }
}

TEST(TessalModelFeaturePolicyTest, ThinkingOnLocalPaths) {
    using T = TessalModelThinkingSupport;
    // Known support outranks the capability list: boolean() is available with no list, and
    // unsupported() is refused although "thinking" is listed. While support is unverified, listing
    // "thinking" does no more than keep the result unverified, whereas a list without that exact
    // word makes it unavailable. The two withLevels rows differ only in the first flag, which
    // turns thinkingLevelsUnsupported into available.
    const struct {
        std::optional<ModelConnectionProfile> profile;
        const char* name;
        Capabilities capabilities;
        T support;
        Expectation expected;
    } cases[] = {
        {std::nullopt,
         "qwen3-coder:30b",
         std::nullopt,
         T::unverified(),
         {Status::unavailable, Reason::thinkingNotAdvertised}},
        {std::nullopt, "qwen3.8:27b", std::nullopt, T::unverified(), {Status::unverified, Reason::thinkingUnverified}},
        {std::nullopt, "mycoder:7b", std::nullopt, T::unverified(), {Status::unverified, Reason::thinkingUnverified}},
        {std::nullopt,
         "mycoder:7b",
         Capabilities{std::vector<std::string>{}},
         T::unverified(),
         {Status::unavailable, Reason::thinkingNotAdvertised}},
        {std::nullopt,
         "mycoder:7b",
         Capabilities{{"completion", "thinking"}},
         T::unverified(),
         {Status::unverified, Reason::thinkingUnverified}},
        {userEngine,
         "mycoder:7b",
         Capabilities{{"Thinking"}},
         T::unverified(),
         {Status::unavailable, Reason::thinkingNotAdvertised}},
        {std::nullopt, "mycoder:7b", std::nullopt, T::boolean(), available},
        {std::nullopt,
         "mycoder:7b",
         std::nullopt,
         T::withLevels(TessalModelThinkingLevels({}, false, false)),
         {Status::unavailable, Reason::thinkingLevelsUnsupported}},
        {std::nullopt, "mycoder:7b", std::nullopt, T::withLevels(TessalModelThinkingLevels({}, true, false)),
         available},
        {std::nullopt,
         "mycoder:7b",
         std::nullopt,
         T::providerDefaultOnly(),
         {Status::unavailable, Reason::thinkingLevelsUnsupported}},
        {std::nullopt,
         "qwen3.8:27b",
         Capabilities{{"thinking"}},
         T::unsupported(),
         {Status::unavailable, Reason::thinkingNotAdvertised}},
    };
    for (const auto& testCase : cases) {
        const auto report =
            TessalModelFeaturePolicy::assess(context(testCase.profile, testCase.name, testCase.capabilities,
                                                     TessalNativeToolVerification::unverified, testCase.support));
        EXPECT_EQ(entry(report, Feature::thinking), testCase.expected) << testCase.name;
    }
}

TEST(TessalModelFeaturePolicyTest, CloudConnectionsCannotDriveThinkingOrTheDesktop) {
    // DeepSeek is left out because its thinking result follows a route of its own, tested further
    // down.
    for (const auto& profile : {anthropic, openAI}) {
        // The empty name shows that the connection is judged before the model: thinking reports
        // the connection's limit here, not modelNotSelected.
        for (const char* name : {"", "some-model"}) {
            // Boolean support would make thinking available on the built-in connection, so the
            // refusal below must come from the connection.
            const auto report = TessalModelFeaturePolicy::assess(context(profile, name, std::nullopt,
                                                                         TessalNativeToolVerification::unverified,
                                                                         TessalModelThinkingSupport::boolean()));
            EXPECT_EQ(entry(report, Feature::thinking),
                      (Expectation{Status::unavailable, Reason::thinkingControlsUnsupportedByConnection}));
            EXPECT_EQ(entry(report, Feature::mac),
                      (Expectation{Status::unavailable, Reason::builtinConnectionRequired}));
            EXPECT_EQ(entry(report, Feature::browser),
                      (Expectation{Status::unavailable, Reason::builtinConnectionRequired}));
        }
    }
    const auto engine = TessalModelFeaturePolicy::assess(context(userEngine, "mycoder:7b"));
    EXPECT_EQ(entry(engine, Feature::mac), (Expectation{Status::unavailable, Reason::builtinConnectionRequired}));
    EXPECT_EQ(entry(engine, Feature::thinking), (Expectation{Status::unverified, Reason::thinkingUnverified}));
    // The exact size also proves that chat, the tool features and thinking are not unavailable for
    // this engine; being unverified does not put a feature in this list. Mac comes before browser.
    const auto unavailable = engine.unavailableFeatures();
    ASSERT_EQ(unavailable.size(), 2u);
    EXPECT_EQ(unavailable[0].feature, Feature::mac);
    EXPECT_EQ(unavailable[1].feature, Feature::browser);
}

TEST(TessalModelFeaturePolicyTest, DeepSeekThinkingFollowsTheRoute) {
    // The rest of the test relies on this profile being recognised as the route, so it stops here
    // if the match fails.
    ASSERT_TRUE(TessalDeepSeekRoute::matches(deepSeek));
    const auto none = TessalModelFeaturePolicy::assess(context(deepSeek, " "));
    EXPECT_EQ(entry(none, Feature::thinking), (Expectation{Status::unverified, Reason::modelNotSelected}));

    // The context's own thinking support is not read on this route.
    const auto unknown = TessalModelFeaturePolicy::assess(context(deepSeek, "not-a-deepseek-model", std::nullopt,
                                                                  TessalNativeToolVerification::unverified,
                                                                  TessalModelThinkingSupport::boolean()));
    EXPECT_EQ(entry(unknown, Feature::thinking), (Expectation{Status::unverified, Reason::thinkingUnverified}));

    // The expected value is derived from the route's own table, so a model added there is covered
    // without editing this test. The context claims unsupported(), which would give
    // thinkingNotAdvertised on a local path; getting another result proves that the claim is
    // ignored.
    for (const auto model : TessalDeepSeekRoute::models) {
        const bool switchable =
            TessalDeepSeekRoute::thinkingSupport(model).kind() == TessalModelThinkingSupport::Kind::boolean;
        const auto report = TessalModelFeaturePolicy::assess(context(deepSeek, std::string(model), std::nullopt,
                                                                     TessalNativeToolVerification::unverified,
                                                                     TessalModelThinkingSupport::unsupported()));
        const Expectation expected =
            switchable ? available : Expectation{Status::unverified, Reason::thinkingUnverified};
        EXPECT_EQ(entry(report, Feature::thinking), expected) << model;
    }
}

TEST(TessalModelFeatureReportTest, MissingEntryReadsAsNotSelected) {
    TessalModelFeatureReport report;
    // Holds a single entry, so the lookup of thinking below has nothing to find. It must return a
    // fallback that carries the requested feature, not the chat entry.
    report.features.push_back({Feature::chat, Status::available, std::nullopt});
    const auto thinking = report[Feature::thinking];
    EXPECT_EQ(thinking.feature, Feature::thinking);
    EXPECT_EQ(thinking.status, Status::unverified);
    EXPECT_EQ(thinking.reason, Reason::modelNotSelected);
    // Enabled is wider than available: an unverified feature can still be used, and only
    // unavailable is tested as disabled.
    EXPECT_TRUE(thinking.isEnabled());
    EXPECT_FALSE(isEnabled(Status::unavailable));
    EXPECT_EQ(tessalModelFeatureFromRaw("browser"), Feature::browser);
    // Raw names are matched with case, and an unknown one gives nullopt instead of a default
    // feature.
    EXPECT_EQ(tessalModelFeatureFromRaw("Browser"), std::nullopt);
}

}  // namespace
}  // namespace tessal
