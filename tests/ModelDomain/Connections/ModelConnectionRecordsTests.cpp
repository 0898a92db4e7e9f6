/*
 * Checks the value types behind model connections: which settings and model names are accepted,
 * how records are written to and read from JSON, and when two values count as equal. Validation
 * cases sit in tables that pair an input with the exact error expected, with an empty message or
 * absent error standing for success. The JSON tests compare the written text first and then decode
 * it again, so key order, omitted fields and number formats are fixed along with the round trip.
 * Strictness differs by key: optional ones may be missing or null, while required ones raise a
 * `DecodingError`.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Connections/ModelConnectionState.h"
#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "ModelDomain/Connections/TessalConnectionBalanceSnapshot.h"
#include "ModelDomain/Connections/TessalConnectionBalanceSupport.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "ModelDomain/Providers/ModelPullProgress.h"
#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

Json parse(const std::string& text) { return json::parse(text); }

// Returns the error message, or an empty string if the work did not throw, so a table can hold ""
// for valid input. An exception of another type is not caught here and fails the calling test.
std::string settingsFailure(const std::function<void()>& work) {
    try {
        work();
        return "";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidSettings);
        return error.message();
    }
}

// The raw value is what gets stored and must match exactly, including case, whereas the display
// name is only for showing: `openAICompatible` against "OpenAI-compatible".
TEST(ModelProviderKindTest, RawValuesAndNames) {
    EXPECT_EQ(toRaw(ModelProviderKind::openAICompatible), "openAICompatible");
    EXPECT_EQ(displayName(ModelProviderKind::openAICompatible), "OpenAI-compatible");
    EXPECT_EQ(modelProviderKindFromRaw("anthropic"), ModelProviderKind::anthropic);
    EXPECT_EQ(modelProviderKindFromRaw("Anthropic"), std::nullopt);
    EXPECT_THROW(json::decode<ModelProviderKind>(Json("openai")), DecodingError);
}

TEST(ModelSettingsTest, RangesWithTheirMessages) {
    // Each case starts from fresh settings with all fields absent, so only the fields set in its
    // lambda can cause the failure.
    auto with = [](std::function<void(ModelSettings&)> change) {
        ModelSettings settings;
        change(settings);
        return settings;
    };
    struct Case {
        const char* name;
        ModelSettings settings;
        std::string failure;
    };
    // Comparisons such as `x < 0` and `x > 2` are both false for NaN, so a range check written
    // only that way would let it through. The table expects it to be refused like any value out of
    // range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bounds belong to the range: temperature 2 and top P 0 pass, while 2.000001 and -0.1
    // fail. Context and output are tried one step outside their limits, for example 2,047 and
    // 131,073.
    const Case cases[] = {
        {"all absent", ModelSettings{}, ""},
        {"thinking and level", with([](auto& s) {
             // Either field is fine alone, as the last case shows for the toggle; setting both is
             // the error, even though each value is valid.
             s.thinking = true;
             s.thinkingLevel = TessalModelThinkingLevel::low;
         }),
         "Choose either a thinking toggle or a thinking level."},
        {"context 2,047", with([](auto& s) { s.contextTokens = 2047; }),
         "Context must be between 2,048 and 131,072 tokens."},
        {"context 131,073", with([](auto& s) { s.contextTokens = 131073; }),
         "Context must be between 2,048 and 131,072 tokens."},
        {"output 0", with([](auto& s) { s.maxOutputTokens = 0; }),
         "Maximum output must be between 1 and 32,768 tokens."},
        {"output 32,769", with([](auto& s) { s.maxOutputTokens = 32769; }),
         "Maximum output must be between 1 and 32,768 tokens."},
        {"temperature 2", with([](auto& s) { s.temperature = 2; }), ""},
        {"temperature 2.000001", with([](auto& s) { s.temperature = 2.000001; }),
         "Temperature must be between 0 and 2."},
        {"temperature NaN", with([nan](auto& s) { s.temperature = nan; }), "Temperature must be between 0 and 2."},
        {"temperature negative", with([](auto& s) { s.temperature = -0.1; }), "Temperature must be between 0 and 2."},
        {"top P 0", with([](auto& s) { s.topP = 0; }), ""},
        {"top P infinite", with([](auto& s) { s.topP = INFINITY; }), "Top P must be between 0 and 1."},
        {"output equals context", with([](auto& s) {
             // Both numbers lie within their own ranges, so only the comparison between them can
             // fail here. Equal is already too much, since the output has to be smaller than the
             // context.
             s.contextTokens = 2048;
             s.maxOutputTokens = 2048;
         }),
         "Maximum output must be smaller than the context window."},
        {"output below context", with([](auto& s) {
             // One token less than the context is enough to pass.
             s.contextTokens = 2048;
             s.maxOutputTokens = 2047;
         }),
         ""},
        {"thinking alone", with([](auto& s) { s.thinking = true; }), ""},
    };
    for (const Case& testCase : cases) {
        // The inner check runs to its end only if `validated()` does not throw, and then requires
        // the settings back unchanged: validation must not round or clamp anything.
        EXPECT_EQ(settingsFailure([&] { EXPECT_EQ(testCase.settings.validated(), testCase.settings); }),
                  testCase.failure)
            << testCase.name;
    }
    ModelSettings large;
    large.contextTokens = 1048576;
    large.maxOutputTokens = 393216;
    // The arguments replace the usual upper limits for context and output. Both values sit exactly
    // on the new limits and would fail the defaults of 131,072 and 32,768.
    EXPECT_EQ(settingsFailure([&] { large.validated(1048576, 393216); }), "");
}

// Absent fields are left out when writing, not written as null.
TEST(ModelSettingsTest, JsonLeavesAbsentFieldsOutAndReadsStrictly) {
    ModelSettings settings;
    settings.contextTokens = 8192;
    settings.temperature = 0.25;
    settings.thinkingLevel = TessalModelThinkingLevel::medium;
    settings.responseSpeed = TessalResponseSpeed::fast;
    Json encoded;
    to_json(encoded, settings);
    EXPECT_EQ(json::writeCompact(encoded),
              R"({"contextTokens":8192,"temperature":0.25,"thinkingLevel":"medium","responseSpeed":"fast"})");
    EXPECT_EQ(json::decode<ModelSettings>(encoded), settings);

    EXPECT_EQ(json::decode<ModelSettings>(parse("{}")), ModelSettings{});
    // Null counts as absent and an unknown key is skipped, so neither stops the settings from
    // loading.
    EXPECT_EQ(json::decode<ModelSettings>(parse(R"({"topP":null,"other":"x"})")), ModelSettings{});
    // Nothing is converted to fit: 1 is not a boolean, "8192" is not a number, 1.5 is not cut to a
    // whole token count, and level names must match in case.
    for (const char* bad : {R"({"responseSpeed":"Fast"})", R"({"thinkingLevel":"Low"})", R"({"thinking":1})",
                            R"({"contextTokens":"8192"})", R"({"contextTokens":1.5})", R"([])"}) {
        EXPECT_THROW(json::decode<ModelSettings>(parse(bad)), DecodingError) << bad;
    }
}

TEST(ModelConnectionProfileTest, JsonRoundTripAndRequiredKeys) {
    ModelConnectionProfile profile;
    profile.id = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    profile.name = "Local";
    profile.kind = ModelProviderKind::ollama;
    profile.endpoint = "http://127.0.0.1:11434";
    profile.selectedModel = "";
    Json encoded;
    to_json(encoded, profile);
    // The id is parsed from lower case but written in upper case, and slashes are escaped as `\/`.
    // Stored text depends on both. An empty model name and empty settings are still written,
    // because their keys are required when reading.
    EXPECT_EQ(json::writeCompact(encoded),
              R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Local","kind":"ollama",)"
              R"("endpoint":"http:\/\/127.0.0.1:11434","selectedModel":"","settings":{}})");
    EXPECT_EQ(json::decode<ModelConnectionProfile>(encoded), profile);

    for (const char* key : {"id", "name", "kind", "endpoint", "selectedModel", "settings"}) {
        // Works on a copy, so that each pass lacks exactly one key.
        Json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(json::decode<ModelConnectionProfile>(missing), DecodingError) << key;
    }
    Json badId = encoded;
    badId["id"] = "not-a-uuid";
    EXPECT_THROW(json::decode<ModelConnectionProfile>(badId), DecodingError);
}

// Only the active connection may be missing; a state without `builtinSettings` is refused even if
// its profile list is there.
TEST(ModelConnectionStateTest, ActiveConnectionIsWrittenOnlyWhenPresent) {
    ModelConnectionState state;
    Json encoded;
    to_json(encoded, state);
    EXPECT_EQ(json::writeCompact(encoded), R"({"profiles":[],"builtinSettings":{}})");
    state.activeConnectionID = Uuid::random();
    to_json(encoded, state);
    EXPECT_EQ(json::decode<ModelConnectionState>(encoded), state);
    EXPECT_THROW(json::decode<ModelConnectionState>(parse(R"({"profiles":[]})")), DecodingError);
}

// Levels are sorted and repeats removed when the object is built: medium, medium, low becomes low,
// medium. Equality therefore does not depend on the order in which the levels were given.
TEST(TessalModelThinkingLevelsTest, NormalisesLevels) {
    using Level = TessalModelThinkingLevel;
    TessalModelThinkingLevels levels({Level::medium, Level::medium, Level::low}, false, false);
    EXPECT_EQ(levels.levels(), (std::vector<Level>{Level::low, Level::medium}));
    EXPECT_EQ(TessalModelThinkingLevels({Level::high, Level::low, Level::high}, true, false),
              TessalModelThinkingLevels({Level::low, Level::high}, true, false));
    EXPECT_FALSE(TessalModelThinkingLevels({}, false, false).hasControls());
    // No levels are listed here, so the last flag is enough by itself to report controls.
    EXPECT_TRUE(TessalModelThinkingLevels({}, false, true).hasControls());
    EXPECT_NE(TessalModelThinkingSupport::boolean(), TessalModelThinkingSupport::unverified());
    // Two supports of the same kind still differ if their levels do.
    EXPECT_NE(TessalModelThinkingSupport::withLevels(levels), TessalModelThinkingSupport::withLevels({}));
    EXPECT_THROW(json::decode<TessalModelThinkingLevel>(Json("Low")), DecodingError);
    EXPECT_EQ(json::decode<TessalModelThinkingLevel>(Json("high")), Level::high);
}

TEST(LocalModelTest, JsonWithOptionalFields) {
    // The size is larger than a signed 32-bit integer can hold (2,147,483,647), so the field needs
    // a wider type. The `digest` key is ignored and does not come back when writing.
    LocalModel model = json::decode<LocalModel>(parse(R"({"name":"qwen3:4b","size":2500000000,"digest":"x"})"));
    EXPECT_EQ(model.name, "qwen3:4b");
    EXPECT_FALSE(model.parameterSize || model.quantization || model.capabilities);
    Json encoded;
    to_json(encoded, model);
    EXPECT_EQ(json::writeCompact(encoded), R"({"name":"qwen3:4b","size":2500000000})");

    // An empty capability list is not the same as an absent one: it is written as `[]` and
    // survives the round trip, while an absent list leaves no key.
    model.capabilities = std::vector<std::string>{};
    to_json(encoded, model);
    EXPECT_EQ(json::writeCompact(encoded), R"({"name":"qwen3:4b","size":2500000000,"capabilities":[]})");
    EXPECT_EQ(json::decode<LocalModel>(encoded), model);
    EXPECT_THROW(json::decode<LocalModel>(parse(R"({"name":"x"})")), DecodingError);
    // The element type is checked too, so a single number in the list rejects the whole model.
    EXPECT_THROW(json::decode<LocalModel>(parse(R"({"name":"x","size":1,"capabilities":[1]})")), DecodingError);
}

TEST(TessalLocalModelTagTest, NamesTheLocalEngineAccepts) {
    struct Case {
        std::string name;
        bool valid;
        std::optional<LocalAIError::Kind> error;
    };
    using Kind = LocalAIError::Kind;
    // Names may have 200 characters but not 201, and one slash but not two. The cloud check
    // ignores case and takes priority over the check of the form: "-bad:cloud" starts with a
    // hyphen, as "-model" does, yet it is reported as a cloud model.
    const Case cases[] = {
        {"qwen3-coder:30b", true, {}},
        {"qwen3:4b", true, {}},
        {"llama3", true, {}},
        {"user/model:Q4_K_M", true, {}},
        {std::string(200, 'a'), true, {}},
        {std::string(201, 'a'), false, Kind::invalidModelName},
        {"", false, Kind::invalidModelName},
        {"gpt-oss:120b-cloud", false, Kind::cloudModelNotAllowed},
        {"model:CLOUD", false, Kind::cloudModelNotAllowed},
        {"-bad:cloud", false, Kind::cloudModelNotAllowed},
        {"a/b/c", false, Kind::invalidModelName},
        {"registry.example.com/model", false, Kind::invalidModelName},
        {"-model", false, Kind::invalidModelName},
        {"model:", false, Kind::invalidModelName},
        {"model:a:b", false, Kind::invalidModelName},
        {"my model", false, Kind::invalidModelName},
        {"mod\xC3\xA8le", false, Kind::invalidModelName},
    };
    // `isValid` and `validate` are run on the same name and have to agree. If `validate` returns,
    // the case must expect no error; if it throws, the kind must match.
    for (const Case& testCase : cases) {
        EXPECT_EQ(TessalLocalModelTag::isValid(testCase.name), testCase.valid) << testCase.name;
        try {
            TessalLocalModelTag::validate(testCase.name);
            EXPECT_FALSE(testCase.error.has_value()) << testCase.name;
        } catch (const LocalAIError& error) {
            EXPECT_EQ(std::optional(error.kind()), testCase.error) << testCase.name;
        }
    }
}

// The fraction is completed over total, 50 / 200 = 0.25, kept between 0 and 1 when the counts run
// past the total or below zero. With a total of zero or no completed count there is no fraction,
// which is different from 0.
TEST(ModelPullProgressTest, FractionAndEquality) {
    EXPECT_EQ((ModelPullProgress{"pulling", 50, 200, {}}.fraction()), 0.25);
    EXPECT_EQ((ModelPullProgress{"pulling", 50, 0, {}}.fraction()), std::nullopt);
    EXPECT_EQ((ModelPullProgress{"pulling", {}, 10, {}}.fraction()), std::nullopt);
    EXPECT_EQ((ModelPullProgress{"pulling", 300, 200, {}}.fraction()), 1.0);
    EXPECT_EQ((ModelPullProgress{"pulling", -5, 200, {}}.fraction()), 0.0);
    // The phase takes no part in equality, so two reports that differ only there are equal.
    EXPECT_EQ((ModelPullProgress{"x", 1, 2, TessalModelPullPhase::checkingFiles}),
              (ModelPullProgress{"x", 1, 2, TessalModelPullPhase::downloadingGGUF}));
}

TEST(TessalConnectionBalanceRecordsTest, SupportAmountsAndFailures) {
    using Support = TessalConnectionBalanceSupport;
    EXPECT_FALSE(canFetch(Support::local));
    EXPECT_FALSE(canFetch(Support::unsupported));
    EXPECT_FALSE(canFetch(Support::dashboardOnly));
    EXPECT_TRUE(canFetch(Support::openRouter));
    EXPECT_TRUE(canFetch(Support::deepSeek));

    // Amounts compare by decimal value, so trailing zeros do not matter, but the currency code is
    // compared exactly, including case.
    EXPECT_EQ((TessalConnectionBalanceAmount{"USD", *Decimal::parse("12.50")}),
              (TessalConnectionBalanceAmount{"USD", *Decimal::parse("12.5")}));
    EXPECT_NE((TessalConnectionBalanceAmount{"USD", *Decimal::parse("12.5")}),
              (TessalConnectionBalanceAmount{"usd", *Decimal::parse("12.5")}));

    using Kind = TessalConnectionBalanceError::Kind;
    TessalConnectionBalanceRetryFailure withoutDate(Kind::rateLimited, std::nullopt);
    TessalConnectionBalanceRetryFailure withDate(Kind::rateLimited, Date::fromUnixSeconds(1800000000));
    // The retry date is part of equality although the message does not show it. Comparing messages
    // alone would miss a changed date.
    EXPECT_FALSE(withoutDate == withDate);
    EXPECT_EQ(withoutDate.message(), "The provider has limited balance requests. Try again later.");
    EXPECT_EQ(withDate.message(), withoutDate.message());
    EXPECT_EQ(TessalConnectionBalanceError(Kind::noKeyLimit).message(),
              "This API key has no spending limit. This does not indicate an unlimited account balance.");
}

}  // namespace
}  // namespace tessal
