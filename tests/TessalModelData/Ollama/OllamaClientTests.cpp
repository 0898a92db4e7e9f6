/*
 * Runs the engine client against scripted HTTP engines on loopback and checks both sides of the
 * exchange: what the client returns or throws, and what it sent. A test scripts answers by path,
 * calls the client, then reads the recorded requests. Chat and pull consult the model list first,
 * so their tests script /api/tags as well. Clients come in two kinds, built from a base URL or
 * from a connection profile, and several tests call both because they differ in error type, in
 * filtering and in how much engine text they pass on.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Images/TessalImageTextRecognizing.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaLineReader.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"
#include "TessalModelData/Ollama/OllamaUntrustedEngineError.h"
#include "TessalModelData/Ollama/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using test::OllamaScriptedEngine;

// The installed name has the :latest tag while the chat tests ask for plain "qwen3", so they also
// depend on the untagged name matching.
const std::string kTags =
    R"({"models":[{"name":"qwen3:latest","size":5,"details":{"parameter_size":"8B","quantization_level":"Q4_K_M"}}]})";

std::string chatLine(const std::string& content, bool done = false) {
    Json line = {{"model", "qwen3"}, {"message", {{"role", "assistant"}, {"content", content}}}, {"done", done}};
    // Without the line break the next chunk would run on into the same event.
    return line.dump() + "\n";
}

// Returns null when the body finishes normally; the pull tests use that to check for success.
template <typename Body>
std::exception_ptr failureOf(Body&& body) {
    try {
        body();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Rethrows the stored exception so that the catch clauses can sort it by type. An error of another
// family fails the test and is not converted.
LocalAIError localError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const LocalAIError& local) {
        return local;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a LocalAIError: " << other.what();
    }
    // Reached after a recorded failure. The comparison in the caller then runs against this
    // placeholder, which PullFailures also uses as its mark for success.
    return LocalAIError::workspace("none");
}

ModelProviderError providerError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelProviderError& provider) {
        return provider;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a ModelProviderError: " << other.what();
    }
    return ModelProviderError::invalidSettings("none");
}

// Leaves the settings at their defaults. Tests that need a context size or a thinking setting
// change the returned profile before they build a client from it.
ModelConnectionProfile connectionTo(const std::string& endpoint) {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Engine";
    profile.kind = ModelProviderKind::ollama;
    profile.endpoint = endpoint;
    return profile;
}

class OllamaClientTest : public ::testing::Test {
protected:
    void SetUp() override { engine.start(); }

    std::unique_ptr<OllamaClient> builtIn(OllamaClient::Timeouts timeouts = {}) {
        auto client = std::make_unique<OllamaClient>(engine.baseURL());
        // Seams are set after construction, before the first request. The null entry leaves the
        // listener check unreplaced, so these clients pass through the same check as one built
        // directly.
        client->applyTestSeams({nullptr, timeouts});
        return client;
    }

    std::unique_ptr<OllamaClient> configured(const std::optional<std::string>& key = std::nullopt) {
        return std::make_unique<OllamaClient>(connectionTo(engine.baseURL()), key);
    }

    std::vector<ChatMessage> hello() { return {ChatMessage::make("user", "Hello")}; }

    // Clients held by a test body are destroyed before this member, so the engine outlives them.
    OllamaScriptedEngine engine;
};

// ------------------------------------------------------------------ core

TEST(OllamaClientEndpoint, CanonicalEndpointFollowsTheBuiltInRule) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"http://localhost:11434/", "http://127.0.0.1:11434"},
        {"HTTP://LOCALHOST:11434", "http://127.0.0.1:11434"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"https://127.0.0.1:11434", std::nullopt},
        {"http://[::1]:11434", std::nullopt},
        {"http://127.0.0.1:11434/api", std::nullopt},
        {"http://user@127.0.0.1:11434", std::nullopt},
        {"http://127.0.0.1:11434?x=1", std::nullopt},
        {"http://127.0.0.1:11434#top", std::nullopt},
        {"http://127.0.0.1:0", std::nullopt},
        {"http://192.168.1.2:11434", std::nullopt},
        {"127.0.0.1:11434", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.input);
        if (item.expected) {
            EXPECT_EQ(OllamaClient::canonicalEndpoint(item.input), *item.expected);
        } else {
            auto error = failureOf([&] { OllamaClient::canonicalEndpoint(item.input); });
            EXPECT_EQ(localError(error), LocalAIError::invalidEndpoint());
        }
    }
}

TEST(OllamaClientEndpoint, BadBaseURLFailsAtTheFirstRequestNotAtConstruction) {
    // Construction accepts the https address without complaint; the endpoint rule is applied when
    // models() needs to send something.
    OllamaClient client("https://127.0.0.1:11434");
    EXPECT_EQ(localError(failureOf([&] { client.models(); })), LocalAIError::invalidEndpoint());
}

TEST(OllamaClientEndpoint, ErrorDetailKeepsFiveHundredCharactersOfTheEngineText) {
    std::string longText(600, 'x');
    // Too long a text is cut, 600 characters to 500, while a body without a usable error string
    // gives an empty detail and does not throw.
    EXPECT_EQ(OllamaClient::errorDetail(Json{{"error", longText}}.dump()), std::string(500, 'x'));
    EXPECT_EQ(OllamaClient::errorDetail("not json"), "");
    EXPECT_EQ(OllamaClient::errorDetail(R"({"error":5})"), "");
    EXPECT_EQ(OllamaClient::errorDetail(R"({"message":"x"})"), "");
}

TEST(OllamaClientEndpoint, DecodeLineAcceptsTwoMebibytesAndRefusesOneByteMore) {
    std::string prefix = R"({"message":{"content":")";
    std::string suffix = R"("}})";
    // The limit counts the whole line, not just the text in it. The prefix takes 23 bytes and the
    // suffix 3, so the content is maximumLineBytes minus 26 characters long.
    std::string fits = prefix + std::string(OllamaLineReader::maximumLineBytes - prefix.size() - suffix.size(), 'a') + suffix;
    ASSERT_EQ(fits.size(), OllamaLineReader::maximumLineBytes);
    auto event = OllamaClient::decodeLine<OllamaChatEvent>(fits);
    EXPECT_EQ(event.message->content->size(), fits.size() - prefix.size() - suffix.size());

    // One more character puts the line a single byte over the limit. It is still valid JSON, so
    // the size is what gets it refused.
    std::string tooLong = prefix + std::string(OllamaLineReader::maximumLineBytes - prefix.size() - suffix.size() + 1, 'a') + suffix;
    EXPECT_EQ(localError(failureOf([&] { OllamaClient::decodeLine<OllamaChatEvent>(tooLong); })),
              LocalAIError::invalidResponse(TessalModelDataText::responseLineTooLarge()));
    // An array is valid JSON but not an event object, and it counts as malformed data.
    EXPECT_EQ(localError(failureOf([&] { OllamaClient::decodeLine<OllamaChatEvent>("[1]"); })),
              LocalAIError::invalidResponse(TessalModelDataText::malformedStreamingData()));
}

TEST_F(OllamaClientTest, UntrustedListenerIsRefusedBeforeAnythingIsSent) {
    engine.answer("GET", "/api/tags", 200, kTags);
    OllamaClient client(engine.baseURL());
    // The replacement check receives the port and reports an untrusted listener whatever the port
    // is.
    client.applyTestSeams({[](std::uint16_t) { return OllamaListenerTrustResult::untrusted; }, {}});
    auto error = failureOf([&] { client.models(); });
    // This error has a type of its own, so it is rethrown for EXPECT_THROW and not passed through
    // localError.
    EXPECT_THROW(std::rethrow_exception(error), OllamaUntrustedEngineError);
    // Asked without a path, the engine lists what it received on any path. An empty list shows
    // that the check comes before the request, so no header or prompt could have gone out.
    EXPECT_TRUE(engine.received().empty());

    // The same client succeeds once the check changes its answer, so an earlier refusal is not
    // remembered.
    client.applyTestSeams({[](std::uint16_t) { return OllamaListenerTrustResult::trusted; }, {}});
    EXPECT_EQ(client.models().size(), 1u);
}

TEST_F(OllamaClientTest, ListenerOfTheCurrentUserIsTrustedByTheSystemCheck) {
    engine.answer("GET", "/api/tags", 200, kTags);
    OllamaClient client(engine.baseURL());  // the /proc check, not a stand-in
    EXPECT_EQ(client.models().size(), 1u);
}

TEST_F(OllamaClientTest, BearerKeyIsSentOnlyWhenPresent) {
    engine.answer("GET", "/api/tags", 200, kTags);
    // The surrounding spaces must be gone from the header. Requests are recorded in order, so
    // index 0 is the call with the key and index 1 the one without.
    configured(std::string("  secret-key  "))->models();
    configured()->models();
    auto requests = engine.received("/api/tags");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "Bearer secret-key");
    EXPECT_FALSE(requests[1].hasAuthorization);
}

TEST_F(OllamaClientTest, ErrorStatusReadsTheEngineTextOrTheStatus) {
    // One body has a readable error and the other is HTML, which yields an empty detail next to
    // the status.
    engine.answer("GET", "/api/tags", 404, R"({"error":"model list is gone"})");
    engine.answer("GET", "/api/ps", 500, "<html>oops</html>");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->models(); })), LocalAIError::httpError(404, "model list is gone"));
    EXPECT_EQ(localError(failureOf([&] { builtIn()->runningModels(); })), LocalAIError::httpError(500, ""));
    // A connection meets the same 404 body but reports the status alone, as a ModelProviderError.
    EXPECT_EQ(providerError(failureOf([&] { configured()->models(); })), ModelProviderError::http(404));
}

TEST_F(OllamaClientTest, StreamedErrorBodyIsReadOnlyToItsFirst4096Bytes) {
    std::string cutText(10000, 'e');
    // The last argument is the HTTP status. Chat reads its answer as a stream, so an error body
    // takes a different route here than in a plain GET.
    engine.stream("/api/chat", {Json{{"error", "short"}}.dump()}, true, std::nullopt, 400);
    engine.answer("GET", "/api/tags", 200, kTags);
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("qwen3", hello(), std::nullopt, nullptr); })),
              LocalAIError::httpError(400, "short"));

    OllamaScriptedEngine big;
    big.answer("GET", "/api/tags", 200, kTags);
    // The body is 10012 bytes long. Cut at 4096 it ends inside the JSON string and no longer
    // parses, so the expected detail is empty and not a shortened run of letters.
    big.stream("/api/chat", {Json{{"error", cutText}}.dump()}, true, std::nullopt, 500);
    big.start();
    OllamaClient client(big.baseURL());
    EXPECT_EQ(localError(failureOf([&] { client.chat("qwen3", hello(), std::nullopt, nullptr); })),
              LocalAIError::httpError(500, ""));
}

TEST(OllamaClientConnection, RefusedConnectionIsConnectionFailedForBothKinds) {
    int port = test::freeLoopbackPort();
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    OllamaClient builtIn(url);
    // With nothing listening on the port, both kinds of client report the same LocalAIError;
    // connection failures are not turned into provider errors.
    EXPECT_EQ(localError(failureOf([&] { builtIn.models(); })), LocalAIError::connectionFailed());
    OllamaClient configured(connectionTo(url), std::nullopt);
    EXPECT_EQ(localError(failureOf([&] { configured.models(); })), LocalAIError::connectionFailed());
}

TEST(OllamaClientConnection, ConnectionConstructorChecksKindAndKey) {
    auto wrongKind = connectionTo("http://127.0.0.1:11434");
    wrongKind.kind = ModelProviderKind::anthropic;
    // The endpoint itself is acceptable, so the wrong kind alone causes this error, and it comes
    // from the constructor.
    EXPECT_EQ(providerError(failureOf([&] { OllamaClient client(wrongKind, std::nullopt); })),
              ModelProviderError::invalidEndpoint());
    // A trailing line break makes the key invalid, though trailing spaces are trimmed elsewhere.
    // The message is left out of the comparison.
    EXPECT_EQ(providerError(failureOf([&] { OllamaClient client(connectionTo("http://127.0.0.1:11434"), "key\n"); }))
                  .kind(),
              ModelProviderError::Kind::invalidSettings);
}

// ------------------------------------------------------------------ chat

TEST_F(OllamaClientTest, ChatStreamsTokensInOrderAndSendsTheRequestedName) {
    engine.answer("GET", "/api/tags", 200, kTags);
    // The empty line and the line of white space must produce no token and no error. The space at
    // the start of " there" belongs to the answer and has to survive.
    engine.stream("/api/chat", {chatLine("Hel"), "\n", chatLine("lo"), "  \t\n", chatLine(" there", true)});
    std::vector<std::string> tokens;
    auto answer = builtIn()->chat("qwen3", hello(), std::string("  Be brief.  "),
                                  [&](std::string_view piece) { tokens.emplace_back(piece); });
    EXPECT_EQ(answer, "Hello there");
    EXPECT_EQ(tokens, (std::vector<std::string>{"Hel", "lo", " there"}));

    auto sent = engine.received("/api/chat");
    ASSERT_EQ(sent.size(), 1u);
    Json body = Json::parse(sent[0].body);
    // The request carries the name the caller gave, not the "qwen3:latest" that it matched in the
    // list.
    EXPECT_EQ(body["model"], "qwen3");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["keep_alive"], "5m");
    // The key must be absent, not present with a null or false value; the same goes for top_p
    // below.
    EXPECT_FALSE(body.contains("think"));
    // The system message comes first and keeps its outer spaces: the prompt is tested for being
    // blank but not trimmed.
    EXPECT_EQ(body["messages"][0], (Json{{"role", "system"}, {"content", "  Be brief.  "}}));
    EXPECT_EQ(body["messages"][1], (Json{{"role", "user"}, {"content", "Hello"}}));
    // These are the values a client built from a URL sends when the caller gives no settings.
    EXPECT_EQ(body["options"]["num_ctx"], 32768);
    EXPECT_EQ(body["options"]["temperature"], 0.3);
    EXPECT_FALSE(body["options"].contains("top_p"));
}

TEST_F(OllamaClientTest, BlankSystemPromptAddsNoSystemMessage) {
    engine.answer("GET", "/api/tags", 200, kTags);
    engine.stream("/api/chat", {chatLine("ok", true)});
    // A prompt of white space counts as no prompt, so the user message moves up to index 0. The
    // null callback shows that a caller may ignore the tokens.
    builtIn()->chat("qwen3", hello(), std::string(" \n "), nullptr);
    Json body = Json::parse(engine.received("/api/chat").at(0).body);
    ASSERT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["role"], "user");
}

TEST_F(OllamaClientTest, OutputBudgetFollowsTheContextLeft) {
    engine.answer("GET", "/api/tags", 200, kTags);
    engine.answer("POST", "/api/show", 200, R"({"model_info":{"qwen3.context_length":40960}})");
    engine.stream("/api/chat", {chatLine("ok", true)});
    auto profile = connectionTo(engine.baseURL());
    // The setting is below the 40960 the model advertises, so 8192 is the size that both the
    // request and the budget use.
    profile.settings.contextTokens = 8192;
    OllamaClient connection(profile, std::nullopt);

    // A message whose encoded form makes the estimate exactly `estimate`.
    auto conversationOf = [](int estimate) {
        std::string overhead = Json::array({{{"role", "user"}, {"content", ""}}}).dump();
        // The estimate works out as the encoded size of the messages plus 2048. The empty message
        // encodes to 30 bytes, so an estimate of 7000 needs 7000 - 2048 - 30 = 4922 letters. The
        // letter 'a' needs no escaping, which keeps one character at one byte.
        return std::vector<ChatMessage>{ChatMessage::make("user", std::string(estimate - 2048 - overhead.size(), 'a'))};
    };
    struct Case {
        int estimate;
        std::optional<int> numPredict;  // none: refused before sending
    };
    // 8192 - 7000 leaves 1192 tokens, which becomes num_predict. 8192 - 7700 leaves 492, which is
    // too little, so the request is refused.
    for (const auto& item : {Case{7000, 1192}, Case{7700, std::nullopt}}) {
        SCOPED_TRACE(item.estimate);
        // Both rows share one engine, so requests are counted from here and not from zero.
        auto before = engine.received("/api/chat").size();
        TessalChatInferenceRequest request("qwen3", conversationOf(item.estimate),
                                           TessalChatInferenceConfiguration(std::nullopt, AgentEffort::quick));
        if (item.numPredict) {
            connection.chat(request, nullptr);
            auto sent = engine.received("/api/chat");
            ASSERT_EQ(sent.size(), before + 1);
            Json options = Json::parse(sent.back().body)["options"];
            EXPECT_EQ(options["num_ctx"], 8192);
            EXPECT_EQ(options["num_predict"], *item.numPredict);
        } else {
            // The refusal is a LocalAIError although the client is a connection, because it is
            // decided before the server is asked.
            EXPECT_EQ(localError(failureOf([&] { connection.chat(request, nullptr); })),
                      LocalAIError::invalidResponse(TessalModelDataText::ollamaChatContextExceeded()));
            EXPECT_EQ(engine.received("/api/chat").size(), before);
        }
    }
}

TEST_F(OllamaClientTest, ErrorEventShowsTheEngineTextOnlyForTheBuiltInEngine) {
    engine.answer("GET", "/api/tags", 200, kTags);
    // The error arrives after a good line, inside an answer whose status was 200, so it has to be
    // found while reading the stream.
    engine.stream("/api/chat", {chatLine("partial"), R"({"error":"out of memory"})" "\n"});
    std::vector<std::string> tokens;
    auto onToken = [&](std::string_view piece) { tokens.emplace_back(piece); };
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("qwen3", hello(), std::nullopt, onToken); })),
              LocalAIError::invalidResponse("out of memory"));
    // A token already handed to the callback is not taken back when the call throws later, so
    // callers can be left with part of an answer.
    EXPECT_EQ(tokens, std::vector<std::string>{"partial"});
    // The connection replaces the engine's text with a fixed message, so "out of memory" does not
    // reach the caller.
    EXPECT_EQ(providerError(failureOf([&] { configured()->chat("qwen3", hello(), std::nullopt, nullptr); })),
              ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError()));
}

TEST_F(OllamaClientTest, StreamEndings) {
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        bool endBody;
        // A predicate instead of a plain value; through localError it also records a failure when
        // the error is of another family.
        std::function<bool(const std::exception_ptr&)> expected;
        std::vector<std::string> tokens;
    };
    auto isLocal = [](LocalAIError wanted) {
        return [wanted](const std::exception_ptr& error) { return localError(error) == wanted; };
    };
    // "no done" and "closed mid-stream" send the same line and differ in how the body ends: a
    // complete body without a done event is an incomplete stream, a broken one is a failed
    // connection. Thinking text reaches no callback and is no answer. White space is passed on as
    // tokens, yet an answer made of nothing else is refused. The over-long line has no line break,
    // so the limit must act while the line is still being collected.
    const std::vector<Case> cases{
        {"no done", {chatLine("Hi")}, true, isLocal(LocalAIError::incompleteStream()), {"Hi"}},
        {"only thinking",
         {R"({"message":{"role":"assistant","content":"","thinking":"hmm"},"done":false})" "\n",
          R"({"done":true})" "\n"},
         true,
         isLocal(LocalAIError::invalidResponse(TessalModelDataText::ollamaChatNoAnswer())),
         {}},
        {"white space answer", {chatLine("  "), chatLine("\n", true)}, true,
         isLocal(LocalAIError::invalidResponse(TessalModelDataText::ollamaChatNoAnswer())), {"  ", "\n"}},
        {"closed mid-stream", {chatLine("Hi")}, false, isLocal(LocalAIError::connectionFailed()), {"Hi"}},
        {"not JSON", {chatLine("Hi"), "{oops\n"}, true,
         isLocal(LocalAIError::invalidResponse(TessalModelDataText::malformedStreamingData())), {"Hi"}},
        {"over-long line",
         {chatLine("Hi"), std::string(OllamaLineReader::maximumLineBytes + 10, 'x')},
         true,
         isLocal(LocalAIError::invalidResponse(TessalModelDataText::responseLineTooLarge())),
         {"Hi"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Every row gets its own engine, because rows script the same path with different bodies
        // and endings.
        OllamaScriptedEngine peer;
        peer.answer("GET", "/api/tags", 200, kTags);
        peer.stream("/api/chat", item.chunks, item.endBody);
        peer.start();
        OllamaClient client(peer.baseURL());
        std::vector<std::string> tokens;
        auto error = failureOf([&] {
            client.chat("qwen3", hello(), std::nullopt, [&](std::string_view piece) { tokens.emplace_back(piece); });
        });
        // The predicate rethrows the error, so the test must stop here if there is none.
        ASSERT_TRUE(error);
        EXPECT_TRUE(item.expected(error));
        EXPECT_EQ(tokens, item.tokens);
    }
}

TEST_F(OllamaClientTest, UnknownKeysAndEmptyObjectsChangeNothing) {
    engine.answer("GET", "/api/tags", 200, kTags);
    // The empty object adds nothing and the unknown keys are ignored. Reading stops at the event
    // marked done, so the last line must not appear in the answer.
    engine.stream("/api/chat", {"{}\n", R"({"surprise":[1,2],"message":{"content":"A","extra":1}})" "\n",
                                chatLine("B", true), chatLine("never read")});
    EXPECT_EQ(builtIn()->chat("qwen3", hello(), std::nullopt, nullptr), "AB");
}

TEST_F(OllamaClientTest, StalledStreamEndsOnCancellationOrIdleTimeOut) {
    engine.answer("GET", "/api/tags", 200, kTags);
    // The final argument makes the engine go quiet after its one line without ending the body, so
    // the client is left waiting for more.
    engine.stream("/api/chat", {chatLine("Hi")}, true, 1);

    std::vector<std::string> tokens;
    std::promise<void> firstToken;
    std::exception_ptr cancelled;
    auto client = builtIn();
    Task task([&] {
        cancelled = failureOf([&] {
            client->chat("qwen3", hello(), std::nullopt, [&](std::string_view piece) {
                tokens.emplace_back(piece);
                // A promise can be set just once and a second call would throw, so this relies on
                // the engine sending a single token.
                firstToken.set_value();
            });
        });
    });
    // Waiting for the first token makes sure that the cancellation lands in the middle of the
    // stream. The limit of 20 seconds keeps a broken client from hanging the whole run.
    ASSERT_EQ(firstToken.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    task.cancel();
    // The task writes both the token list and the stored error, so it must have finished before
    // the test reads them.
    task.join();
    // Cancelling has an error type of its own, so callers can tell it from a lost connection.
    EXPECT_THROW(std::rethrow_exception(cancelled), CancellationError);
    EXPECT_EQ(tokens, std::vector<std::string>{"Hi"});

    OllamaClient::Timeouts quick;
    // With no more data coming, the 300 ms limit ends the second chat, and that is reported as a
    // failed connection.
    quick.transfer = std::chrono::milliseconds(300);
    EXPECT_EQ(localError(failureOf([&] { builtIn(quick)->chat("qwen3", hello(), std::nullopt, nullptr); })),
              LocalAIError::connectionFailed());
}

TEST_F(OllamaClientTest, ModelMustBeInstalledAndLocal) {
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"qwen3:latest"},{"name":"far:1b","remote_host":"https://example.invalid"}]})");
    // The list is read and holds no llama3; the error names the model as the caller wrote it.
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("llama3", hello(), std::nullopt, nullptr); })),
              LocalAIError::modelNotInstalled("llama3"));
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("far:1b", hello(), std::nullopt, nullptr); })),
              LocalAIError::cloudModelNotAllowed());
    // This name is not in the list, yet the answer is the cloud error and not "not installed": the
    // tag alone is enough to refuse it.
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("gpt:cloud", hello(), std::nullopt, nullptr); })),
              LocalAIError::cloudModelNotAllowed());
    // The model is installed and local here, so the role is the only reason left to refuse.
    std::vector<ChatMessage> odd{ChatMessage::make("tool", "x")};
    EXPECT_EQ(localError(failureOf([&] { builtIn()->chat("qwen3", odd, std::nullopt, nullptr); })),
              LocalAIError::invalidResponse(TessalModelDataText::unsupportedMessageRole()));
    // None of the four refusals may reach the chat path, which means all the checks come before
    // the prompt is sent.
    EXPECT_TRUE(engine.received("/api/chat").empty());
}

// Returns a fixed text that can be searched for in the request, and counts its calls so that a
// test can also prove it was not used.
class FixedRecognizer : public TessalImageTextRecognizing {
public:
    std::string recognizeText(const TessalImageAttachment&) override {
        ++calls;
        return "TEXT IN IMAGE";
    }
    int calls = 0;
};

TEST_F(OllamaClientTest, ImagesGoToVisionModelsAndBecomeTextForOthers) {
    // The two models differ in the "vision" capability, and that alone decides how the image is
    // sent.
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"vis:1b","capabilities":["completion","vision"]},)"
                  R"({"name":"plain:1b","capabilities":["completion"]}]})");
    engine.stream("/api/chat", {chatLine("seen", true)});
    auto recognizer = std::make_shared<FixedRecognizer>();
    // The test keeps its share of the recognizer so that it can read the count after the calls.
    OllamaClient client(engine.baseURL(), HttpSessionConfiguration{}, recognizer);
    // The PNG signature followed by filler, matching the declared image type. The explicit length
    // of 8 takes exactly the signature bytes.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    TessalImageAttachment image(Uuid::random(), "shot.png", "image/png", png);
    std::vector<ChatMessage> messages{ChatMessage::make("user", "What is this?", {image})};

    client.chat("vis:1b", messages, std::nullopt, nullptr);
    Json sent = Json::parse(engine.received("/api/chat").at(0).body);
    // A vision model gets the image bytes as base64, and no text recognition is spent on them.
    EXPECT_EQ(sent["messages"][0]["images"], Json::array({json::base64Encode(png)}));
    EXPECT_EQ(recognizer->calls, 0);

    client.chat("plain:1b", messages, std::nullopt, nullptr);
    sent = Json::parse(engine.received("/api/chat").at(1).body);
    EXPECT_FALSE(sent["messages"][0].contains("images"));
    // For the other model the recognized text is put into the message content and the images key
    // is gone. The search is for a part of the content, so the wording around it may change.
    EXPECT_NE(sent["messages"][0]["content"].get<std::string>().find("TEXT IN IMAGE"), std::string::npos);
    EXPECT_EQ(recognizer->calls, 1);
}

// ------------------------------------------------------------------ catalogue

TEST_F(OllamaClientTest, ModelListsAreFilteredAndSorted) {
    std::string longName(513, 'a');
    // One character over a length of 512. This entry and the name with a space are dropped for
    // both kinds of client. An empty remote_host, as on gemma3, still counts as local.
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
    // The order ignores letter case and compares numbers by value. Sorted by bytes, "Qwen3:8b"
    // would come first and "llama3:70b" before "llama3:8b".
    EXPECT_EQ(names, (std::vector<std::string>{"gemma3:12b", "llama3:8b", "llama3:70b", "Qwen3:8b"}));

    names.clear();
    for (const auto& model : configured()->models()) names.push_back(model.name);
    // A connection keeps the remote and cloud models that the built-in client leaves out, in the
    // same kind of order.
    EXPECT_EQ(names, (std::vector<std::string>{"far:1b", "gemma3:12b", "gpt-oss:20b-cloud", "llama3:8b", "llama3:70b",
                                               "Qwen3:8b"}));

    // The indexes below follow the sorted order checked above: 1 is llama3:8b, 2 is llama3:70b and
    // 3 is Qwen3:8b. A size the engine did not send reads as 0, and a missing quantization stays
    // unset.
    auto models = builtIn()->models();
    EXPECT_EQ(models[1].parameterSize, "8B");
    EXPECT_FALSE(models[1].quantization);
    EXPECT_EQ(models[2].size, 0);
    EXPECT_EQ(models[3].size, 1);
}

TEST_F(OllamaClientTest, ListAnswersThatDoNotDecodeAreMalformed) {
    // An answer without the "models" key is malformed even though it is valid JSON, while an empty
    // list, as below, is a normal result with nothing in it.
    engine.answer("GET", "/api/tags", 200, R"({"items":[]})");
    engine.answer("GET", "/api/ps", 200, R"({"models":[]})");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->models(); })),
              LocalAIError::invalidResponse(TessalModelDataText::malformedModelList()));
    EXPECT_TRUE(builtIn()->runningModels().empty());
}

TEST_F(OllamaClientTest, RunningListOfAConnectionIsUnfilteredAndUnsorted) {
    // The names are out of alphabetical order on purpose of the check, and the middle one is
    // marked remote by remote_model instead of remote_host.
    engine.answer("GET", "/api/ps", 200,
                  R"({"models":[{"name":"z:1b"},{"name":"far:1b","remote_model":"x"},{"name":"a:1b"}]})");
    std::vector<std::string> names;
    for (const auto& model : configured()->runningModels()) names.push_back(model.name);
    EXPECT_EQ(names, (std::vector<std::string>{"z:1b", "far:1b", "a:1b"}));
    names.clear();
    for (const auto& model : builtIn()->runningModels()) names.push_back(model.name);
    // The built-in client drops the remote entry but keeps the engine's order, so z still comes
    // before a, unlike in the list of installed models.
    EXPECT_EQ(names, (std::vector<std::string>{"z:1b", "a:1b"}));
}

TEST_F(OllamaClientTest, MetadataOfARemoteModelIsRefusedByTheBuiltInEngine) {
    // Nothing in the name "big:1b" points to a remote model; the answer to the show request is
    // what reveals it.
    engine.answer("POST", "/api/show", 200, R"({"remote_model":"big","capabilities":["completion"]})");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->modelMetadata("big:1b"); })), LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(configured()->modelMetadata("big:1b").remoteModel, "big");
    // Index 0 is the built-in client's request, so its refusal came after asking. The name is sent
    // as given.
    Json sent = Json::parse(engine.received("/api/show").at(0).body);
    EXPECT_EQ(sent, (Json{{"model", "big:1b"}, {"verbose", false}}));
}

TEST_F(OllamaClientTest, RequestedContextRespectsTheAdvertisedMaximum) {
    engine.answer("POST", "/api/show", 200, R"({"model_info":{"llama.context_length":8192}})");
    LocalModel model{"llama3:8b", 0, std::nullopt, std::nullopt, std::nullopt};
    // Without a configured size the caller's 4096 is returned as it is, and the model is not
    // looked up at all.
    EXPECT_EQ(builtIn()->requestedContext(model, 4096), 4096);
    EXPECT_TRUE(engine.received("/api/show").empty());

    auto profile = connectionTo(engine.baseURL());
    profile.settings.contextTokens = 32768;
    OllamaClient tooLarge(profile, std::nullopt);
    // A configured size of 32768 is above the advertised 8192. It is refused with the maximum in
    // the message and not quietly lowered.
    EXPECT_EQ(providerError(failureOf([&] { tooLarge.requestedContext(model, 4096); })),
              ModelProviderError::invalidSettings(TessalModelDataText::ollamaMaximumContext("8192")));
    profile.settings.contextTokens = 8192;
    OllamaClient fits(profile, std::nullopt);
    // A size equal to the maximum is allowed, and the setting takes precedence over the caller's
    // 4096.
    EXPECT_EQ(fits.requestedContext(model, 4096), 8192);
}

TEST_F(OllamaClientTest, DevelopmentModelOfAConnectionNeedsTools) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"coder:latest"}]})");
    engine.answer("POST", "/api/show", 200, R"({"capabilities":["completion"]})");
    // "coder" matches the installed "coder:latest", so the lookup succeeds and the missing tools
    // capability is what stops it.
    EXPECT_EQ(providerError(failureOf([&] { configured()->developmentModel("coder", false, AgentEffort::automatic); })),
              ModelProviderError::unsupportedTools());
    // A model missing from the list is a LocalAIError even for a connection, whereas missing tools
    // is a provider error.
    EXPECT_EQ(localError(failureOf([&] { configured()->developmentModel("other", false, AgentEffort::automatic); })),
              LocalAIError::modelNotInstalled("other"));
}

TEST_F(OllamaClientTest, ThinkingSettingsNeedAMatchingAdvertisedValue) {
    // The engine advertises both switch positions and two levels, but not "high".
    engine.answer("POST", "/api/show", 200, R"({"thinking":{"values":[true,false,"low","medium"]}})");
    LocalModel model{"think:1b", 0, std::nullopt, std::nullopt, std::nullopt};
    auto withSettings = [&](ModelSettings settings) {
        auto profile = connectionTo(engine.baseURL());
        profile.settings = settings;
        return std::make_unique<OllamaClient>(profile, std::nullopt);
    };
    ModelSettings high;
    high.thinkingLevel = TessalModelThinkingLevel::high;
    // A level that is not advertised yields no option at all; the client does not fall back to the
    // nearest one, medium.
    EXPECT_FALSE(withSettings(high)->structuredThinkingOption(model, AgentEffort::automatic));
    ModelSettings medium;
    medium.thinkingLevel = TessalModelThinkingLevel::medium;
    EXPECT_EQ(withSettings(medium)->structuredThinkingOption(model, AgentEffort::automatic),
              TessalOllamaThinkingValue::level(TessalModelThinkingLevel::medium));
    ModelSettings off;
    off.thinking = false;
    // Switching thinking off gives an explicit value, not an empty result, because false is among
    // the advertised values.
    EXPECT_EQ(withSettings(off)->structuredThinkingOption(model, AgentEffort::automatic),
              TessalOllamaThinkingValue::toggle(TessalOllamaThinkingToggle::disabled));

    // A listed model without the capability and nothing cached is not asked about.
    auto before = engine.received("/api/show").size();
    // The last field holds the listed capabilities. Here they are known and lack thinking, while
    // the model above has none listed and therefore had to be looked up.
    LocalModel plain{"plain:1b", 0, std::nullopt, std::nullopt, std::vector<std::string>{"completion"}};
    EXPECT_FALSE(withSettings(off)->structuredThinkingOption(plain, AgentEffort::automatic));
    EXPECT_EQ(engine.received("/api/show").size(), before);

    auto client = withSettings({});
    // The two levels and both switch positions from the engine's list come back together.
    EXPECT_EQ(client->thinkingControlSupport(model),
              TessalModelThinkingSupport::withLevels(TessalModelThinkingLevels(
                  {TessalModelThinkingLevel::low, TessalModelThinkingLevel::medium}, true, true)));
    // Read from the same client after the call above, which is what leaves the support to be
    // remembered.
    EXPECT_TRUE(client->rememberedThinkingSupport("think:1b"));
}

// ------------------------------------------------------------------ pulls

TEST_F(OllamaClientTest, PullReportsProgressUntilSuccess) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    // The match on "success" is exact: the capitalized status is reported like any other and
    // reading goes on, while the lower-case one ends the pull. The broken last line would be an
    // error if it were read.
    engine.stream("/api/pull", {R"({"status":"pulling manifest"})" "\n",
                                R"({"status":"pulling abc","completed":50,"total":200})" "\n",
                                R"({"status":"Success"})" "\n", R"({"status":"verifying sha256 digest"})" "\n",
                                R"({"status":"success"})" "\n", R"({"bogus)" "\n"});
    std::vector<ModelPullProgress> progress;
    builtIn()->pull("qwen3", [&](const ModelPullProgress& item) { progress.push_back(item); });
    // Five events count, the final success included; the line after it does not.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_EQ(progress[0].phase, TessalModelPullPhase::findingModelFiles);
    EXPECT_EQ(progress[1].phase, TessalModelPullPhase::downloadingModelFiles);
    EXPECT_EQ(progress[1].completed, 50);
    EXPECT_EQ(progress[1].total, 200);
    // An event without byte counts leaves them unset, so a caller can tell "unknown" from zero.
    EXPECT_FALSE(progress[0].completed);
    EXPECT_EQ(progress[2].phase, TessalModelPullPhase::modelFilesReady);
    EXPECT_EQ(progress[3].phase, TessalModelPullPhase::checkingFiles);
    EXPECT_EQ(Json::parse(engine.received("/api/pull").at(0).body), (Json{{"model", "qwen3"}, {"stream", true}}));
    // One pull asks for the model list twice, so a change in how often it is looked up shows here.
    EXPECT_EQ(engine.received("/api/tags").size(), 2u);
}

TEST_F(OllamaClientTest, PullFailures) {
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        LocalAIError expected;
        std::size_t progressCount;
    };
    // An error beats a status in the same event, and then no progress is reported. An empty object
    // is refused for lack of a status, although chat ignores one. In the last row,
    // workspace("none") means that no failure is expected.
    const std::vector<Case> cases{
        {"ends after manifest", {R"({"status":"pulling manifest"})" "\n"}, LocalAIError::incompleteStream(), 1},
        {"error wins over status", {R"({"status":"pulling","error":"disk full"})" "\n"},
         LocalAIError::invalidResponse("disk full"), 0},
        {"empty object", {"{}\n"}, LocalAIError::invalidResponse(TessalModelDataText::missingDownloadStatus()), 0},
        {"blank lines skipped", {"\n   \n", R"({"status":"success"})" "\n"}, LocalAIError::workspace("none"), 1},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        OllamaScriptedEngine peer;
        peer.answer("GET", "/api/tags", 200, R"({"models":[]})");
        peer.stream("/api/pull", item.chunks);
        peer.start();
        OllamaClient client(peer.baseURL());
        std::size_t count = 0;
        auto error = failureOf([&] { client.pull("qwen3", [&](const ModelPullProgress&) { ++count; }); });
        if (item.expected == LocalAIError::workspace("none")) {
            EXPECT_FALSE(error);
        } else {
            EXPECT_EQ(localError(error), item.expected);
        }
        // Checked for failing rows too: progress reported before the error still counts, as in the
        // first row.
        EXPECT_EQ(count, item.progressCount);
    }
}

TEST_F(OllamaClientTest, PullRefusesCloudNamesAndRemoteMatchesBeforeDownloading) {
    // "far" has to match "far:latest" before its remote_host can be seen, so this refusal depends
    // on the list.
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"far:latest","remote_host":"https://example.invalid"}]})");
    engine.stream("/api/pull", {R"({"status":"success"})" "\n"});
    EXPECT_EQ(localError(failureOf([&] { builtIn()->pull("far", nullptr); })), LocalAIError::cloudModelNotAllowed());
    // Refused by its name, as the list does not contain it. The name with a space below is an
    // invalid name instead.
    EXPECT_EQ(localError(failureOf([&] { builtIn()->pull("gpt-oss:20b-cloud", nullptr); })),
              LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(localError(failureOf([&] { builtIn()->pull("bad name", nullptr); })), LocalAIError::invalidModelName());
    // A successful pull was scripted, so an empty record shows that the checks stopped the calls
    // and not the engine.
    EXPECT_TRUE(engine.received("/api/pull").empty());
}

TEST_F(OllamaClientTest, PullErrorEventOfAConnectionHidesTheEngineText) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    engine.stream("/api/pull", {R"({"error":"internal detail"})" "\n"});
    // The fixed message takes the place of "internal detail". The null callback is fine here, as
    // no progress is wanted.
    EXPECT_EQ(providerError(failureOf([&] { configured()->pull("qwen3", nullptr); })),
              ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError()));
}

}  // namespace
}  // namespace tessal
