/*
 * Checks validated() for a single connection profile and for the whole saved state. Both return a
 * normalised copy or throw a ModelProviderError, whose kind and sentence say which rule was
 * broken. The profile tests go through names, endpoints, models and the settings that depend on
 * provider and model. The state tests add the rules between profiles, namely their number, unique
 * ids and an active id that exists, and show that the profiles inside a state are normalised too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"

namespace tessal {
namespace {

// Gives a profile that passes as long as the endpoint and model suit the kind, so a test can spoil
// one field and know which rule it hit.
ModelConnectionProfile profile(ModelProviderKind kind, std::string endpoint, std::string model = "model-a") {
    ModelConnectionProfile value;
    value.id = Uuid::random();
    value.name = "Server";
    value.kind = kind;
    value.endpoint = std::move(endpoint);
    value.selectedModel = std::move(model);
    return value;
}

// The sentence of the invalidSettings failure, or "" when it passes.
std::string settingsFailure(const std::function<void()>& work) {
    try {
        work();
        return "";
    } catch (const ModelProviderError& error) {
        // The kind is checked here so that callers need to compare just the sentence. EXPECT_EQ
        // does not stop the test, so the sentence is still compared after a wrong kind.
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidSettings);
        return error.message();
    }
}

const char* deepSeek = "https://api.deepseek.com/v1";

TEST(ModelConnectionProfileValidationTest, NormalisesNameEndpointAndModel) {
    // The endpoint has blanks around it, capitals in scheme and host, and a bare slash as its
    // path, which becomes /v1. The model ends in a newline, which is trimmed like a space.
    ModelConnectionProfile given = profile(ModelProviderKind::openAICompatible, " HTTPS://Example.COM/ ", "  gpt-x \n");
    given.name = "  My server \t";
    ModelConnectionProfile result = validated(given);
    EXPECT_EQ(result.name, "My server");
    EXPECT_EQ(result.endpoint, "https://example.com/v1");
    EXPECT_EQ(result.selectedModel, "gpt-x");
    EXPECT_EQ(result.id, given.id);
    EXPECT_EQ(given.name, "  My server \t");  // the caller's value is untouched
}

TEST(ModelConnectionProfileValidationTest, NameLimit) {
    const std::string message = "Give this connection a name of at most 120 characters.";
    struct Case {
        std::string name;
        std::string failure;
    };
    // A name that is empty, or becomes empty once trimmed, gets the same sentence as one that is
    // too long.
    const Case cases[] = {
        {std::string(120, 'n'), ""},
        {std::string(121, 'n'), message},
        {"   ", message},
        {"", message},
        // 120 user-perceived characters, each several bytes.
        {[] {
             // One flag is a pair of four-byte code points, so 120 flags take 960 bytes and 240
             // code points yet still pass. Counting bytes or code points instead would refuse this
             // name.
             std::string flags;
             for (int i = 0; i < 120; ++i) flags += "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";
             return flags;
         }(),
         ""},
    };
    for (const Case& testCase : cases) {
        ModelConnectionProfile value = profile(ModelProviderKind::ollama, "http://127.0.0.1:11434");
        value.name = testCase.name;
        EXPECT_EQ(settingsFailure([&] { validated(value); }), testCase.failure);
    }
}

TEST(ModelConnectionProfileValidationTest, ModelRuleAndEmptyModel) {
    // Blanks are trimmed to an empty model, which is allowed: a connection can exist before a
    // model is chosen.
    EXPECT_NO_THROW(validated(profile(ModelProviderKind::ollama, "http://localhost:11434", "   ")));
    // These failures have kinds other than invalidSettings, which settingsFailure() would report
    // as wrong, so they are caught by hand. ADD_FAILURE covers the case where nothing is thrown.
    try {
        // Only outer blanks are trimmed; one between two words makes the model invalid.
        validated(profile(ModelProviderKind::ollama, "http://localhost:11434", "two words"));
        ADD_FAILURE();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidModel);
    }
    try {
        // Plain http to a remote host is refused as an endpoint problem, although the same host
        // passes with https in the other tests.
        validated(profile(ModelProviderKind::openAICompatible, "http://example.com"));
        ADD_FAILURE();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidEndpoint);
    }
}

// Kind, endpoint and model decide together: "deepseek-chat" may switch thinking on the DeepSeek
// endpoint but not on another compatible server. Model names are matched without regard to case,
// as the "DeepSeek-Reasoner" row shows.
TEST(ModelConnectionProfileValidationTest, ThinkingOnlyForSwitchableDeepSeekModels) {
    const std::string unavailable = "Thinking controls are unavailable for this server and model selection.";
    struct Case {
        const char* name;
        ModelProviderKind kind;
        const char* endpoint;
        const char* model;
        // Empty means the setting is not made at all. The row "DeepSeek with a level" leaves this
        // empty, so its failure comes from the level alone.
        std::optional<bool> thinking;
        std::optional<TessalModelThinkingLevel> level;
        std::string failure;
    };
    const Case cases[] = {
        {"DeepSeek switchable model", ModelProviderKind::openAICompatible, deepSeek, "deepseek-chat", true, {}, ""},
        {"DeepSeek model in upper case",
         ModelProviderKind::openAICompatible,
         deepSeek,
         "DeepSeek-Reasoner",
         false,
         {},
         ""},
        {"DeepSeek unknown model",
         ModelProviderKind::openAICompatible,
         deepSeek,
         "deepseek-coder",
         true,
         {},
         unavailable},
        {"DeepSeek with a level",
         ModelProviderKind::openAICompatible,
         deepSeek,
         "deepseek-chat",
         {},
         TessalModelThinkingLevel::high,
         unavailable},
        {"other compatible server",
         ModelProviderKind::openAICompatible,
         "https://example.com/v1",
         "deepseek-chat",
         true,
         {},
         unavailable},
        {"local engine may think", ModelProviderKind::ollama, "http://127.0.0.1:11434", "qwen3:4b", true, {}, ""},
        {"local engine may use a level",
         ModelProviderKind::ollama,
         "http://127.0.0.1:11434",
         "qwen3:4b",
         {},
         TessalModelThinkingLevel::low,
         ""},
    };
    for (const Case& testCase : cases) {
        ModelConnectionProfile value = profile(testCase.kind, testCase.endpoint, testCase.model);
        value.settings.thinking = testCase.thinking;
        value.settings.thinkingLevel = testCase.level;
        EXPECT_EQ(settingsFailure([&] { validated(value); }), testCase.failure) << testCase.name;
    }
}

TEST(ModelConnectionProfileValidationTest, DeepSeekModelsUseTheirPublishedLimits) {
    ModelConnectionProfile value = profile(ModelProviderKind::openAICompatible, deepSeek, "deepseek-v4-pro");
    // The context is 1024 * 1024 = 1048576 and the output 384 * 1024 = 393216. Both are accepted
    // for this model, and one output token more is refused.
    value.settings.contextTokens = 1048576;
    value.settings.maxOutputTokens = 393216;
    EXPECT_NO_THROW(validated(value));
    value.settings.maxOutputTokens = 393217;
    EXPECT_EQ(settingsFailure([&] { validated(value); }), "Maximum output must be between 1 and 393,216 tokens.");

    value.selectedModel = "deepseek-chat";  // no published limits: the defaults apply
    // The context still holds 1048576 from above, far over the default 131,072, so the sentence
    // about the context is the one expected here.
    value.settings.maxOutputTokens = 32769;
    EXPECT_EQ(settingsFailure([&] { validated(value); }), "Context must be between 2,048 and 131,072 tokens.");
}

TEST(ModelConnectionProfileValidationTest, AnthropicSettingsFollowTheClaudeFamily) {
    ModelConnectionProfile value =
        profile(ModelProviderKind::anthropic, "https://api.anthropic.com", "claude-sonnet-5-5");
    value.settings.contextTokens = 1000000;
    value.settings.maxOutputTokens = 128000;
    EXPECT_EQ(validated(value).endpoint, "https://api.anthropic.com/v1");
    // The same profile has just passed, so the temperature alone causes the refusal. It is the
    // presence of a sampling setting that counts, as 0.5 is accepted for other kinds of
    // connection.
    value.settings.temperature = 0.5;
    EXPECT_EQ(settingsFailure([&] { validated(value); }), "Claude uses model-managed sampling and thinking controls.");
}

TEST(ModelConnectionStateValidationTest, InvariantsOfTheSavedState) {
    const std::string tooMany = "Saved model connections contain duplicate profiles or too many connections.";
    const std::string missing = "The saved active model connection is missing.";

    ModelConnectionState state;
    // One hundred connections is the most a state may hold. They share name, endpoint and model,
    // which does not make them duplicates, as only the ids have to differ.
    for (int index = 0; index < 100; ++index) {
        state.profiles.push_back(profile(ModelProviderKind::ollama, "http://127.0.0.1:11434"));
    }
    EXPECT_EQ(settingsFailure([&] { validated(state); }), "");
    state.profiles.push_back(profile(ModelProviderKind::ollama, "http://127.0.0.1:11434"));
    EXPECT_EQ(settingsFailure([&] { validated(state); }), tooMany);

    ModelConnectionState duplicate;
    ModelConnectionProfile first = profile(ModelProviderKind::ollama, "http://127.0.0.1:11434");
    ModelConnectionProfile second = profile(ModelProviderKind::anthropic, "https://api.anthropic.com", "claude-x");
    // The two profiles differ in kind, endpoint and model, so the shared id is what makes them
    // duplicates. The sentence is the same as for too many connections.
    second.id = first.id;
    duplicate.profiles = {first, second};
    EXPECT_EQ(settingsFailure([&] { validated(duplicate); }), tooMany);

    ModelConnectionState dangling;
    // The active id is tried against an empty list, then against a profile with another id, and
    // last against its own profile. Only the last one passes.
    dangling.activeConnectionID = Uuid::random();
    EXPECT_EQ(settingsFailure([&] { validated(dangling); }), missing);
    dangling.profiles = {first};
    EXPECT_EQ(settingsFailure([&] { validated(dangling); }), missing);
    dangling.activeConnectionID = first.id;
    EXPECT_EQ(settingsFailure([&] { validated(dangling); }), "");

    ModelConnectionState builtin;
    // The built-in settings are checked even when there are no profiles, and 1000 lies below the
    // lower limit of 2,048.
    builtin.builtinSettings.contextTokens = 1000;
    EXPECT_EQ(settingsFailure([&] { validated(builtin); }), "Context must be between 2,048 and 131,072 tokens.");
}

TEST(ModelConnectionStateValidationTest, ReturnsNormalisedProfilesInOrder) {
    ModelConnectionState state;
    // The first endpoint gains /v1 and the second loses /api, since the normal form depends on the
    // kind.
    state.profiles = {profile(ModelProviderKind::openAICompatible, "https://B.example/"),
                      profile(ModelProviderKind::ollama, "http://127.0.0.1:11434/api")};
    // The active connection is the second profile, so this also shows that validation keeps the
    // chosen id and does not fall back to the first entry.
    state.activeConnectionID = state.profiles[1].id;
    ModelConnectionState result = validated(state);
    ASSERT_EQ(result.profiles.size(), 2u);
    EXPECT_EQ(result.profiles[0].endpoint, "https://b.example/v1");
    EXPECT_EQ(result.profiles[1].endpoint, "http://127.0.0.1:11434");
    EXPECT_EQ(result.activeConnectionID, state.profiles[1].id);
}

}  // namespace
}  // namespace tessal
