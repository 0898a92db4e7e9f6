/*
 * Checks which client the factory picks for a connection, what that client is given, and how
 * lower-level errors and session settings are adapted for providers. Most factory tests pass in
 * builders that return a recording provider, so the choice can be read back without real clients.
 * Two tests use the standard builders to see that the real wiring answers for the provider kinds.
 * The rest covers error normalization, where a stopped task outranks other errors, and the
 * time-outs forced on a session.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/Factory/TessalModelProviderFactory.h"

namespace tessal {
namespace {

// A provider that only records how it was made.
class RecordingProvider : public ModelProvider {
public:
    // Keeps copies of what the builder was handed. Of the usage handler only its presence is kept,
    // which is enough to see whether the factory passed it on.
    RecordingProvider(std::string client, ModelConnectionProfile profile, std::optional<std::string> apiKey,
                      bool hasUsageHandler)
        : client(std::move(client)),
          profile(std::move(profile)),
          apiKey(std::move(apiKey)),
          hasUsageHandler(hasUsageHandler) {}

    // This and the other overrides give empty answers; they are here to make the class concrete,
    // and the tests look only at the recorded fields.
    std::vector<LocalModel> models() override { return {}; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        return "";
    }
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override { return {model}; }
    using ModelProvider::developmentStep;
    // Declaring this overload hides base class functions of the same name, so the using
    // declaration above brings them back.
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        return DevelopmentStep();
    }

    // Holds the label of the builder that ran, which is how a test learns the factory's choice.
    std::string client;
    ModelConnectionProfile profile;
    std::optional<std::string> apiKey;
    bool hasUsageHandler;
};

// Each builder returns a RecordingProvider with its own label, so the label proves which one the
// factory called. The session configuration is ignored throughout.
TessalModelProviderFactory::Builders recordingBuilders() {
    TessalModelProviderFactory::Builders builders;
    builders.ollama = [](const ModelConnectionProfile& profile, const std::optional<std::string>& key,
                         const HttpSessionConfiguration&, std::shared_ptr<TessalImageTextRecognizing> recognizer) {
        // The recognizer builder below returns an empty pointer, so anything else arriving here
        // would mean that the factory had got a recognizer elsewhere.
        EXPECT_EQ(recognizer, nullptr);
        // This builder and the anthropic one take no usage handler, hence the fixed false.
        return std::make_shared<RecordingProvider>("ollama", profile, key, false);
    };
    builders.openAIResponses = [](const ModelConnectionProfile& profile, const std::optional<std::string>& key,
                                  const HttpSessionConfiguration&, TessalOpenAIUsageHandler handler) {
        // The cast is true only for a handler that can be called, so an empty one is recorded as
        // absent.
        return std::make_shared<RecordingProvider>("responses", profile, key, static_cast<bool>(handler));
    };
    builders.openAICompatible = [](const ModelConnectionProfile& profile, const std::optional<std::string>& key,
                                   const HttpSessionConfiguration&, TessalOpenAIUsageHandler handler) {
        return std::make_shared<RecordingProvider>("compatible", profile, key, static_cast<bool>(handler));
    };
    builders.anthropic = [](const ModelConnectionProfile& profile, const std::optional<std::string>& key,
                            const HttpSessionConfiguration&) {
        return std::make_shared<RecordingProvider>("anthropic", profile, key, false);
    };
    builders.imageTextRecognizer = [] { return std::shared_ptr<TessalImageTextRecognizing>(); };
    return builders;
}

// Stores endpoint and model exactly as given, without trimming or checks, so that tests can hand
// the factory untidy or invalid values. Each profile gets a fresh random identifier.
ModelConnectionProfile factoryProfile(ModelProviderKind kind, std::string endpoint, std::string model) {
    ModelConnectionProfile value;
    value.id = Uuid::random();
    value.name = "Connection";
    value.kind = kind;
    value.endpoint = std::move(endpoint);
    value.selectedModel = std::move(model);
    return value;
}

// Runs the factory with the recording builders and a fixed key. The cast gives null if the factory
// returns some other provider, and exceptions from the factory pass through to the caller.
std::shared_ptr<RecordingProvider> make(const ModelConnectionProfile& value, bool withHandler = true) {
    TessalOpenAIUsageHandler handler;
    // Making a provider must not report usage, so a call to this handler fails the test.
    if (withHandler) handler = [](const TessalOpenAIUsageEvent&) { ADD_FAILURE() << "usage reported"; };
    auto provider =
        TessalModelProviderFactory::makeProvider(value, std::string("sk-key"), handler, recordingBuilders());
    return std::dynamic_pointer_cast<RecordingProvider>(provider);
}

TEST(TessalModelProviderFactoryTest, ChoosesTheClientOfEachConnection) {
    struct Case {
        ModelProviderKind kind;
        const char* endpoint;
        const char* model;
        const char* client;
        bool usageHandler;
    };
    // On the same endpoint the model decides: "gpt-6-sol" goes to the responses client and
    // "gpt-4o" to the compatible one. Upper case in the host, a trailing slash, a missing "/v1" or
    // a date after the model name does not change the choice.
    const Case cases[] = {
        {ModelProviderKind::openAICompatible, "https://api.openai.com/v1", "gpt-6-sol", "responses", true},
        {ModelProviderKind::openAICompatible, "https://API.OPENAI.COM/v1/", "gpt-6-astra-2026-01-15", "responses",
         true},
        {ModelProviderKind::openAICompatible, "https://api.openai.com", "gpt-6-luna", "responses", true},
        {ModelProviderKind::openAICompatible, "https://api.openai.com/v1", "gpt-4o", "compatible", true},
        {ModelProviderKind::openAICompatible, "https://api.deepseek.com/v1", "deepseek-flash", "compatible", true},
        {ModelProviderKind::ollama, "http://127.0.0.1:11434", "qwen3:4b", "ollama", false},
        {ModelProviderKind::anthropic, "https://api.anthropic.com/v1", "claude-sonnet-5-5", "anthropic", false},
    };
    for (const Case& testCase : cases) {
        auto provider = make(factoryProfile(testCase.kind, testCase.endpoint, testCase.model));
        // Ends the test here, since the lines below dereference the pointer.
        ASSERT_NE(provider, nullptr);
        EXPECT_EQ(provider->client, testCase.client) << testCase.endpoint << " " << testCase.model;
        EXPECT_EQ(provider->hasUsageHandler, testCase.usageHandler) << testCase.endpoint;
        EXPECT_EQ(provider->apiKey, "sk-key");
    }
}

TEST(TessalModelProviderFactoryTest, CompatibleClientsReceiveTheValidatedProfile) {
    // Both values arrive with blanks around them and the endpoint with a trailing slash. The
    // client must see the cleaned forms, so the factory has to hand on the profile that came out
    // of validation and not its argument.
    auto provider =
        make(factoryProfile(ModelProviderKind::openAICompatible, "  https://api.openai.com/v1/ ", " gpt-6-sol "));
    EXPECT_EQ(provider->profile.endpoint, "https://api.openai.com/v1");
    EXPECT_EQ(provider->profile.selectedModel, "gpt-6-sol");

    // Other kinds receive the profile as given; their clients validate it.
    auto local = make(factoryProfile(ModelProviderKind::ollama, "http://127.0.0.1:11434/api/", "qwen3:4b"));
    EXPECT_EQ(local->profile.endpoint, "http://127.0.0.1:11434/api/");
}

TEST(TessalModelProviderFactoryTest, InvalidCompatibleProfileMakesNoClient) {
    // Plain http is refused for this host. The failure line is reached only when nothing is
    // thrown, and an exception of another type leaves the try block and fails the test. The catch
    // is written out because the kind has to be checked as well as the type.
    try {
        make(factoryProfile(ModelProviderKind::openAICompatible, "http://api.openai.com/v1", "gpt-6-sol"));
        ADD_FAILURE() << "a client was made";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidEndpoint);
    }
}

TEST(TessalModelProviderFactoryTest, MissingClientsReportThemselves) {
    // Every branch of the standard factory either makes its client or says which one is missing.
    for (ModelProviderKind kind : allModelProviderKinds) {
        try {
            // No builders are passed, so the standard ones run. Three outcomes are accepted: a
            // provider, an error that names the missing client, or a refusal of the profile. A
            // null pointer or any other exception type fails the test.
            auto provider = TessalModelProviderFactory::makeProvider(
                factoryProfile(kind, "https://api.example.com/v1", "model-a"), std::nullopt);
            EXPECT_NE(provider, nullptr);
        } catch (const ModelProviderUnavailableError& error) {
            EXPECT_FALSE(error.clientName().empty());
        } catch (const ModelProviderError&) {
            // a client that exists refused the profile
        }
    }
}

TEST(TessalModelProviderFactoryTest, LocalEngineConnectionGetsTheLocalEngineClient) {
    auto provider = TessalModelProviderFactory::makeProvider(
        factoryProfile(ModelProviderKind::ollama, "http://127.0.0.1:11434/api/", "qwen3:4b"), std::nullopt);
    // The client is recognized by an interface it offers, so the test need not name its concrete
    // class.
    EXPECT_NE(dynamic_cast<TessalModelThinkingControlProviding*>(provider.get()), nullptr);
    // The same kind and model with an address that is not loopback is refused, which shows that
    // the address alone makes the difference here.
    EXPECT_THROW(TessalModelProviderFactory::makeProvider(
                     factoryProfile(ModelProviderKind::ollama, "http://192.168.1.2:11434", "qwen3:4b"), std::nullopt),
                 ModelProviderError);
}

TEST(NormalizedProviderErrorTest, MapsTransportAndDecodingFailures) {
    auto normalized = [](std::exception_ptr error) { return normalizedProviderError(error); };
    // Rethrows the stored exception to read its kind. Other types give nullopt, so a wrong type
    // shows up as a failed comparison and does not escape from the test.
    auto kindOf = [](std::exception_ptr error) -> std::optional<ModelProviderError::Kind> {
        try {
            std::rethrow_exception(error);
        } catch (const ModelProviderError& providerError) {
            return providerError.kind();
        } catch (...) {
            return std::nullopt;
        }
    };

    EXPECT_EQ(kindOf(normalized(std::make_exception_ptr(HttpError(HttpError::Kind::timedOut, "slow")))),
              ModelProviderError::Kind::connectionFailed);
    EXPECT_EQ(kindOf(normalized(std::make_exception_ptr(HttpError(HttpError::Kind::connectionFailed, "refused")))),
              ModelProviderError::Kind::connectionFailed);
    // Cancellation by the transport must not turn into connectionFailed, or a user's stop would
    // look like a network fault.
    EXPECT_TRUE(isCancellation(normalized(std::make_exception_ptr(HttpError(HttpError::Kind::cancelled, "stop")))));
    EXPECT_TRUE(isCancellation(normalized(std::make_exception_ptr(CancellationError()))));

    // The path "a.b" and the detail "wrong" must not reach the text, which is the same fixed
    // sentence whatever failed to decode.
    auto decoding = normalized(std::make_exception_ptr(DecodingError("a.b", "wrong")));
    try {
        std::rethrow_exception(decoding);
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidResponse);
        EXPECT_EQ(error.text(), "Malformed JSON.");
    }

    // Comparing exception pointers asks whether both refer to the same exception object. Errors
    // already in provider or local form must therefore come back as they are, not as equal copies.
    auto http = std::make_exception_ptr(ModelProviderError::http(500));
    EXPECT_EQ(normalized(http), http);
    auto local = std::make_exception_ptr(LocalAIError::connectionFailed());
    EXPECT_EQ(normalized(local), local);

    // A stopped task always surfaces as a cancellation, even when the transport saw a time-out.
    std::stop_source stop;
    stop.request_stop();
    // The token applies to work run inside the callback, and the stop was requested beforehand, so
    // the task counts as stopped from the start.
    task::withStopToken(stop.get_token(), [&] {
        EXPECT_TRUE(isCancellation(normalized(std::make_exception_ptr(HttpError(HttpError::Kind::timedOut, "")))));
        // This same error came back unchanged above; only the stop makes it a cancellation now.
        EXPECT_TRUE(isCancellation(normalized(http)));
    });
}

TEST(ModelProviderSessionTest, AppliesTheProviderTimeOuts) {
    // The values set here differ from the expected ones on purpose. The 5 seconds must become 60
    // and the proxy must be switched off, which shows that the session overrides the caller's
    // settings and does not just fill gaps.
    HttpSessionConfiguration configuration;
    configuration.requestTimeout = std::chrono::seconds(5);
    configuration.useSystemProxy = true;
    auto session = modelProviderSession(configuration);
    EXPECT_EQ(session->configuration().requestTimeout, std::chrono::seconds(60));
    EXPECT_EQ(session->configuration().resourceTimeout, std::chrono::seconds(3600));
    EXPECT_FALSE(session->configuration().useSystemProxy);
}

}  // namespace
}  // namespace tessal
