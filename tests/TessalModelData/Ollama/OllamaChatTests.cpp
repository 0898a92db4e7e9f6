/*
 * Checks whole chat turns: what the client sends, how it turns the streamed lines into tokens and
 * an answer, and which error ends a turn that goes wrong. A scripted engine serves the model list,
 * which is consulted before the chat request, and then the chunks of the stream. Tokens reach a
 * callback as they arrive, so tests compare them separately from the returned answer or the error.
 * The last tests count list, show and chat requests to pin down when earlier answers are reused,
 * with a manual clock setting the age of the list.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <set>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "Platform/Clock.h"
#include "Platform/LineReader.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"

namespace tessal {
namespace {

using namespace test;

// Returns the same text for any image, so a test can find that text in the sent message, and
// counts its calls, so a test can tell that no recognition took place.
class FixedRecognizer : public TessalImageTextRecognizing {
public:
    std::string recognizeText(const TessalImageAttachment&) override {
        ++calls;
        return "TEXT IN IMAGE";
    }
    int calls = 0;
};

// Only the eight signature bytes are those of a PNG; the rest is filler, so these tests work only
// while nothing decodes the picture. The explicit length of 8 fixes how many bytes of the literal
// are taken.
std::vector<ChatMessage> conversationWithImage() {
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    TessalImageAttachment image(Uuid::random(), "shot.png", "image/png", png);
    return {ChatMessage::make("user", "What is this?", {image})};
}

// The listed model is found under the short name, and the request carries that short name just as
// the caller gave it.
TEST_F(OllamaClientTest, ChatStreamsTokensInOrderAndSendsTheRequestedName) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    // Lines holding only white space between events are skipped: they produce neither a token nor
    // an error.
    engine.stream("/api/chat", {chatLine("Hel"), "\n", chatLine("lo"), "  \t\n", chatLine(" there", true)});
    std::vector<std::string> tokens;
    auto answer = builtIn()->chat("qwen3", helloConversation(), std::string("  Be brief.  "),
                                  [&](std::string_view piece) { tokens.emplace_back(piece); });
    EXPECT_EQ(answer, "Hello there");
    // The callback gets one call per content piece, and the answer is the pieces joined without
    // change, including the leading space of the last one.
    EXPECT_EQ(tokens, (std::vector<std::string>{"Hel", "lo", " there"}));

    auto sent = engine.received("/api/chat");
    // Stops the test here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(sent.size(), 1u);
    Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body["model"], "qwen3");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["keep_alive"], "5m");
    EXPECT_FALSE(body.contains("think"));
    // The prompt keeps its surrounding spaces. Trimming serves only to decide whether it is blank,
    // as the next test shows.
    EXPECT_EQ(body["messages"][0], (Json{{"role", "system"}, {"content", "  Be brief.  "}}));
    EXPECT_EQ(body["messages"][1], (Json{{"role", "user"}, {"content", "Hello"}}));
    // With no settings, the context and temperature still get defaults, while top_p and think are
    // left out so that the engine's own choice applies.
    EXPECT_EQ(body["options"]["num_ctx"], 32768);
    EXPECT_EQ(body["options"]["temperature"], 0.3);
    EXPECT_FALSE(body["options"].contains("top_p"));
}

TEST_F(OllamaClientTest, BlankSystemPromptAddsNoSystemMessage) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    engine.stream("/api/chat", {chatLine("ok", true)});
    builtIn()->chat("qwen3", helloConversation(), std::string(" \n "), nullptr);
    Json body = lastChatBody();
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
}

// The client estimates the prompt's tokens and grants the answer at most what is left of the
// context. With 8192 and an estimate of 7000 that is 1192. An estimate of 7700 would leave 492,
// and the turn is refused before anything is sent.
TEST_F(OllamaClientTest, OutputBudgetFollowsTheContextLeft) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    // The model's own maximum of 40960 is well above the setting, so 8192 is the limit that counts
    // here.
    engine.answer("POST", "/api/show", 200, R"({"model_info":{"qwen3.context_length":40960}})");
    engine.stream("/api/chat", {chatLine("ok", true)});
    ModelSettings settings;
    settings.contextTokens = 8192;
    auto connection = configuredWith(settings);

    // A message whose encoded form makes the estimate exactly `estimate`.
    auto conversationOf = [](int estimate) {
        std::string overhead = Json::array({{{"role", "user"}, {"content", ""}}}).dump();
        return std::vector<ChatMessage>{ChatMessage::make("user", std::string(estimate - 2048 - overhead.size(), 'a'))};
    };
    struct Case {
        int estimate;
        std::optional<int> numPredict;  // none: refused before sending
    };
    for (const auto& item : {Case{7000, 1192}, Case{7700, std::nullopt}}) {
        SCOPED_TRACE(item.estimate);
        // The engine keeps its requests across both cases, so each case compares with the count at
        // its own start.
        auto before = engine.received("/api/chat").size();
        TessalChatInferenceRequest request("qwen3", conversationOf(item.estimate),
                                           TessalChatInferenceConfiguration(std::nullopt, AgentEffort::quick));
        if (item.numPredict) {
            connection->chat(request, nullptr);
            auto sent = engine.received("/api/chat");
            ASSERT_EQ(sent.size(), before + 1);
            Json options = Json::parse(sent.back().body)["options"];
            EXPECT_EQ(options["num_ctx"], 8192);
            EXPECT_EQ(options["num_predict"], *item.numPredict);
        } else {
            EXPECT_EQ(localError(failureOf([&] { connection->chat(request, nullptr); })),
                      LocalAIError::invalidResponse(TessalModelDataText::ollamaChatContextExceeded()));
            // An unchanged count shows that the refusal came before the request and not from the
            // engine.
            EXPECT_EQ(engine.received("/api/chat").size(), before);
        }
    }
}

// An error can arrive inside a stream that began with success. Tokens already handed out are not
// taken back, so the caller sees "partial" and then the failure. A configured connection replaces
// the engine's text with a general message and uses a different error type.
TEST_F(OllamaClientTest, ErrorEventShowsTheEngineTextOnlyForTheBuiltInEngine) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    engine.stream("/api/chat", {chatLine("partial"), R"({"error":"out of memory"})"
                                                     "\n"});
    std::vector<std::string> tokens;
    auto onToken = [&](std::string_view piece) { tokens.emplace_back(piece); };
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("qwen3", helloConversation(), std::nullopt, onToken); })),
              LocalAIError::invalidResponse("out of memory"));
    EXPECT_EQ(tokens, std::vector<std::string>{"partial"});
    EXPECT_EQ(
        providerError(failureOf([&] { configured()->chat("qwen3", helloConversation(), std::nullopt, nullptr); })),
        ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError()));
}

TEST_F(OllamaClientTest, StreamedErrorBodyIsReadOnlyToItsFirst4096Bytes) {
    // The last argument is the HTTP status, so this stream is an error answer whose body is short
    // enough to be read whole.
    engine.stream("/api/chat", {Json{{"error", "short"}}.dump()}, true, std::nullopt, 400);
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("qwen3", helloConversation(), std::nullopt, nullptr); })),
              LocalAIError::httpError(400, "short"));

    OllamaScriptedEngine big;
    big.answer("GET", "/api/tags", 200, kOllamaTags);
    // The body is over 10000 bytes, so the first 4096 end inside the string. The cut text is not
    // valid JSON, no message can be taken from it, and the error carries the status with an empty
    // text.
    big.stream("/api/chat", {Json{{"error", std::string(10000, 'e')}}.dump()}, true, std::nullopt, 500);
    big.start();
    OllamaClient client(big.baseURL());
    EXPECT_EQ(localError(failureOf([&] { client.chat("qwen3", helloConversation(), std::nullopt, nullptr); })),
              LocalAIError::httpError(500, ""));
}

// Each case ends a stream in a different way and states both the error and the tokens delivered
// before it. The tokens matter because the caller has already received them when the turn fails.
TEST(OllamaChatStream, StreamEndings) {
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        // False makes the engine drop the connection without finishing the body, which is a failed
        // connection. A body that ends properly without a done event is an incomplete stream
        // instead.
        bool endBody;
        LocalAIError expected;
        std::vector<std::string> tokens;
    };
    const std::string prefix = R"({"message":{"content":")";
    const std::string suffix = R"("}})";
    // The content length that makes a line exactly as long as allowed: the maximum less the 23
    // bytes before the content and the 3 after it. The last case adds one letter to go just over.
    const std::size_t fullContent = LineReader::maximumLineBytes - prefix.size() - suffix.size();
    // Thinking text yields no token and does not count as an answer. White space is passed on as
    // tokens, but an answer of nothing else is refused at the end. The first over-long line has no
    // line break, so the limit has to apply while the line is still being collected. Valid JSON
    // that is not an object is treated like text that is not JSON.
    const std::vector<Case> cases{
        {"no done", {chatLine("Hi")}, true, LocalAIError::incompleteStream(), {"Hi"}},
        {"only thinking",
         {R"({"message":{"role":"assistant","content":"","thinking":"hmm"},"done":false})"
          "\n",
          R"({"done":true})"
          "\n"},
         true,
         LocalAIError::invalidResponse(TessalModelDataText::ollamaChatNoAnswer()),
         {}},
        {"white space answer",
         {chatLine("  "), chatLine("\n", true)},
         true,
         LocalAIError::invalidResponse(TessalModelDataText::ollamaChatNoAnswer()),
         {"  ", "\n"}},
        {"closed mid-stream", {chatLine("Hi")}, false, LocalAIError::connectionFailed(), {"Hi"}},
        {"not JSON",
         {chatLine("Hi"), "{oops\n"},
         true,
         LocalAIError::invalidResponse(TessalModelDataText::malformedStreamingData()),
         {"Hi"}},
        {"not an object",
         {chatLine("Hi"), "[1]\n"},
         true,
         LocalAIError::invalidResponse(TessalModelDataText::malformedStreamingData()),
         {"Hi"}},
        {"over-long line",
         {chatLine("Hi"), std::string(LineReader::maximumLineBytes + 10, 'x')},
         true,
         LocalAIError::invalidResponse(TessalModelDataText::responseLineTooLarge()),
         {"Hi"}},
        {"one byte over two mebibytes",
         {prefix + std::string(fullContent + 1, 'a') + suffix + "\n"},
         true,
         LocalAIError::invalidResponse(TessalModelDataText::responseLineTooLarge()),
         {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        OllamaScriptedEngine peer;
        peer.answer("GET", "/api/tags", 200, kOllamaTags);
        peer.stream("/api/chat", item.chunks, item.endBody);
        peer.start();
        OllamaClient client(peer.baseURL());
        std::vector<std::string> tokens;
        // The error is kept rather than checked inside the call, so the tokens gathered up to the
        // failure can be compared as well.
        auto error = failureOf([&] {
            client.chat("qwen3", helloConversation(), std::nullopt,
                        [&](std::string_view piece) { tokens.emplace_back(piece); });
        });
        EXPECT_EQ(localError(error), item.expected);
        EXPECT_EQ(tokens, item.tokens);
    }
}

// The counterpart of the case one byte over: the limit itself is allowed, and the line break is
// not part of the count.
TEST_F(OllamaClientTest, LineOfExactlyTwoMebibytesIsDecoded) {
    const std::string prefix = R"({"message":{"content":")";
    const std::string suffix = R"("},"done":true})";
    std::string line = prefix + std::string(LineReader::maximumLineBytes - prefix.size() - suffix.size(), 'a') + suffix;
    // Guards the arithmetic above. With a shorter line the test would pass without touching the
    // limit.
    ASSERT_EQ(line.size(), LineReader::maximumLineBytes);
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    engine.stream("/api/chat", {line + "\n"});
    auto answer = builtIn()->chat("qwen3", helloConversation(), std::nullopt, nullptr);
    // The line is 38 bytes of frame and the rest content, and all of that content arrives. Its
    // single event holds both content and done, so the content of a final event must be used too.
    EXPECT_EQ(answer.size(), line.size() - prefix.size() - suffix.size());
}

// An empty object neither adds text nor ends the stream, and unknown keys are ignored. Reading
// stops at the done event, so the line after it does not reach the answer.
TEST_F(OllamaClientTest, UnknownKeysAndEmptyObjectsChangeNothing) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    engine.stream("/api/chat", {"{}\n",
                                R"({"surprise":[1,2],"message":{"content":"A","extra":1}})"
                                "\n",
                                chatLine("B", true), chatLine("never read")});
    EXPECT_EQ(builtIn()->chat("qwen3", helloConversation(), std::nullopt, nullptr), "AB");
}

TEST_F(OllamaClientTest, StalledStreamEndsOnCancellationOrIdleTimeOut) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    // The engine sends one chunk and then goes silent with the connection open, so only the
    // client's side can end the turn.
    engine.stream("/api/chat", {chatLine("Hi")}, true, 1);

    std::vector<std::string> tokens;
    // Tells the test's thread that the stream is under way. A promise can be set only once, so
    // this relies on the script delivering a single token.
    std::promise<void> firstToken;
    std::exception_ptr cancelled;
    auto client = builtIn();
    Task task([&] {
        // The failure is caught inside the task and stored, so that the test can rethrow it on its
        // own thread afterwards.
        cancelled = failureOf([&] {
            client->chat("qwen3", helloConversation(), std::nullopt, [&](std::string_view piece) {
                tokens.emplace_back(piece);
                firstToken.set_value();
            });
        });
    });
    // Cancelling only after the first token makes sure that a running stream is interrupted and
    // not a turn that has yet to begin. The limit of 20 seconds keeps a broken stream from hanging
    // the test.
    ASSERT_EQ(firstToken.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    task.cancel();
    // The task writes both the tokens and the stored failure, so they may be read only after the
    // join.
    task.join();
    EXPECT_THROW(std::rethrow_exception(cancelled), CancellationError);
    EXPECT_EQ(tokens, std::vector<std::string>{"Hi"});

    // Nobody cancels the second turn: 300 milliseconds of silence end it, and it is reported as a
    // failed connection rather than as a cancellation.
    OllamaClient::Timeouts quick;
    quick.transfer = std::chrono::milliseconds(300);
    EXPECT_EQ(localError(failureOf([&] { builtIn(quick)->chat("qwen3", helloConversation(), std::nullopt, nullptr); })),
              LocalAIError::connectionFailed());
}

// The listed far:1b is refused for its remote_host. The name gpt:cloud is not listed at all, yet
// is refused as a cloud model rather than as missing, so the name alone is enough. The unknown
// role fails even though qwen3 is installed.
TEST_F(OllamaClientTest, ModelMustBeInstalledAndLocal) {
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"qwen3:latest"},{"name":"far:1b","remote_host":"https://example.invalid"}]})");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("llama3", helloConversation(), std::nullopt, nullptr); })),
              LocalAIError::modelNotInstalled("llama3"));
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("far:1b", helloConversation(), std::nullopt, nullptr); })),
              LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("gpt:cloud", helloConversation(), std::nullopt, nullptr); })),
              LocalAIError::cloudModelNotAllowed());
    std::vector<ChatMessage> odd{ChatMessage::make("tool", "x")};
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("qwen3", odd, std::nullopt, nullptr); })),
              LocalAIError::invalidResponse(TessalModelDataText::unsupportedMessageRole()));
    // Covers all four refusals at once: none of them let a chat request out.
    EXPECT_TRUE(engine.received("/api/chat").empty());
}

TEST_F(OllamaClientTest, ImagesGoToVisionModelsAndBecomeTextForOthers) {
    // Both entries state their capabilities, so the list alone decides whether a model takes
    // images.
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"vis:1b","capabilities":["completion","vision"]},)"
                  R"({"name":"plain:1b","capabilities":["completion"]}]})");
    engine.stream("/api/chat", {chatLine("seen", true)});
    // The test keeps its own pointer to the recognizer so that it can read the call count after
    // each turn.
    auto recognizer = std::make_shared<FixedRecognizer>();
    OllamaClient client(engine.baseURL(), HttpSessionConfiguration{}, recognizer);
    auto messages = conversationWithImage();

    client.chat("vis:1b", messages, std::nullopt, nullptr);
    Json sent = Json::parse(engine.received("/api/chat").at(0).body);
    // A vision model gets the picture's bytes in base64, and the recognizer is not used. For the
    // other model the images key is absent and the recognized text is part of the message content.
    EXPECT_EQ(sent["messages"][0]["images"], Json::array({json::base64Encode(messages[0].images->at(0).data)}));
    EXPECT_EQ(recognizer->calls, 0);

    client.chat("plain:1b", messages, std::nullopt, nullptr);
    sent = Json::parse(engine.received("/api/chat").at(1).body);
    EXPECT_FALSE(sent["messages"][0].contains("images"));
    EXPECT_NE(sent["messages"][0]["content"].get<std::string>().find("TEXT IN IMAGE"), std::string::npos);
    EXPECT_EQ(recognizer->calls, 1);
}

// A turn that needs the model's show answer three times (images on a model listed
// without capabilities, a context setting, a thinking setting) asks for it once.
TEST_F(OllamaClientTest, OneChatTurnAsksTheEngineForEachAnswerOnce) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"think:1b"}]})");
    engine.answer("POST", "/api/show", 200,
                  R"({"capabilities":["completion","thinking"],"model_info":{"x.context_length":40960}})");
    engine.stream("/api/chat", {chatLine("seen", true)});
    auto profile = ollamaConnectionTo(engine.baseURL());
    profile.settings.contextTokens = 8192;
    profile.settings.thinking = true;
    // The show answer names no vision, so the image has to be turned into text and the client
    // needs a recognizer.
    OllamaClient client(profile, std::nullopt, HttpSessionConfiguration{}, std::make_shared<FixedRecognizer>());

    client.chat("think:1b", conversationWithImage(), std::nullopt, nullptr);
    EXPECT_EQ(engine.received("/api/tags").size(), 1u);
    EXPECT_EQ(engine.received("/api/show").size(), 1u);
    EXPECT_EQ(engine.received("/api/chat").size(), 1u);
    Json body = lastChatBody();
    EXPECT_EQ(body["options"]["num_ctx"], 8192);
    EXPECT_EQ(body["think"], true);

    // The next turn, once the list is no longer fresh, lists the models again but knows
    // the model already.
    auto clock = std::make_shared<ManualClock>();
    // The clock is swapped in after the first turn. The turn right after the swap lists the models
    // again, and so does the one a full age later, giving 1 + 1 + 1 = 3 lists, while the show
    // answer is still remembered.
    client.applyTestSeams({nullptr, {}, clock});
    client.chat("think:1b", conversationWithImage(), std::nullopt, nullptr);
    clock->advance(OllamaClient::freshModelListAge);
    client.chat("think:1b", conversationWithImage(), std::nullopt, nullptr);
    EXPECT_EQ(engine.received("/api/tags").size(), 3u);
    EXPECT_EQ(engine.received("/api/show").size(), 1u);
}

// A turn within a few seconds of the last model list takes the model from it when the list
// names it as installed here; a list that does not, or an older one, is asked again.
TEST_F(OllamaClientTest, AFreshModelListThatNamesTheModelAnswersTheNextTurn) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3:latest"}]})");
    engine.stream("/api/chat", {chatLine("ok", true)});
    auto clock = std::make_shared<ManualClock>();
    auto client = builtIn();
    // Set before the first list, so that its age is measured on the manual clock and changes only
    // when the test advances it.
    client->applyTestSeams({nullptr, {}, clock});
    // Returns the total number of list requests so far, not those of the step, so an unchanged
    // number means that the list was reused.
    const auto tagsAfter = [&](const std::function<void()>& step) {
        step();
        return engine.received("/api/tags").size();
    };
    const auto chat = [&](const std::string& model) {
        // The returned step copies the model name, because the name passed in may be gone by the
        // time the step runs. The client outlives all steps and is taken by reference.
        return [&client, model] { client->chat(model, helloConversation(), std::nullopt, nullptr); };
    };

    EXPECT_EQ(tagsAfter([&] { client->models(); }), 1u);
    EXPECT_EQ(tagsAfter(chat("qwen3")), 1u);
    // Tests both sides of the limit: one millisecond short of the age the list is still reused,
    // and at exactly the age it is asked for again.
    clock->advance(OllamaClient::freshModelListAge - std::chrono::milliseconds(1));
    EXPECT_EQ(tagsAfter(chat("qwen3")), 1u);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(tagsAfter(chat("qwen3")), 2u);

    // A model the list does not name yet is asked of the engine, which now has it.
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3:latest"},{"name":"new:1b"}]})");
    // The list fetched just before is still fresh but does not name new:1b. Relying on it would
    // report an installed model as missing.
    EXPECT_EQ(tagsAfter(chat("new:1b")), 3u);
    EXPECT_EQ(lastChatBody()["model"], "new:1b");
    EXPECT_EQ(engine.received("/api/chat").size(), 4u);
}

// The refusals stay those of a fresh list: a model the reused list named as local that the
// engine then refuses is looked up again, and is found moved to the cloud or gone; a list
// that names the model as remote is never reused.
TEST_F(OllamaClientTest, AReusedModelListNeverLetsACloudOrRemovedModelThrough) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"far:1b"},{"name":"gone:1b"}]})");
    engine.stream("/api/chat", {chatLine("ok", true)});
    auto clock = std::make_shared<ManualClock>();
    auto client = builtIn();
    client->applyTestSeams({nullptr, {}, clock});
    // Leaves behind a fresh list that names both models as local. The clock is not advanced in
    // this test, so age is never the reason for a new list.
    client->chat("far:1b", helloConversation(), std::nullopt, nullptr);
    const auto refusal = [&](const std::string& model) {
        return localError(failureOf([&] { client->chat(model, helloConversation(), std::nullopt, nullptr); }));
    };

    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"far:1b","remote_host":"https://example.invalid"},{"name":"gone:1b"}]})");
    // From here the engine refuses chat requests, as it would for a model it no longer has.
    engine.answer("POST", "/api/chat", 404, R"({"error":"model not found"})");
    // The reused list lets the request out, the engine answers 404, and only then is the list
    // asked for again. That makes the second list and the second chat request, and the new list
    // turns the 404 into the cloud refusal.
    EXPECT_EQ(refusal("far:1b"), LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(engine.received("/api/tags").size(), 2u);
    EXPECT_EQ(engine.received("/api/chat").size(), 2u);

    // That list names far:1b as remote: the next turn asks before any request.
    EXPECT_EQ(refusal("far:1b"), LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(engine.received("/api/tags").size(), 3u);
    EXPECT_EQ(engine.received("/api/chat").size(), 2u);

    // The list of a moment ago names gone:1b; the engine removed it since.
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    // The same path with another outcome: the chat request goes out as the third, is refused, and
    // the fourth list no longer has the model. The caller learns that it is not installed instead
    // of seeing the bare 404.
    EXPECT_EQ(refusal("gone:1b"), LocalAIError::modelNotInstalled("gone:1b"));
    EXPECT_EQ(engine.received("/api/tags").size(), 4u);
    EXPECT_EQ(engine.received("/api/chat").size(), 3u);
}

}  // namespace
}  // namespace tessal
