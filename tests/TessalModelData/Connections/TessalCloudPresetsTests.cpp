#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalModelData/Catalog/TessalClaudeModelBudget.h"
#include "TessalModelData/Catalog/TessalDeepSeekModelBudget.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/TessalClaudeConnectionPreset.h"
#include "TessalModelData/Connections/TessalDeepSeekConnectionPreset.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesRoute.h"

namespace tessal {
namespace {

std::string presetSettingsFailure(const std::function<void()>& work) {
    try {
        work();
        return "";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidSettings);
        return error.message();
    }
}

ModelConnectionProfile connection(ModelProviderKind kind, std::string endpoint, std::string model = "") {
    ModelConnectionProfile value;
    value.id = Uuid::random();
    value.name = "Connection";
    value.kind = kind;
    value.endpoint = std::move(endpoint);
    value.selectedModel = std::move(model);
    return value;
}

TEST(TessalClaudeModelBudgetTest, FamilyLimits) {
    struct Case {
        const char* model;
        std::int64_t context;
        std::int64_t output;
        bool published;
    };
    const Case cases[] = {
        {"claude-sonnet-5-5", 1000000, 128000, true},
        {"claude-mythos-preview", 1000000, 128000, true},
        {"claude-sonnet-4-5-20250929", 200000, 64000, true},
        {"claude-haiku-4-5", 200000, 64000, true},
        {"claude-sonnet-4-5-2025092", 32768, 32768, false},    // seven digits
        {"claude-sonnet-4-5-202509291", 32768, 32768, false},  // nine digits
        {"claude-sonnet-4-5-2025092a", 32768, 32768, false},
        {"CLAUDE-OPUS-5", 32768, 32768, false},
        {"claude", 32768, 32768, false},
        {"", 32768, 32768, false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TessalClaudeModelBudget::contextTokens(testCase.model), testCase.context) << testCase.model;
        EXPECT_EQ(TessalClaudeModelBudget::maximumOutputTokens(testCase.model), testCase.output) << testCase.model;
        EXPECT_EQ(TessalClaudeModelBudget::hasPublishedLimits(testCase.model), testCase.published) << testCase.model;
    }
    EXPECT_EQ(TessalClaudeModelBudget::developmentMessages().workingBytes, 98304u);
    EXPECT_EQ(TessalClaudeModelBudget::developmentMessages().maximumBytes, 131072u);
}

TEST(TessalClaudeModelBudgetTest, SettingsValidation) {
    const std::string managed = "Claude uses model-managed sampling and thinking controls.";
    const std::string exceeds = "Maximum output must be smaller than the context window.";
    struct Case {
        const char* name;
        const char* model;
        ModelSettings settings;
        std::string failure;
    };
    auto with = [](std::function<void(ModelSettings&)> change) {
        ModelSettings settings;
        change(settings);
        return settings;
    };
    const Case cases[] = {
        {"temperature", "claude-sonnet-5-5", with([](auto& s) { s.temperature = 1; }), managed},
        {"top P", "claude-sonnet-5-5", with([](auto& s) { s.topP = 0.5; }), managed},
        {"thinking", "claude-sonnet-5-5", with([](auto& s) { s.thinking = false; }), managed},
        {"level", "claude-sonnet-5-5", with([](auto& s) { s.thinkingLevel = TessalModelThinkingLevel::low; }), managed},
        {"response speed only", "claude-sonnet-5-5", with([](auto& s) { s.responseSpeed = TessalResponseSpeed::fast; }),
         ""},
        {"unknown family 32,767 output", "other-model", with([](auto& s) { s.maxOutputTokens = 32767; }), ""},
        {"unknown family 32,768 output", "other-model", with([](auto& s) { s.maxOutputTokens = 32768; }), exceeds},
        {"unknown family with a context", "other-model", with([](auto& s) {
             s.contextTokens = 200000;
             s.maxOutputTokens = 128000;
         }),
         ""},
        {"unknown family over the fallback output", "other-model", with([](auto& s) {
             s.contextTokens = 200000;
             s.maxOutputTokens = 128001;
         }),
         "Maximum output must be between 1 and 128,000 tokens."},
        {"expanded 8,192 / 8,192", "claude-opus-5", with([](auto& s) {
             s.contextTokens = 8192;
             s.maxOutputTokens = 8192;
         }),
         exceeds},
        {"expanded 8,192 / 8,191", "claude-opus-5", with([](auto& s) {
             s.contextTokens = 8192;
             s.maxOutputTokens = 8191;
         }),
         ""},
        {"legacy context above its window", "claude-opus-4-5", with([](auto& s) { s.contextTokens = 200001; }),
         "Context must be between 2,048 and 200,000 tokens."},
        {"no output, any context", "claude-opus-5", with([](auto& s) { s.contextTokens = 1000000; }), ""},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(presetSettingsFailure([&] {
                      EXPECT_EQ(TessalClaudeModelBudget::validated(testCase.settings, testCase.model),
                                testCase.settings);
                  }),
                  testCase.failure)
            << testCase.name;
    }
}

TEST(TessalClaudeConnectionPresetTest, MakesAValidConnection) {
    ModelConnectionProfile first = TessalClaudeConnectionPreset::makeProfile();
    ModelConnectionProfile second = TessalClaudeConnectionPreset::makeProfile();
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "Claude");
    EXPECT_EQ(first.kind, ModelProviderKind::anthropic);
    EXPECT_EQ(first.selectedModel, "claude-sonnet-5-5");
    EXPECT_EQ(first.settings, ModelSettings{});
    EXPECT_EQ(validated(first), first);
    EXPECT_EQ(TessalClaudeModelBudget::contextTokens(first.selectedModel), 1000000);
}

