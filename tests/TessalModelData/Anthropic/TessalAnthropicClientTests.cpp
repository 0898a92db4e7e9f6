/*
 * Drives the Anthropic client, its transport and the provider factory over real HTTP requests to
 * scripted peers. The fixture passes each request to a MessagesService, whose replaceable
 * functions supply the model list, the tool probe's answer, the token count and the reply; a test
 * sets these, calls the client and then inspects the requests the peer recorded. Failures are
 * folded into short strings so that tables can compare them. One test uses a separate peer that
 * breaks the stream at a chosen byte, to tell a lost connection from an incomplete answer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Anthropic/TessalAnthropicClient.h"
#include "TessalModelData/Compatible/CloudScriptedPeer.h"
#include "TessalModelData/Compatible/CutStreamPeer.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "TessalModelData/Factory/TessalModelProviderFactory.h"

namespace tessal {
namespace {

// The endpoint must already include "/v1", since the scripted service matches full paths such as
// "/v1/models". The selected model is the one its default catalog lists.
ModelConnectionProfile claudeConnection(const std::string& endpoint, ModelSettings settings = {}) {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Claude";
    profile.kind = ModelProviderKind::anthropic;
    profile.endpoint = endpoint;
    profile.selectedModel = "claude-test";
    profile.settings = settings;
    return profile;
}

// A server-sent event is a data line closed by a blank line. The stream tests cut off that last
// newline to end a body just before the event is closed.
std::string event(const std::string& data) { return "data: " + data + "\n\n"; }

// A complete answer in protocol order, from message_start to message_stop. The text passes through
// the JSON writer, so quotes and newlines in it are escaped; the reason is pasted in raw and must
// need no escaping.
std::string streamedText(const std::string& text, const std::string& reason = "end_turn") {
    return event(R"({"type":"message_start","message":{"role":"assistant"}})") +
           event(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})") +
           event(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":)" + Json(text).dump() +
                 "}}") +
           event(R"({"type":"content_block_stop","index":0})") +
           event(R"({"type":"message_delta","delta":{"stop_reason":")" + reason + "\"}}") +
           event(R"({"type":"message_stop"})");
}

// The same kind of answer as one JSON document, for requests that do not ask for a stream.
std::string answer(const Json& content, const std::string& reason) {
    return json::writeCompact(Json{{"role", "assistant"}, {"content", content}, {"stop_reason", reason}});
}

std::string probeNonceOf(const Json& body) {
    std::string text = body["messages"][0]["content"][0]["text"].get<std::string>();
    // The offset 6 is the length of "nonce ", and the value runs up to the next full stop followed
    // by a space: "nonce abc. Then" gives "abc".
    auto start = text.find("nonce ") + 6;
    return text.substr(start, text.find(". ", start) - start);
}

bool isProbe(const Json& body) {
    // The key is tested first, because reading a missing key of a const JSON object is not
    // allowed.
    return body.contains("tools") && body["tools"].size() == 1 && body["tools"][0]["name"] == "tessal_check_tools";
}

// A scripted Messages service.
struct MessagesService {
    // By default the nonce is echoed exactly, which makes the client accept the model's tools.
    // Tests replace this to answer the probe wrongly.
    std::function<Json(const std::string& nonce)> probeArguments = [](const std::string& nonce) {
        return Json{{"nonce", nonce}};
    };
    // A replacement must return text in the shape the request asked for, events for a stream and
    // one JSON document otherwise; handle chooses how to send it but does not convert it.
    std::function<std::string(const Json& body)> reply = [](const Json& body) {
        if (body.value("stream", false)) return streamedText("Hello");
        return answer(Json::array({{{"type", "text"}, {"text", "Done."}}}), "end_turn");
    };
    // What the counting endpoint reports, whatever the request contains.
    std::int64_t inputTokens = 10;
    // Empty by default, which gives a catalog of one model on a single page.
    std::function<void(const test::CloudRecordedRequest&, httplib::Response&)> models;

    void handle(test::CloudScriptedPeer& peer, const test::CloudRecordedRequest& request, httplib::Response& response) {
        if (request.path == "/v1/models") {
            if (models) return models(request, response);
            response.set_content(R"({"data":[{"id":"claude-test"}],"has_more":false})", "application/json");
            return;
        }
        if (request.path == "/v1/messages/count_tokens") {
            response.set_content(json::writeCompact(Json{{"input_tokens", inputTokens}}), "application/json");
            return;
        }
        // Parsed only after the two paths above have returned, because the model list request
        // carries no JSON body.
        Json body = json::parse(request.body);
        // Probes are answered before reply is called, so a test's reply function deals with real
        // turns alone. The peer still records them, and they count among the bodies sent to
        // "/v1/messages".
        if (isProbe(body)) {
            Json call = {{"type", "tool_use"},
                         {"id", "p1"},
                         {"name", "tessal_check_tools"},
                         {"input", probeArguments(probeNonceOf(body))}};
            response.set_content(answer(Json::array({call}), "tool_use"), "application/json");
            return;
        }
        std::string text = reply(body);
        if (body.value("stream", false)) {
            // The whole stream goes out as one chunk, and the body is then ended properly.
            peer.stream(response, {{text}, true, std::nullopt});
        } else {
            response.set_content(text, "application/json");
        }
    }
};

class TessalAnthropicClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler looks at service on each request, so a test can change its functions or
        // token count at any point after setup.
        peer.respond([this](const test::CloudRecordedRequest& request, httplib::Response& response) {
            service.handle(peer, request, response);
        });
    }
    // Each call builds a new client with no memory of earlier probes, which the probe test relies
    // on.
    std::unique_ptr<TessalAnthropicClient> client(ModelSettings settings = {},
                                                  std::optional<std::string> key = std::string("sk-ant")) {
        return std::make_unique<TessalAnthropicClient>(claudeConnection(peer.baseURL() + "/v1", settings), key);
    }
    // The bare transport with the same endpoint and key, for tests of limits and stream endings
    // below the client.
    TessalAnthropicTransport transport() {
        return TessalAnthropicTransport{peer.baseURL() + "/v1", std::string("sk-ant"), std::make_shared<HttpClient>()};
    }
    // Bodies in the order they arrived, tool probes included. Parsing throws on an empty body, so
    // this suits paths that are posted to.
    std::vector<Json> sent(const std::string& path) {
        std::vector<Json> bodies;
        for (const auto& request : peer.received(path)) bodies.push_back(json::parse(request.body));
        return bodies;
    }
    std::size_t probes() {
        std::size_t count = 0;
        for (const auto& body : sent("/v1/messages")) count += isProbe(body) ? 1 : 0;
        return count;
    }

    test::CloudScriptedPeer peer;
    MessagesService service;
};

// Runs the work and returns an empty string if it succeeds. Kinds that the tables need get a fixed
// short name, others their own text. Exceptions of other types, HttpError among them, pass
// through, so tests for those use EXPECT_THROW.
std::string errorText(const std::function<void()>& work) {
    try {
        work();
        return "";
    } catch (const ModelProviderError& error) {
        switch (error.kind()) {
            case ModelProviderError::Kind::http:
                return "http " + std::to_string(error.status());
            case ModelProviderError::Kind::modelListUnavailable:
                return "unavailable";
            case ModelProviderError::Kind::invalidModel:
                return "invalid model";
            case ModelProviderError::Kind::unsupportedTools:
                return "unsupported tools";
            default:
                return error.text();
        }
    } catch (const DevelopmentAgentError& error) {
        return error.kind() == DevelopmentAgentError::Kind::contextBudget ? "context" : error.reason();
    } catch (const DecodingError&) {
        return "decoding";
    }
}

// ---------------------------------------------------------------- transport

TEST_F(TessalAnthropicClientTest, ModelListPagesWithItsCursor) {
    service.models = [](const test::CloudRecordedRequest& request, httplib::Response& response) {
        // The query tells the pages apart. The first cursor contains a slash and a space, and must
        // come back percent-encoded as "a%2F1%20x" to reach the second page.
        if (request.query.empty()) {
            response.set_content(R"({"data":[{"id":"a","display_name":"A"}],"has_more":true,"last_id":"a/1 x"})",
                                 "application/json");
        } else if (request.query == "after_id=a%2F1%20x") {
            response.set_content(R"({"data":[{"id":"b"}],"has_more":true,"last_id":"b"})", "application/json");
        } else {
            response.set_content(R"({"data":[{"id":"c"},{"id":"a"}],"has_more":false,"last_id":null})",
                                 "application/json");
        }
    };
    auto models = client()->models();
    std::vector<std::string> names;
    for (const auto& model : models) names.push_back(model.name);
    // Pages are joined in order and the repeated "a" is kept, so the client does not merge
    // duplicates.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "a"}));
    auto requests = peer.received("/v1/models");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].query, "after_id=a%2F1%20x");
    EXPECT_EQ(requests[2].query, "after_id=b");
    EXPECT_EQ(requests[0].header("anthropic-version"), "2026-10-21");
    EXPECT_EQ(requests[0].header("x-api-key"), "sk-ant");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    // The key travels in its own header, not as a bearer token.
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
}

TEST_F(TessalAnthropicClientTest, ModelListFailuresTable) {
    struct Case {
        std::string name;
        // Receives the number of requests answered so far in this case, starting at 0.
        std::function<std::string(std::size_t page)> body;
        int status;
        std::string failure;
    };
    std::vector<Case> cases{
        {"no cursor", [](std::size_t) { return R"({"data":[],"has_more":true})"; }, 200,
         TessalModelDataText::claudeInvalidCatalogCursor()},
        {"empty cursor", [](std::size_t) { return R"({"data":[],"has_more":true,"last_id":""})"; }, 200,
         TessalModelDataText::claudeInvalidCatalogCursor()},
        {"repeated cursor", [](std::size_t) { return R"({"data":[],"has_more":true,"last_id":"same"})"; }, 200,
         TessalModelDataText::claudeInvalidCatalogCursor()},
        {"twenty pages announcing more",
         [](std::size_t page) { return R"({"data":[],"has_more":true,"last_id":"p)" + std::to_string(page) + "\"}"; },
         200, TessalModelDataText::claudeTooManyCatalogPages()},
        {"nineteen pages then the last",
         [](std::size_t page) {
             // Pages 0 to 18 announce more and page 19 does not, which makes twenty pages. That is
             // still accepted; the case before it fails because its twentieth page promises yet
             // another.
             return R"({"data":[{"id":"m"}],"has_more":)" + std::string(page < 19 ? "true" : "false") +
                    R"(,"last_id":"p)" + std::to_string(page) + "\"}";
         },
         200, ""},
        {"without has_more", [](std::size_t) { return R"({"data":[]})"; }, 200, TessalModelDataText::malformedJSON()},
        {"id with a space", [](std::size_t) { return R"({"data":[{"id":"a b"}],"has_more":false})"; }, 200,
         "invalid model"},
        {"404", [](std::size_t) { return "{}"; }, 404, "unavailable"},
        {"501", [](std::size_t) { return "{}"; }, 501, "unavailable"},
        {"401", [](std::size_t) { return "{}"; }, 401, "http 401"},
    };
    for (const auto& item : cases) {
        // Shared, because the handler is copied into the service while the test still has to read
        // the count it raises.
        auto pages = std::make_shared<std::size_t>(0);
        service.models = [item, pages](const test::CloudRecordedRequest&, httplib::Response& response) {
            response.status = item.status;
            response.set_content(item.body((*pages)++), "application/json");
        };
        EXPECT_EQ(errorText([&] { client()->models(); }), item.failure) << item.name;
        if (item.name.find("twenty") != std::string::npos) {
            // The client gives up after the twentieth page without asking for a twenty-first.
            EXPECT_EQ(*pages, 20u);
        }
    }
}

TEST_F(TessalAnthropicClientTest, TokenCountAndBodyLimits) {
    auto messages = transport();
    struct Case {
        std::string body;
        std::string failure;
    };
    // The part before the padding is 17 bytes and the closing brace is 1, so 4096 - 18 spaces make
    // exactly 4096 bytes, which is accepted. The last case pads with one space more and is refused
    // at 4097.
    std::string exact = R"({"input_tokens":7)" + std::string(4096 - 18, ' ') + "}";
    // A count of zero is refused just like a missing one, and a fraction in a field that is not
    // the count still fails as a decoding error.
    std::vector<Case> cases{
        {R"({"input_tokens":7})", ""},
        {R"({"input_tokens":0})", TessalModelDataText::invalidInputTokenCount()},
        {R"({"tokens":7})", TessalModelDataText::invalidInputTokenCount()},
        {R"({"input_tokens":7,"cache":1.5})", "decoding"},
        {exact, ""},
        {R"({"input_tokens":7)" + std::string(4096 - 17, ' ') + "}", TessalModelDataText::responseTooLarge()},
    };
    for (const auto& item : cases) {
        // Takes over from the fixture's handler, so the service's own count is not used here.
        peer.respond([item](const test::CloudRecordedRequest&, httplib::Response& response) {
            response.set_content(item.body, "application/json");
        });
        EXPECT_EQ(errorText([&] { messages.countInputTokens("{}"); }), item.failure) << item.body.substr(0, 40);
    }
    // A whole answer of exactly the limit is read; one byte more fails.
    std::string head = R"({"pad":")";
    // The 2 taken off is for the closing quote and brace, so the document is exactly as long as
    // the limit.
    std::string limitBody =
        head + std::string(TessalAnthropicTransport::maximumMessageBytes - head.size() - 2, 'p') + "\"}";
    // The request body serves as a marker: "more" gets the same document with one extra "p" inside
    // the string, which keeps it valid JSON and makes its size the only difference.
    peer.respond([&](const test::CloudRecordedRequest& request, httplib::Response& response) {
        response.set_content(
            request.body == "more" ? limitBody.substr(0, head.size()) + "p" + limitBody.substr(head.size()) : limitBody,
            "application/json");
    });
    EXPECT_EQ(messages
                  .responseData(messages.request("messages", std::string("exact")),
                                TessalAnthropicTransport::maximumMessageBytes)
                  .size(),
              TessalAnthropicTransport::maximumMessageBytes);
    EXPECT_EQ(errorText([&] {
                  messages.responseData(messages.request("messages", std::string("more")),
                                        TessalAnthropicTransport::maximumMessageBytes);
              }),
              TessalModelDataText::responseTooLarge());
    auto request = peer.received("/v1/messages").back();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.method, "POST");
}

TEST_F(TessalAnthropicClientTest, StreamEndings) {
    auto messages = transport();
    std::string whole = streamedText("Hi");
    // Chunks and flag are copied into the handler, since it runs after this lambda has returned.
    // With endBody false the connection goes away before the body is finished.
    auto serve = [&](std::vector<std::string> chunks, bool endBody) {
        peer.respond([this, chunks, endBody](const test::CloudRecordedRequest&, httplib::Response& response) {
            peer.stream(response, {chunks, endBody, std::nullopt});
        });
    };
    // The body ends right after message_stop, before its blank line.
    serve({whole.substr(0, whole.size() - 1)}, true);
    std::string seen;
    auto stream =
        messages.stream("{}", std::string("claude-test"), std::nullopt, [&](std::string_view piece) { seen += piece; });
    // The final event counts although its blank line is missing, so the reader must handle what is
    // left over when the body ends.
    EXPECT_TRUE(stream.completed());
    EXPECT_EQ(seen, "Hi");
    auto request = peer.received("/v1/messages").back();
    EXPECT_EQ(request.header("Accept"), "text/event-stream");

    // A connection cut there, or after content_block_stop, is passed on as the transport's
    // failure (the client makes it a connection failure).
    serve({whole.substr(0, whole.size() - 1)}, false);
    // The bytes are the same as in the accepted case above; just the way the body ends has
    // changed.
    EXPECT_THROW(messages.stream("{}", std::nullopt, std::nullopt, nullptr), HttpError);
    // Ends with a complete content_block_stop event, so the text is whole but there is no stop
    // reason and no message_stop.
    std::string cut = whole.substr(0, whole.find("data: {\"type\":\"message_delta\""));
    serve({cut}, false);
    EXPECT_THROW(messages.stream("{}", std::nullopt, std::nullopt, nullptr), HttpError);
    // A body that ends there is incomplete.
    serve({cut}, true);
    EXPECT_EQ(errorText([&] { messages.stream("{}", std::nullopt, std::nullopt, nullptr); }),
              TessalModelDataText::claudeStreamIncomplete());
    // A status with no body at all must be reported by its number instead of being read as an
    // empty stream.
    peer.respond([](const test::CloudRecordedRequest&, httplib::Response& response) { response.status = 529; });
    EXPECT_EQ(errorText([&] { messages.stream("{}", std::nullopt, std::nullopt, nullptr); }), "http 529");
}

TEST(TessalAnthropicClientCutTest, ABrokenConnectionFailsWhereverItBreaks) {
    using Ending = test::CutStreamPeer::Ending;
    test::CutStreamPeer peer;
    TessalAnthropicClient chatClient(claudeConnection(peer.baseURL() + "/v1"), std::string("sk-ant"));
    // The answer, or the message of the failure.
    auto outcome = [&]() -> std::string {
        try {
            // The prefix keeps an answer from being mistaken for an error message when the two are
            // compared.
            return "answer " + chatClient.chat("claude-test", {ChatMessage::make("user", "Hi")}, std::nullopt, nullptr);
        } catch (const ModelProviderError& error) {
            return error.message();
        }
    };
    const std::string whole = streamedText("Hi");
    struct Cut {
        std::string name;
        std::size_t bytes;
    };
    // Byte counts into the stream. The last 8 bytes are "stop", a quote, a brace and two newlines,
    // so the fifth cut leaves the type at "message_"; the sixth removes the final newline alone.
    const std::vector<Cut> cuts{
        {"before the first byte", 0},
        {"inside message_start", 20},
        {"after the text", whole.find("data: {\"type\":\"content_block_stop\"")},
        {"after content_block_stop", whole.find("data: {\"type\":\"message_delta\"")},
        {"inside message_stop", whole.size() - 8},
        {"right after message_stop, before its blank line", whole.size() - 1},
    };
    const std::string connectionFailed = ModelProviderError::connectionFailed().message();
    // A closed and a reset connection must look the same to the user, however much of the answer
    // had arrived.
    for (Ending ending : {Ending::closed, Ending::reset}) {
        for (const auto& cut : cuts) {
            SCOPED_TRACE(cut.name + (ending == Ending::reset ? ", reset" : ", closed"));
            peer.answer(whole.substr(0, cut.bytes), ending);
            EXPECT_EQ(outcome(), connectionFailed);
        }
    }
    // A body that really ends is judged by what it holds.
    peer.answer(whole.substr(0, whole.size() - 1), Ending::finished);
    EXPECT_EQ(outcome(), "answer Hi");
    // Index 3 is the cut after content_block_stop, so this line depends on the order of the list
    // above.
    peer.answer(whole.substr(0, cuts[3].bytes), Ending::finished);
    EXPECT_EQ(outcome(), ModelProviderError::invalidResponse(TessalModelDataText::claudeStreamIncomplete()).message());
    // Nothing after the completing event is read, so a break there is never seen.
    peer.answer(whole, Ending::reset);
    EXPECT_EQ(outcome(), "answer Hi");
    // Two endings with six cuts each and three finished answers make 15 requests, which also shows
    // that a broken connection is not tried again.
    EXPECT_EQ(peer.requests(), 2 * cuts.size() + 3);
}

TEST_F(TessalAnthropicClientTest, RequestsWithoutKeyCarryNoKeyHeader) {
    client({}, std::nullopt)->models();
    // The header is left out altogether, not sent with an empty value.
    EXPECT_FALSE(peer.received("/v1/models").at(0).hasHeader("x-api-key"));
}

// ---------------------------------------------------------------- chat budgets

// The estimate the client makes of a one-message chat without system prompt.
std::int64_t chatEstimate(const std::string& text) {
    // The estimate is the size of the compact JSON in bytes. The frame around the text is 80
    // bytes, so 1000 letters give 1080. The text must be plain ASCII with nothing to escape, or
    // the sizes would differ.
    return static_cast<std::int64_t>(std::string(R"({"system":[],"messages":[{"content":[{"text":")" + text +
                                                 R"(","type":"text"}],"role":"user"}]})")
                                         .size());
}

TEST_F(TessalAnthropicClientTest, TokenCountOnlyWhenTheEstimateIsNotConclusive) {
    const std::int64_t context = 32768;  // an unlisted model
    std::string text(1000, 'a');
    ModelSettings settings;
    // With an estimate of 1080 this is 29640, which leaves exactly 2048 of the context free. That
    // is the last point at which the estimate alone settles that the request fits.
    settings.maxOutputTokens = context - 2048 - chatEstimate(text);
    auto chatClient = client(settings);
    std::vector<std::string> tokens;
    EXPECT_EQ(chatClient->chat("claude-test", {ChatMessage::make("user", text)}, std::nullopt,
                               [&](std::string_view piece) { tokens.emplace_back(piece); }),
              "Hello");
    EXPECT_EQ(tokens, std::vector<std::string>{"Hello"});
    EXPECT_TRUE(peer.received("/v1/messages/count_tokens").empty());
    Json sentBody = sent("/v1/messages").at(0);
    EXPECT_EQ(sentBody["max_tokens"], *settings.maxOutputTokens);
    EXPECT_EQ(sentBody["stream"], true);
    EXPECT_FALSE(sentBody.contains("temperature"));

    // One letter more raises the estimate to 1081 and leaves 2047 free, so the client now asks the
    // service to count.
    chatClient->chat("claude-test", {ChatMessage::make("user", text + "a")}, std::nullopt, nullptr);
    auto counts = sent("/v1/messages/count_tokens");
    ASSERT_EQ(counts.size(), 1u);
    // The counting request carries the input without the fields that concern the output.
    EXPECT_FALSE(counts[0].contains("max_tokens"));
    EXPECT_FALSE(counts[0].contains("stream"));
}

TEST_F(TessalAnthropicClientTest, CountedInputBoundary) {
    ModelSettings settings;
    // "Hi" is estimated at 82, and 82 + 30700 + 2048 is 32830, above the context of 32768, so a
    // count is requested.
    settings.maxOutputTokens = 30700;  // leaves the estimate inconclusive
    auto chatClient = client(settings);
    // That is 1940. A counted input needs 128 tokens kept free instead of 2048, so 1940 is the
    // largest count that fits, and 1941 below is refused.
    service.inputTokens = 32768 - 30700 - 128;
    EXPECT_EQ(chatClient->chat("claude-test", {ChatMessage::make("user", "Hi")}, std::nullopt, nullptr), "Hello");
    service.inputTokens += 1;
    auto before = sent("/v1/messages").size();
    EXPECT_EQ(
        errorText([&] { chatClient->chat("claude-test", {ChatMessage::make("user", "Hi")}, std::nullopt, nullptr); }),
        "context");
    // The refusal comes after the count and before the message is sent, so the number of messages
    // stays as it was.
    EXPECT_EQ(sent("/v1/messages").size(), before);
}

TEST_F(TessalAnthropicClientTest, ManagedSettingsAreRefused) {
    ModelSettings settings;
    settings.temperature = 0.2;
    EXPECT_EQ(errorText([&] {
                  client(settings)->chat("claude-test", {ChatMessage::make("user", "Hi")}, std::nullopt, nullptr);
              }),
              TessalModelDataText::claudeManagedControls());
    // The setting is refused locally: no probe, count or message reaches the service.
    EXPECT_TRUE(peer.received().empty());
}

// ---------------------------------------------------------------- development

TEST_F(TessalAnthropicClientTest, OutputAboveTwelveThousandIsStreamed) {
    // The two values lie on either side of the switch: 12288 is still answered whole, 12289 is
    // streamed.
    for (std::int64_t output : {12288, 12289}) {
        ModelSettings settings;
        settings.maxOutputTokens = output;
        // The two ways return different texts, so the content of the step shows which one was
        // used.
        service.reply = [](const Json& body) {
            if (body.value("stream", false)) return streamedText("Streamed.");
            return answer(Json::array({{{"type", "text"}, {"text", "Whole."}}}), "end_turn");
        };
        auto developer = client(settings);
        auto step = developer->developmentStep("claude-opus-5", {DevelopmentMessage("user", "Go")}, AgentEffort::quick,
                                               DevelopmentMode::agent);
        EXPECT_EQ(step.message.content, output > 12288 ? "Streamed." : "Whole.");
        // The new client probes first, so the last recorded body is the step's own request.
        Json body = sent("/v1/messages").back();
        EXPECT_EQ(body["max_tokens"], output);
        EXPECT_EQ(body.value("stream", false), output > 12288);
        EXPECT_EQ(peer.received("/v1/messages").back().header("Accept"),
                  output > 12288 ? "text/event-stream" : "application/json");
    }
}

TEST_F(TessalAnthropicClientTest, ProbeIsSentOnceAndMustEchoTheNonce) {
    auto developer = client();
    developer->developmentStep("claude-opus-5", {DevelopmentMessage("user", "Go")}, AgentEffort::quick,
                               DevelopmentMode::agent);
    developer->developmentStep("claude-opus-5", {DevelopmentMessage("user", "Go")}, AgentEffort::quick,
                               DevelopmentMode::agent);
    // The second step uses the same client and model, so the result of the first probe is reused.
    EXPECT_EQ(probes(), 1u);
    // The probe goes out before the first real turn and has its own output limit and no system
    // prompt.
    Json probe = sent("/v1/messages").at(0);
    EXPECT_EQ(probe["max_tokens"], 4096);
    EXPECT_FALSE(probe.contains("system"));

    // An extra field and a number in place of the text are both refused: the tool arguments must
    // match what was asked for, not merely contain the nonce.
    for (auto arguments :
         std::vector<std::function<Json(const std::string&)>>{[](const std::string& nonce) {
                                                                  return Json{{"nonce", nonce}, {"extra", 1}};
                                                              },
                                                              [](const std::string&) {
                                                                  return Json{{"nonce", 12}};
                                                              }}) {
        service.probeArguments = arguments;
        // A client that has already passed the probe would not send it again, so each wrong answer
        // needs a new one.
        auto fresh = client();
        EXPECT_EQ(errorText([&] { fresh->developmentModel("claude-opus-5", false, AgentEffort::automatic); }),
                  "unsupported tools");
    }
    // An empty model name is an error while the second argument is false; with true, further down,
    // it resolves to "claude-test".
    EXPECT_EQ(errorText([&] { client()->developmentModel("", false, AgentEffort::automatic); }), "invalid model");
    // Restores the correct echo, which the loop above replaced; without it the next call would
    // fail as unsupported tools.
    service.probeArguments = [](const std::string& nonce) { return Json{{"nonce", nonce}}; };
    auto chosen = client()->developmentModel("", true, AgentEffort::automatic);
    EXPECT_EQ(chosen.name, "claude-test");
    EXPECT_EQ(chosen.capabilities, std::vector<std::string>{"tools"});
}

TEST_F(TessalAnthropicClientTest, ContinuationIsReplayedWithTheSamePrefixAndRebuiltAfterAChange) {
    // The thinking block and its signature are what must survive the round trip. The tool call's
    // id "t1" is the one the tool message answers later.
    Json thinkingTurn =
        Json::array({{{"type", "thinking"}, {"thinking", "Check a."}, {"signature", "c2ln"}},
                     {{"type", "tool_use"}, {"id", "t1"}, {"name", "read_file"}, {"input", {{"path", "a.txt"}}}}});
    service.reply = [&](const Json& body) {
        // The system text travels outside "messages", so the first request holds one message and
        // gets the tool call. Later requests hold more and get the closing text.
        if (body["messages"].size() == 1) return answer(thinkingTurn, "tool_use");
        return answer(Json::array({{{"type", "text"}, {"text", "Fixed."}}}), "end_turn");
    };
    auto developer = client();
    std::vector<DevelopmentMessage> transcript{DevelopmentMessage("system", "Rules."),
                                               DevelopmentMessage("user", "Go")};
    auto first = developer->developmentStep("claude-opus-5", transcript, AgentEffort::quick, DevelopmentMode::agent);
    ASSERT_TRUE(first.message.continuation);

    // The message is added as returned, together with its continuation, from which the original
    // blocks can be replayed.
    transcript.push_back(first.message);
    transcript.push_back(
        DevelopmentMessage("tool", "contents", std::nullopt, std::string("read_file"), std::string("t1")));
    developer->developmentStep("claude-opus-5", transcript, AgentEffort::quick, DevelopmentMode::agent);
    // Index 0 is the user's message and index 1 the assistant's turn.
    Json replayed = sent("/v1/messages").back()["messages"][1];
    EXPECT_EQ(replayed["content"][0]["type"], "thinking");
    EXPECT_EQ(replayed["content"][0]["signature"], "c2ln");

    // The system text is part of the prefix that the continuation belongs to. Once it changes, the
    // turn is rebuilt from the message itself, which drops the thinking block and leaves just the
    // tool call.
    transcript[0].content = "New rules.";
    developer->developmentStep("claude-opus-5", transcript, AgentEffort::quick, DevelopmentMode::agent);
    Json rebuilt = sent("/v1/messages").back()["messages"][1];
    ASSERT_EQ(rebuilt["content"].size(), 1u);
    EXPECT_EQ(rebuilt["content"][0]["type"], "tool_use");
}

TEST_F(TessalAnthropicClientTest, ReplyChecks) {
    auto developer = client();
    // The service calls run_command although the step runs in plan mode, so the client has to
    // check the reply as well as the tools it offers.
    service.reply = [](const Json&) {
        return answer(
            Json::array(
                {{{"type", "tool_use"}, {"id", "t1"}, {"name", "run_command"}, {"input", {{"command", "ls"}}}}}),
            "tool_use");
    };
    EXPECT_EQ(errorText([&] {
                  developer->developmentStep("claude-opus-5", {DevelopmentMessage("user", "Go")}, AgentEffort::quick,
                                             DevelopmentMode::plan);
              }),
              TessalModelDataText::toolUnavailableInMode());
    // An empty transcript is reported as a context failure, not as a bad reply, even in agent
    // mode.
    EXPECT_EQ(
        errorText([&] { developer->developmentStep("claude-opus-5", {}, AgentEffort::quick, DevelopmentMode::agent); }),
        "context");
}

// ---------------------------------------------------------------- factory

TEST_F(TessalAnthropicClientTest, FactoryBuildsWorkingClientsOfBothKinds) {
    auto claude = TessalModelProviderFactory::makeProvider(claudeConnection(peer.baseURL() + "/v1"), std::string("sk"));
    // The cast yields null for any other class, which proves the concrete type behind the provider
    // interface.
    ASSERT_NE(dynamic_cast<TessalAnthropicClient*>(claude.get()), nullptr);
    EXPECT_EQ(claude->models().at(0).name, "claude-test");

    // Same profile with just the kind changed, so the kind alone selects the client class.
    ModelConnectionProfile compatible = claudeConnection(peer.baseURL() + "/v1");
    compatible.kind = ModelProviderKind::openAICompatible;
    bool called = false;
    auto server = TessalModelProviderFactory::makeProvider(compatible, std::nullopt,
                                                           [&](const TessalOpenAIUsageEvent&) { called = true; });
    auto* client = dynamic_cast<OpenAICompatibleClient*>(server.get());
    ASSERT_NE(client, nullptr);
    // Handing over a usage callback does not by itself make the client report usage for this
    // connection.
    EXPECT_FALSE(client->reportsUsage());
    service.models = [](const test::CloudRecordedRequest&, httplib::Response& response) {
        // There is no "has_more" here. The Anthropic client rejects such a catalog as malformed,
        // while this one accepts it.
        response.set_content(R"({"data":[{"id":"m-1"}]})", "application/json");
    };
    EXPECT_EQ(server->models().at(0).name, "m-1");
    // Listing models is no chat, and the callback must stay silent.
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace tessal
