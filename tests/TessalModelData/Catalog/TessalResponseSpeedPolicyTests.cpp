/*
 * Checks when the fast response speed may be used and which speed results. supportsFast looks at
 * the connection and the model, and effectiveSpeed combines that answer with the choice stored in
 * the profile. The tests vary one side at a time: first the connection and model with fast stored,
 * then the stored choice with a connection and model that qualify.
 */
#include <gtest/gtest.h>

#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"

namespace tessal {
namespace {

// Fast is stored by default, so a standard result in the table must come from the policy. The
// selected model is fixed as well, while the tests pass the model separately: "gpt-5.6-cyber" is
// refused although the profile has "gpt-6-sol" selected, so the argument decides.
ModelConnectionProfile speedConnection(ModelProviderKind kind, std::string endpoint,
                                       std::optional<TessalResponseSpeed> speed = TessalResponseSpeed::fast) {
    ModelConnectionProfile value;
    value.id = Uuid::random();
    value.name = "Connection";
    value.kind = kind;
    value.endpoint = std::move(endpoint);
    value.selectedModel = "gpt-6-sol";
    value.settings.responseSpeed = speed;
    return value;
}

TEST(TessalResponseSpeedPolicyTest, FastOnlyOnTheOfficialOpenAIConnectionForFastPricedModels) {
    struct Case {
        const char* name;
        ModelConnectionProfile connection;
        const char* model;
        bool supportsFast;
    };
    // Kind and endpoint must both match. The Anthropic and user-added rows carry the OpenAI
    // address and are still refused because of their kind; the DeepSeek, OpenRouter and local rows
    // have the right kind and fail on the address.
    const Case cases[] = {
        {"official, fast-priced model",
         speedConnection(ModelProviderKind::openAICompatible, "https://api.openai.com/v1"), "gpt-6-sol", true},
        {"official, model without a fast tier",
         speedConnection(ModelProviderKind::openAICompatible, "https://api.openai.com/v1"), "gpt-5.6-cyber", false},
        {"official, unpriced model", speedConnection(ModelProviderKind::openAICompatible, "https://api.openai.com/v1"),
         "some-model", false},
        {"DeepSeek", speedConnection(ModelProviderKind::openAICompatible, "https://api.deepseek.com/v1"), "gpt-6-sol",
         false},
        {"OpenRouter", speedConnection(ModelProviderKind::openAICompatible, "https://openrouter.ai/api/v1"),
         "gpt-6-sol", false},
        {"Anthropic", speedConnection(ModelProviderKind::anthropic, "https://api.openai.com/v1"), "gpt-6-sol", false},
        {"local server", speedConnection(ModelProviderKind::openAICompatible, "http://127.0.0.1:8080/v1"), "gpt-6-sol",
         false},
        {"user-added engine", speedConnection(ModelProviderKind::ollama, "https://api.openai.com/v1"), "gpt-6-sol",
         false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(TessalResponseSpeedPolicy::supportsFast(&testCase.connection, testCase.model), testCase.supportsFast)
            << testCase.name;
        EXPECT_EQ(TessalResponseSpeedPolicy::effectiveSpeed(&testCase.connection, testCase.model),
                  testCase.supportsFast ? TessalResponseSpeed::fast : TessalResponseSpeed::standard)
            << testCase.name;
    }
}

TEST(TessalResponseSpeedPolicyTest, StoredChoiceAndBuiltInEngine) {
    // A null connection stands for the built-in engine and must be accepted by both functions.
    EXPECT_FALSE(TessalResponseSpeedPolicy::supportsFast(nullptr, "gpt-6-sol"));
    EXPECT_EQ(TessalResponseSpeedPolicy::effectiveSpeed(nullptr, "gpt-6-sol"), TessalResponseSpeed::standard);
    // No stored choice and an explicit standard give the same speed.
    for (std::optional<TessalResponseSpeed> speed :
         {std::optional<TessalResponseSpeed>(), std::optional(TessalResponseSpeed::standard)}) {
        ModelConnectionProfile official =
            speedConnection(ModelProviderKind::openAICompatible, "https://api.openai.com/v1", speed);
        // Support does not depend on the stored choice, so fast can be on offer while standard is
        // in effect.
        EXPECT_TRUE(TessalResponseSpeedPolicy::supportsFast(&official, "gpt-6-sol"));
        EXPECT_EQ(TessalResponseSpeedPolicy::effectiveSpeed(&official, "gpt-6-sol"), TessalResponseSpeed::standard);
    }
}

}  // namespace
}  // namespace tessal