TEST(TessalDeepSeekRouteTest, RecognisesDeepSeekConnections) {
    struct Case {
        ModelProviderKind kind;
        const char* endpoint;
        bool matches;
    };
    const Case cases[] = {
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com/v1/", true},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com:443/v1/", true},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com", true},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com/", true},
        {ModelProviderKind::openAICompatible, "HTTPS://API.DEEPSEEK.COM/v1", true},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com/v2", false},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com/v1?x=1", false},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com:8443/v1", false},
        {ModelProviderKind::openAICompatible, "http://api.deepseek.com/v1", false},
        {ModelProviderKind::openAICompatible, "https://user@api.deepseek.com/v1", false},
        {ModelProviderKind::anthropic, "https://api.deepseek.com/v1", false},
        {ModelProviderKind::openAICompatible, "https://deepseek.example/v1", false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TessalDeepSeekRoute::matches(connection(testCase.kind, testCase.endpoint)), testCase.matches)
            << testCase.endpoint;
    }
}

TEST(TessalDeepSeekRouteTest, ThinkingSupportAndPublishedBudgets) {
    EXPECT_EQ(TessalDeepSeekRoute::thinkingSupport("DEEPSEEK-REASONER"), TessalModelThinkingSupport::boolean());
    EXPECT_EQ(TessalDeepSeekRoute::thinkingSupport(" deepseek-chat"), TessalModelThinkingSupport::unverified());

    ModelConnectionProfile value =
        connection(ModelProviderKind::openAICompatible, "https://api.deepseek.com/v1", "  DeepSeek-V4-Pro\n");
    EXPECT_EQ(TessalDeepSeekModelBudget::published(value), (TessalDeepSeekModelBudget{1048576, 393216}));
    EXPECT_EQ(TessalDeepSeekModelBudget::published(value, std::string("deepseek-chat")), std::nullopt);
    EXPECT_EQ(TessalDeepSeekModelBudget::published(value, std::string("deepseek-v4-flash-vision-exp")),
              (TessalDeepSeekModelBudget{1048576, 393216}));
    value.endpoint = "https://other.example/v1";
    EXPECT_EQ(TessalDeepSeekModelBudget::published(value), std::nullopt);
    EXPECT_EQ(TessalDeepSeekModelBudget::developmentMessages().workingBytes, 98304u);
}

TEST(TessalDeepSeekConnectionPresetTest, MakesAValidDeepSeekConnection) {
    ModelConnectionProfile preset = TessalDeepSeekConnectionPreset::makeProfile();
    EXPECT_EQ(preset.name, "DeepSeek");
    EXPECT_EQ(preset.kind, ModelProviderKind::openAICompatible);
    EXPECT_EQ(preset.selectedModel, "deepseek-flash");
    EXPECT_TRUE(TessalDeepSeekRoute::matches(preset));
    EXPECT_EQ(validated(preset), preset);
    ASSERT_EQ(TessalDeepSeekRoute::models.size(), 2u);
    EXPECT_EQ(TessalDeepSeekRoute::models[1], "deepseek-v4-pro");
}

TEST(TessalOpenAIResponsesRouteTest, OfficialEndpointAndModelFamilies) {
    struct Case {
        const char* endpoint;
        const char* model;
        bool matches;
    };
    const Case cases[] = {
        {"https://api.openai.com/v1", "gpt-6-sol", true},
        {"https://api.openai.com:443/v1", "gpt-6.1-terra-2026-02-31", true},
        {"https://api.openai.com/v1", "gpt-6-sol-2026-13-01", false},
        {"https://api.openai.com/v1", "gpt-6-sol-2026-2-01", false},
        {"https://api.openai.com/v1", "gpt-6-sol-mini", false},
        {"https://api.openai.com/v1", "GPT-6-SOL", false},
        {"https://api.openai.com/v1/", "gpt-6-sol", false},
        {"https://api.openai.com/v2", "gpt-6-sol", false},
        {"https://API.openai.com/v1", "gpt-6-sol", false},
        {"https://api.openai.com:8443/v1", "gpt-6-sol", false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TessalOpenAIResponsesRoute::matches(
                      connection(ModelProviderKind::openAICompatible, testCase.endpoint, testCase.model)),
                  testCase.matches)
            << testCase.endpoint << " " << testCase.model;
    }
}

}  // namespace
}  // namespace tessal
