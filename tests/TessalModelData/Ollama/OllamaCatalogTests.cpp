/*
 * Checks how the client reads the engine's model list, running list and show answers, and how
 * these shape later chat, pull and model lookups. A test scripts answers per path on a local
 * engine, calls a client, then compares the result, the raised error or the requests the engine
 * recorded. Most tests contrast a built-in client, which drops or refuses remote models, with one
 * for a configured connection, which accepts them. Show answers are remembered inside a client, so
 * tests about that memory keep one client for the whole sequence and count requests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "Platform/Locale.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalLocalization/TessalResourceLanguage.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"

namespace tessal {
namespace {

using namespace test;

// Builds a model as a list would return it, with size 0 and no details. Leaving the capabilities
// out means the list said nothing about them, which is what sends the client to the show request
// in the tests below.
LocalModel listedModel(std::string name, std::optional<std::vector<std::string>> capabilities = std::nullopt) {
    return LocalModel{std::move(name), 0, std::nullopt, std::nullopt, std::move(capabilities)};
}

// The same answer is read by both kinds of client. Names with a space or of 513 characters are
// dropped by both; remote entries are dropped only by the built-in one.
TEST_F(OllamaClientTest, ModelListsAreFilteredAndSorted) {
    std::string longName(513, 'a');
    // An entry can be remote by its remote_host or by its name alone, as with gpt-oss:20b-cloud.
    // An empty remote_host, as on gemma3:12b, counts as local.
    Json tags = {{"models", Json::array({
                                {{"name", "Qwen3:8b"}, {"size", 1}},
                                {{"name", "llama3:70b"}},
                                {{"name", "llama3:8b"}, {"details", {{"parameter_size", "8B"}}}},
                                {{"name", "gemma3:12b"}, {"remote_host", ""}},
                                {{"name", "far:1b"}, {"remote_host", "https://example.invalid"}},
                                {{"name", "gpt-oss:20b-cloud"}},
                                {{"name", "with space"}},
                                {{"name", longName}},
                            })}};
    engine.answer("GET", "/api/tags", 200, tags.dump());
    std::vector<std::string> names;
    for (const auto& model : builtIn()->models()) names.push_back(model.name);
    // The order ignores case and compares numbers by value: Qwen3 comes after llama3, though a
    // capital Q sorts first by bytes, and 8b comes before 70b, though the character 7 sorts before
    // 8.
    EXPECT_EQ(names, (std::vector<std::string>{"gemma3:12b", "llama3:8b", "llama3:70b", "Qwen3:8b"}));

    names.clear();
    for (const auto& model : configured()->models()) names.push_back(model.name);
    EXPECT_EQ(names, (std::vector<std::string>{"far:1b", "gemma3:12b", "gpt-oss:20b-cloud", "llama3:8b", "llama3:70b",
                                               "Qwen3:8b"}));

    // Indexes follow the sorted order, so 1 is llama3:8b, 2 is llama3:70b and 3 is Qwen3:8b. A
    // missing size reads as 0 and a missing quantization stays empty; neither makes the entry
    // invalid.
    auto models = builtIn()->models();
    EXPECT_EQ(models[1].parameterSize, "8B");
    EXPECT_FALSE(models[1].quantization);
    EXPECT_EQ(models[2].size, 0);
    EXPECT_EQ(models[3].size, 1);
}

// A missing models key is an error, while an empty models array is a valid answer with nothing in
// it. The two must stay apart, or a broken answer would look like an engine without models.
TEST_F(OllamaClientTest, ListAnswersThatDoNotDecodeAreMalformed) {
    engine.answer("GET", "/api/tags", 200, R"({"items":[]})");
    engine.answer("GET", "/api/ps", 200, R"({"models":[]})");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->models(); })),
              LocalAIError::invalidResponse(TessalModelDataText::malformedModelList()));
    EXPECT_TRUE(builtIn()->runningModels().empty());
}

TEST_F(OllamaClientTest, RunningListOfAConnectionIsUnfilteredAndUnsorted) {
    engine.answer("GET", "/api/ps", 200,
                  R"({"models":[{"name":"z:1b"},{"name":"far:1b","remote_model":"x"},{"name":"a:1b"}]})");
    std::vector<std::string> names;
    for (const auto& model : configured()->runningModels()) names.push_back(model.name);
    EXPECT_EQ(names, (std::vector<std::string>{"z:1b", "far:1b", "a:1b"}));
    names.clear();
    // The built-in client leaves out the entry with a remote_model but still keeps the engine's
    // order, so z:1b stays ahead of a:1b.
    for (const auto& model : builtIn()->runningModels()) names.push_back(model.name);
    EXPECT_EQ(names, (std::vector<std::string>{"z:1b", "a:1b"}));
}

// The status decides before the size: an error answer is read only as far as its
// message needs, however long it is; only a successful answer can be too large.
TEST(OllamaCatalogBodies, StatusDecidesBeforeTheSizeOfTheBody) {
    const std::string boom = R"({"error":"boom"})";
    // Trailing spaces keep the JSON valid, so size is the only thing that changes. The requested
    // size must be at least that of the text, since the unsigned subtraction would otherwise wrap.
    auto padded = [&](std::size_t size) { return boom + std::string(size - boom.size(), ' '); };
    auto validTags = [](std::size_t size) {
        std::string body = R"({"models":[]})";
        return body + std::string(size - body.size(), ' ');
    };
    const std::size_t list = OllamaClient::maximumModelListBytes;
    const std::size_t metadata = OllamaClient::maximumModelMetadataBytes;
    struct Case {
        std::string name;
        int tagsStatus;
        std::string tagsBody;
        int showStatus;
        std::string showBody;
        LocalAIError expected;  // of the model list, and of the show request when the list passes
    };
    // Both error bodies exceed the limit of a successful answer and still yield their message
    // "boom". The last body is nothing but spaces and would not decode, so the expected size error
    // shows that the limit is applied before decoding.
    const std::vector<Case> cases{
        {"list error of 9 MiB", 500, padded(9 * 1024 * 1024), 200, "{}", LocalAIError::httpError(500, "boom")},
        {"list of 8 MiB + 1", 200, validTags(list + 1), 200, "{}",
         LocalAIError::invalidResponse(TessalModelDataText::modelListTooLarge())},
        {"metadata error over 4 MiB", 200, R"({"models":[]})", 500, padded(metadata + 1),
         LocalAIError::httpError(500, "boom")},
        {"metadata of 4 MiB + 1", 200, R"({"models":[]})", 200, std::string(metadata + 1, ' '),
         LocalAIError::invalidResponse(TessalModelDataText::modelMetadataTooLarge())},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Each case has its own engine, so no answer carries over. It is started once its answers
        // are scripted, and the client takes its address after that.
        OllamaScriptedEngine peer;
        peer.answer("GET", "/api/tags", item.tagsStatus, item.tagsBody);
        peer.answer("POST", "/api/show", item.showStatus, item.showBody);
        // Chat and pull are scripted to succeed, so an error from either can only come from the
        // list request ahead of them.
        peer.stream("/api/chat", {chatLine("ok", true)});
        peer.stream("/api/pull", {R"({"status":"success"})"
                                  "\n"});
        peer.start();
        OllamaClient client(peer.baseURL());
        // True for the first two cases, whose list request fails. The other two have a valid list
        // and fail at the show request.
        if (item.tagsStatus != 200 || item.tagsBody.size() > list) {
            // The chat and the pull begin with the same list request.
            EXPECT_EQ(localError(failureOf([&] { client.models(); })), item.expected);
            EXPECT_EQ(localError(failureOf([&] { client.chat("qwen3", helloConversation(), std::nullopt, nullptr); })),
                      item.expected);
            EXPECT_EQ(localError(failureOf([&] { client.pull("qwen3", nullptr); })), item.expected);
        } else {
            // The model carries no capabilities, so the client has to ask for its metadata and
            // meets the scripted failure.
            EXPECT_EQ(localError(failureOf([&] { client.thinkingControlSupport(listedModel("m:1b")); })),
                      item.expected);
        }
    }
}

// A model can look local by its name and listing and turn out remote only in its show answer, so
// the built-in client has to check there too.
TEST_F(OllamaClientTest, MetadataOfARemoteModelIsRefusedByTheBuiltInEngine) {
    engine.answer("POST", "/api/show", 200, R"({"remote_model":"big","capabilities":["completion"]})");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->thinkingControlSupport(listedModel("big:1b")); })),
              LocalAIError::cloudModelNotAllowed());
    // The connection accepts the same answer. The result is unsupported because the capabilities
    // name completion but not thinking.
    EXPECT_EQ(configured()->thinkingControlSupport(listedModel("big:1b")), TessalModelThinkingSupport::unsupported());
    Json sent = Json::parse(engine.received("/api/show").at(0).body);
    // Compares the whole body, so an additional key would fail the test as well.
    EXPECT_EQ(sent, (Json{{"model", "big:1b"}, {"verbose", false}}));
}

TEST_F(OllamaClientTest, RequestedContextRespectsTheAdvertisedMaximum) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"llama3:8b"}]})");
    engine.answer("POST", "/api/show", 200, R"({"model_info":{"llama.context_length":8192}})");
    engine.stream("/api/chat", {chatLine("ok", true)});

    // Without a context setting the fallback is asked for and no show request is made.
    builtIn()->chat("llama3:8b", helloConversation(), std::nullopt, nullptr);
    // The fallback is sent although this model advertises only 8192: without a setting nobody has
    // asked for its maximum.
    EXPECT_EQ(lastChatBody()["options"]["num_ctx"], 32768);
    EXPECT_TRUE(engine.received("/api/show").empty());

    // 32768 is above the advertised 8192, so the turn is refused with the maximum in the message
    // instead of being lowered silently. The expected text formats the number for the selected
    // language, as a fixed spelling would fit only some languages.
    ModelSettings tooLarge;
    tooLarge.contextTokens = 32768;
    EXPECT_EQ(providerError(failureOf(
                  [&] { configuredWith(tooLarge)->chat("llama3:8b", helloConversation(), std::nullopt, nullptr); })),
              ModelProviderError::invalidSettings(TessalModelDataText::ollamaMaximumContext(
                  locale::formatInteger(8192, toRaw(resolved(tessalResourceLanguageSelection())), true))));
    // A setting equal to the maximum is allowed, so the check refuses only values above 8192.
    ModelSettings fits;
    fits.contextTokens = 8192;
    configuredWith(fits)->chat("llama3:8b", helloConversation(), std::nullopt, nullptr);
    EXPECT_EQ(lastChatBody()["options"]["num_ctx"], 8192);
}

// The name coder finds coder:latest, so a missing tag stands for latest. The list gives no
// capabilities, so the show answer decides, and it lacks tools. An unlisted name fails as not
// installed, and the error carries the name as it was asked for.
TEST_F(OllamaClientTest, DevelopmentModelOfAConnectionNeedsTools) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"coder:latest"}]})");
    engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion"]})");
    EXPECT_EQ(providerError(failureOf([&] { configured()->developmentModel("coder", false, AgentEffort::automatic); })),
              ModelProviderError::unsupportedTools());
    EXPECT_EQ(localError(failureOf([&] { configured()->developmentModel("other", false, AgentEffort::automatic); })),
              LocalAIError::modelNotInstalled("other"));
}

TEST_F(OllamaClientTest, ThinkingSettingsNeedAMatchingAdvertisedValue) {
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"think:1b"},{"name":"plain:1b","capabilities":["completion"]}]})");
    engine.answer("POST", "/api/show", 200, R"({"thinking":{"values":[true,false,"low","medium"]}})");
    engine.stream("/api/chat", {chatLine("ok", true)});
    // Runs one turn and returns the think value that was sent, or nothing when the key is absent.
    // Absent and false must stay distinct, because false is itself a value the engine can be sent.
    auto thinkSent = [&](const ModelSettings& settings, const std::string& model) {
        configuredWith(settings)->chat(model, helloConversation(), std::nullopt, nullptr);
        Json body = lastChatBody();
        return body.contains("think") ? std::optional<Json>(body["think"]) : std::nullopt;
    };
    ModelSettings high;
    high.thinkingLevel = TessalModelThinkingLevel::high;
    // High is not among the advertised values, so the key is left out and the turn still goes
    // through. Medium is advertised and sent as a string, and thinking turned off is sent as the
    // boolean false.
    EXPECT_FALSE(thinkSent(high, "think:1b"));
    ModelSettings medium;
    medium.thinkingLevel = TessalModelThinkingLevel::medium;
    EXPECT_EQ(thinkSent(medium, "think:1b"), Json("medium"));
    ModelSettings off;
    off.thinking = false;
    EXPECT_EQ(thinkSent(off, "think:1b"), Json(false));

    // A listed model without the capability and nothing cached is not asked about.
    auto before = engine.received("/api/show").size();
    EXPECT_FALSE(thinkSent(off, "plain:1b"));
    EXPECT_EQ(engine.received("/api/show").size(), before);

    auto client = configuredWith({});
    EXPECT_EQ(client->thinkingControlSupport(listedModel("think:1b")),
              TessalModelThinkingSupport::withLevels(TessalModelThinkingLevels(
                  {TessalModelThinkingLevel::low, TessalModelThinkingLevel::medium}, true, true)));
}

// Without a thinking setting the effort asks for a level, and only one the model's
// remembered support declares.
TEST_F(OllamaClientTest, EffortLevelNeedsADeclaredLevel) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"m:1b"},{"name":"unknown:1b"}]})");
    // The answer depends on the model in the request body: m:1b declares medium and high, any
    // other model declares nothing.
    engine.respond("POST", "/api/show", [](const std::string& body) -> std::pair<int, std::string> {
        if (shownModel(body) == "m:1b") return {200, R"({"thinking":{"values":["medium","high"]}})"};
        return {200, "{}"};
    });
    engine.stream("/api/chat", {chatLine("ok", true)});
    // One client serves all the turns, because remembered support belongs to the client that asked
    // for it.
    auto client = builtIn();
    auto thinkSent = [&](const std::string& model, AgentEffort effort) {
        client->chat(TessalChatInferenceRequest(model, helloConversation(),
                                                TessalChatInferenceConfiguration(std::nullopt, effort)),
                     nullptr);
        Json body = lastChatBody();
        return body.contains("think") ? std::optional<Json>(body["think"]) : std::nullopt;
    };
    // Nothing is remembered before the model's show answer was seen.
    EXPECT_FALSE(thinkSent("m:1b", AgentEffort::deep));
    // This call fills the memory. From here deep maps to the declared high, quick finds no level
    // of its own among medium and high, and automatic asks for none.
    client->thinkingControlSupport(listedModel("m:1b"));
    EXPECT_FALSE(thinkSent("m:1b", AgentEffort::quick));
    EXPECT_EQ(thinkSent("m:1b", AgentEffort::deep), Json("high"));
    EXPECT_FALSE(thinkSent("m:1b", AgentEffort::automatic));
    EXPECT_FALSE(thinkSent("unknown:1b", AgentEffort::deep));
}

TEST_F(OllamaClientTest, ShowAnswersAreAskedAgainAfterAPullOrWhenForgotten) {
    // The pull begins with a list request, so the list needs an answer even though it is empty.
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion","thinking"]})");
    engine.stream("/api/pull", {R"({"status":"success"})"
                                "\n"});
    auto client = builtIn();
    auto model = listedModel("qwen3:8b");
    client->thinkingControlSupport(model);
    client->thinkingControlSupport(model);
    client->thinkingControlSupport(listedModel("other:1b"));
    // Three calls make two requests: the repeat for qwen3:8b is answered from memory, and other:1b
    // needs a request of its own.
    EXPECT_EQ(engine.received("/api/show").size(), 2u);

    // A pull may replace the model under the same name, so its remembered answer is dropped and
    // the count goes to 3. Forgetting explicitly has the same effect and brings it to 4.
    client->pull("qwen3:8b", nullptr);
    client->thinkingControlSupport(model);
    EXPECT_EQ(engine.received("/api/show").size(), 3u);

    client->forgetModelMetadata();
    client->thinkingControlSupport(model);
    EXPECT_EQ(engine.received("/api/show").size(), 4u);
}

TEST_F(OllamaClientTest, FailedShowRequestsAreNotRemembered) {
    // Atomic because the engine answers while the test's thread waits inside the client call.
    std::atomic<int> answered{0};
    engine.respond("POST", "/api/show", [&](const std::string&) -> std::pair<int, std::string> {
        if (++answered == 1) return {500, R"({"error":"busy"})"};
        return {200, R"({"capabilities":["thinking"]})"};
    });
    auto client = builtIn();
    EXPECT_EQ(localError(failureOf([&] { client->thinkingControlSupport(listedModel("m:1b")); })),
              LocalAIError::httpError(500, "busy"));
    // The second call reaches the engine again, so the failure was not kept. A thinking capability
    // without a list of values gives plain on-or-off support.
    EXPECT_EQ(client->thinkingControlSupport(listedModel("m:1b")), TessalModelThinkingSupport::boolean());
    EXPECT_EQ(engine.received("/api/show").size(), 2u);
}

}  // namespace
}  // namespace tessal
