/*
 * Checks the streaming chat client from two sides. The stream reader is fed bytes directly, to pin
 * down event framing, size limits, finish reasons and the counting of reasoning text. The whole
 * client then talks to local peers, where a test scripts the answer, calls chat, and checks the
 * returned text or the thrown error together with the requests that arrived. contentEvent builds
 * the streamed events, while chatFailure and providerError turn a failing call into a value that
 * can be compared. The last fixture serves the official host name from a loopback server, because
 * usage is requested and reported there.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Compatible/CloudScriptedPeer.h"
#include "TessalModelData/Compatible/CutStreamPeer.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"
#include "support/LoopbackHttpsServer.h"

namespace tessal {
namespace {

// The endpoint has to carry the "/v1" part itself: with it, the chat requests arrive at
// "/v1/chat/completions". Settings stay at their defaults unless the caller sets them on the
// returned profile.
ModelConnectionProfile chatConnection(const std::string& endpoint) {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Server";
    profile.kind = ModelProviderKind::openAICompatible;
    profile.endpoint = endpoint;
    profile.selectedModel = "model-a";
    return profile;
}

// One complete event on a single data line, closed by the blank line that dispatches it. Line
// feeds in `text` are escaped by the JSON writer, so " \n " cannot split the event. With an empty
// `finish` the finish_reason key is left out altogether, which stands for an answer that is still
// going on.
std::string contentEvent(const std::string& text, const std::string& finish = "") {
    Json choice = {{"index", 0}, {"delta", {{"content", text}}}};
    if (!finish.empty()) choice["finish_reason"] = finish;
    return "data: " + json::writeCompact(Json{{"choices", Json::array({choice})}}) + "\n\n";
}

std::vector<ChatMessage> hello() { return {ChatMessage::make("user", "Hello")}; }

// Returns whatever chat throws, or null when it succeeds, so that a test can compare the failure
// after the call. Pieces that arrive before the failure stay in `tokens`. Each exception type is
// caught here; sorting them is left to providerError.
std::exception_ptr chatFailure(OpenAICompatibleClient& client, std::vector<std::string>* tokens = nullptr,
                               std::vector<ChatMessage> messages = hello()) {
    try {
        client.chat("model-a", messages, std::nullopt, [tokens](std::string_view piece) {
            if (tokens) tokens->emplace_back(piece);
        });
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Unwraps the expected error type. A null pointer skips the rethrow and is recorded as a test
// failure, as is another standard exception, whose text is added to the report.
ModelProviderError providerError(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ModelProviderError& providerError) {
        return providerError;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
    }
    ADD_FAILURE() << "no ModelProviderError";
    // Only a placeholder so that the caller has something to compare; the test has already been
    // marked as failed at this point.
    return ModelProviderError::invalidModel();
}

// The answer a reader makes of `bytes` cut into pieces at `cuts`.
std::string readInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts, std::string* tokens) {
    TessalCompatibleStreamReader reader(false, [tokens](std::string_view piece) { tokens->append(piece); });
    // Puts the reader's end state into one string, for example "Hello|done|stopped", so that a
    // single comparison covers the text and both flags.
    auto result = [&] {
        return reader.answer() + (reader.done() ? "|done" : "") + (reader.stopped() ? "|stopped" : "");
    };
    std::size_t start = 0;
    // Cuts are offsets into `bytes` and must ascend without passing its end, since `cut - start`
    // is unsigned. Cuts {1, 2} give the pieces [0,1), [1,2) and the rest.
    for (std::size_t cut : cuts) {
        // A false result means that the reader wants no more input, so the remaining pieces are
        // dropped and finish is not called.
        if (!reader.feed(bytes.substr(start, cut - start))) return result();
        start = cut;
    }
    if (reader.feed(bytes.substr(start))) reader.finish();
    return result();
}

// Packs the framing variants into one stream: comment, event and id lines, both line endings, a
// JSON object split over two data lines, and data with no space or several spaces after the colon.
// A choice without an index counts as index 0, while the text and the "length" finish of index 1
// must be ignored, or the stream would fail. The last line is not JSON, so reading past [DONE]
// would show up as an error.
const std::string kFixture =
    ": keep-alive comment\r\n"
    "event: message\r\n"
    "id: 7\r\n"
    "data: {\"choices\":[{\"index\":0,\r\n"
    "data: \"delta\":{\"content\":\"Hel\"}}]}\r\n"
    "\r\n"
    "data:{\"choices\":[{\"delta\":{\"reasoning_content\":\"hmm\",\"content\":\"lo \\u00e9\"}},"
    "{\"index\":1,\"delta\":{\"content\":\"ignored\"},\"finish_reason\":\"length\"}]}\n"
    "\n"
    "data:   {\"choices\":[{\"index\":0,\"delta\":{},\"finish_reason\":\"stop\"}]}   \n"
    "\n"
    "data:  [DONE]  \n"
    "\n"
    "data: this is never read\n\n";

TEST(TessalCompatibleStreamReaderTest, EveryByteBoundaryGivesTheSameResult) {
    std::string whole;
    EXPECT_EQ(readInPieces(kFixture, {}, &whole), "Hello \xC3\xA9|done|stopped");
    EXPECT_EQ(whole, "Hello \xC3\xA9");
    for (std::size_t cut = 1; cut < kFixture.size(); ++cut) {
        std::string tokens;
        EXPECT_EQ(readInPieces(kFixture, {cut}, &tokens), "Hello \xC3\xA9|done|stopped") << cut;
        EXPECT_EQ(tokens, whole) << cut;
    }
    // Cutting at each offset at once feeds single bytes, so the reader has to carry its state
    // across many calls and not just across one border.
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < kFixture.size(); ++cut) everyByte.push_back(cut);
    std::string tokens;
    EXPECT_EQ(readInPieces(kFixture, everyByte, &tokens), "Hello \xC3\xA9|done|stopped");
}

// The [DONE] line has neither a line feed nor a blank line after it, so feed can only hold it
// back. finish treats the end of input as the end of the event, and done changes only then.
TEST(TessalCompatibleStreamReaderTest, LastEventWithoutBlankLineIsDispatched) {
    TessalCompatibleStreamReader reader(false);
    reader.feed(contentEvent("Hi") + "data: [DONE]");
    EXPECT_FALSE(reader.done());
    reader.finish();
    EXPECT_TRUE(reader.done());
    EXPECT_EQ(reader.answer(), "Hi");
}

TEST(TessalCompatibleStreamReaderTest, LimitsPassAtTheirValueAndFailOneByteAbove) {
    const std::size_t limit = TessalCompatibleStreamReader::maximumLineBytes;
    // Gives the error text, or an empty string when all input is accepted. finish does not demand
    // a stop reason or [DONE]: an event holding just "ok" passes here, and it is chat that rejects
    // an answer that ended early.
    auto failure = [](const std::string& bytes) -> std::string {
        try {
            TessalCompatibleStreamReader reader(false);
            if (reader.feed(bytes)) reader.finish();
            return "";
        } catch (const ModelProviderError& error) {
            return error.text();
        }
    };
    // A comment line exactly at the limit, then one byte over it.
    EXPECT_EQ(failure(":" + std::string(limit - 1, 'x') + "\n" + contentEvent("ok")), "");
    EXPECT_EQ(failure(":" + std::string(limit, 'x') + "\n"), TessalModelDataText::streamingEventTooLarge());
    // A carriage return before the line feed counts towards the line.
    EXPECT_EQ(failure(":" + std::string(limit - 2, 'x') + "\r\n" + contentEvent("ok")), "");
    EXPECT_EQ(failure(":" + std::string(limit - 1, 'x') + "\r\n"), TessalModelDataText::streamingEventTooLarge());
    // Event data is counted without the joining line feed: two lines that hold the
    // limit together pass, one byte more fails.
    auto event = [&](std::size_t total) {
        // The fixed parts of `first` take 8 bytes, so it is limit / 2 + 1 bytes long, and `second`
        // is sized to fill up to exactly `total`. Each line alone is far below the line limit, so
        // only the sum over the event can trigger the failure.
        std::string first = "{\"a\":\"" + std::string(limit / 2 - 7, 'a') + "\",";
        std::string secondHead = "\"b\":\"";
        std::string second = secondHead + std::string(total - first.size() - secondHead.size() - 2, 'b') + "\"}";
        return "data: " + first + "\ndata: " + second + "\n\n";
    };
    EXPECT_EQ(failure(event(limit)), "");
    EXPECT_EQ(failure(event(limit + 1)), TessalModelDataText::streamingEventTooLarge());
    // The answer limit.
    std::string big(limit / 2, 'w');
    // Two halves add up to exactly the limit and pass, and the closing event adds no text. In the
    // next check a single "!" goes one byte over. Both rely on the answer limit having the same
    // value as the line limit.
    EXPECT_EQ(failure(contentEvent(big) + contentEvent(big) + contentEvent("", "stop")), "");
    EXPECT_EQ(failure(contentEvent(big) + contentEvent(big) + contentEvent("!")),
              TessalModelDataText::answerTooLarge());
    // Invalid UTF-8 anywhere in a line fails with the stream's own text, before any
    // later line that is too large.
    EXPECT_EQ(failure(": \xC3\x28\n"), TessalModelDataText::invalidStreamingText());
    EXPECT_EQ(failure("data: \xC3\x28\n\n"), TessalModelDataText::invalidStreamingText());
    EXPECT_EQ(failure(contentEvent("a") + "data: {\"choices\":\ndata: \xC3\x28\n\n"),
              TessalModelDataText::invalidStreamingText());
    EXPECT_EQ(failure("data: \xC3\x28\ndata: " + std::string(limit, 'x') + "\n\n"),
              TessalModelDataText::invalidStreamingText());
    EXPECT_EQ(failure("data: \xC3\x28\n:" + std::string(limit, 'x') + "\n"),
              TessalModelDataText::invalidStreamingText());
    // Without a line feed the line is still open when feed returns, so the check also has to cover
    // what finish flushes.
    EXPECT_EQ(failure("data: \xC3\x28"), TessalModelDataText::invalidStreamingText());
}

TEST(TessalCompatibleStreamReaderTest, FinishReasonsAndErrorsTable) {
    struct Case {
        std::string body;
        std::string failure;  // empty: no failure while reading
    };
    // The "length" finish on index 1 is harmless because only choice 0 counts. The last body holds
    // 2,097,153 bytes of reasoning in one line and therefore fails on the event size before the
    // reasoning limit is reached; that limit needs several events.
    std::vector<Case> cases{
        {contentEvent("a", "length"), std::string(TessalCompatibleStreamReader::lengthFinishText)},
        {contentEvent("a", "tool_calls"), std::string(TessalCompatibleStreamReader::otherFinishText)},
        {"data: {\"error\":{\"message\":\"boom\"}}\n\n", TessalModelDataText::serverStreamError()},
        {"data: {\"choices\":[{\"index\":1,\"finish_reason\":\"length\"}]}\n\n", ""},
        {"data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"" + std::string(2'097'153, 'r') + "\"}}]}\n\n",
         TessalModelDataText::streamingEventTooLarge()},
    };
    for (const auto& item : cases) {
        try {
            TessalCompatibleStreamReader reader(false);
            if (reader.feed(item.body)) reader.finish();
            // Reached only when nothing was thrown, so a case that names a failure text fails
            // here. A case with an empty text that does throw fails in the handler instead.
            EXPECT_EQ(item.failure, "") << item.body.substr(0, 80);
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error.text(), item.failure) << item.body.substr(0, 80);
        }
    }
    EXPECT_THROW(
        {
            TessalCompatibleStreamReader reader(false);
            reader.feed("data: {not json\n\n");
        },
        DecodingError);

    // With usage the finish error waits while the rest of the stream is read.
    TessalCompatibleStreamReader holding(true);
    // The length finish would normally throw from feed. Here it is kept as the pending error, so
    // the usage event that follows it can still be read.
    holding.feed(contentEvent("a", "length") +
                 "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":1}}\n\ndata: [DONE]\n\n");
    ASSERT_TRUE(holding.pendingError());
    EXPECT_TRUE(holding.done());
    // [DONE] ends the stream but does not replace the last event, which is still the object
    // carrying the usage.
    auto last = holding.lastEvent();
    ASSERT_TRUE(last && last->objectValue());
    EXPECT_EQ(last->objectValue()->count("usage"), 1u);
}

// Two events of 1,048,576 bytes each reach 2,097,152, which is still accepted, and one more byte
// fails. The count runs over the whole stream, while the answer stays empty throughout.
TEST(TessalCompatibleStreamReaderTest, ReasoningIsCountedAndNeverReturned) {
    std::string reasoning(1'048'576, 'r');
    auto event = [&] { return "data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"" + reasoning + "\"}}]}\n\n"; };
    TessalCompatibleStreamReader reader(false);
    reader.feed(event() + event());
    EXPECT_EQ(reader.reasoningBytes(), 2'097'152u);
    EXPECT_EQ(reader.answer(), "");
    try {
        reader.feed("data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"r\"}}]}\n\n");
        ADD_FAILURE() << "reasoning beyond its limit was read";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.text(), TessalModelDataText::reasoningResponseTooLarge());
    }
}

// Each test gets its own peer, so request counts and indexes start at zero. Set the peer's
// response before calling chat.
class OpenAICompatibleChatTest : public ::testing::Test {
protected:
    test::CloudScriptedPeer peer;

    // Each call builds a separate client, so anything a client has learnt from earlier answers is
    // not passed on to the next one.
    std::unique_ptr<OpenAICompatibleClient> client(ModelSettings settings = {}) {
        auto profile = chatConnection(peer.baseURL() + "/v1");
        profile.settings = settings;
        return std::make_unique<OpenAICompatibleClient>(profile, std::string("sk-1"));
    }
    // The chunks are captured by value because the handler runs when a request arrives, after this
    // function has returned. With `endBody` false the body is never completed, which the client
    // sees as a broken connection.
    void streamBody(std::vector<std::string> chunks, int status = 200, bool endBody = true) {
        peer.respond([this, chunks, status, endBody](const test::CloudRecordedRequest&, httplib::Response& response) {
            peer.stream(response, {chunks, endBody, std::nullopt}, status);
        });
    }
    // The index counts chat requests since the peer was created, including rejected ones. A
    // missing request gives a null value, so the comparison in the test fails instead of an
    // out-of-range access.
    Json sentBody(std::size_t index = 0) {
        auto requests = peer.received("/v1/chat/completions");
        if (requests.size() <= index) return Json();
        return json::parse(requests[index].body);
    }
};

TEST_F(OpenAICompatibleChatTest, StreamsTokensAndSendsTheRequest) {
    // Offset 50 lies right after the first "data:", so the field name arrives in one chunk and its
    // value in the next.
    streamBody({kFixture.substr(0, 50), kFixture.substr(50)});
    std::vector<std::string> tokens;
    ModelSettings settings;
    settings.temperature = 0.5;
    auto chatClient = client(settings);
    std::string answer = chatClient->chat(
        TessalChatInferenceRequest("model-a", hello(),
                                   TessalChatInferenceConfiguration(std::string("  Be brief. "), AgentEffort::quick)),
        [&](std::string_view piece) { tokens.emplace_back(piece); });
    EXPECT_EQ(answer, "Hello \xC3\xA9");
    // Two pieces only: the reasoning text, the choice with index 1 and the empty delta of the stop
    // event must not reach the callback.
    EXPECT_EQ(tokens, (std::vector<std::string>{"Hel", "lo \xC3\xA9"}));

    auto request = peer.received("/v1/chat/completions").at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Authorization"), "Bearer sk-1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    Json body = sentBody();
    EXPECT_EQ(body["model"], "model-a");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["temperature"], 0.5);
    EXPECT_EQ(body["max_tokens"], 2048);
    // These two fields belong to the usage reporting for the official host and must not be sent to
    // other servers.
    EXPECT_FALSE(body.contains("stream_options"));
    EXPECT_FALSE(body.contains("service_tier"));
    ASSERT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    // The system prompt goes out with its outer spaces. White space matters only when there is
    // nothing else in the prompt, in which case the message is left out.
    EXPECT_EQ(body["messages"][0]["content"], "  Be brief. ");
}

// A prompt of white space only adds no system message, so with no conversation the array is empty,
// yet the request is still sent. A null token callback is allowed.
TEST_F(OpenAICompatibleChatTest, WhiteSpaceSystemPromptAndNoMessages) {
    streamBody({contentEvent("ok", "stop")});
    auto chatClient = client();
    EXPECT_EQ(chatClient->chat("model-a", {}, std::string(" \n "), nullptr), "ok");
    EXPECT_EQ(sentBody()["messages"], Json::array());
}

TEST_F(OpenAICompatibleChatTest, EndingsTable) {
    struct Case {
        std::vector<std::string> chunks;
        std::string answer;   // when it succeeds
        std::string failure;  // the invalid-response text otherwise
    };
    // A stop reason or [DONE] is enough to complete an answer; with neither, the end of the body
    // is an error. Text is returned untrimmed ("  Hi"), but an answer of white space or of
    // reasoning alone counts as no answer. "[1,2]" is valid JSON but not an object, and is
    // reported as malformed.
    std::vector<Case> cases{
        {{contentEvent("Hi", "stop")}, "Hi", ""},
        {{contentEvent("  Hi\n")}, "", TessalModelDataText::responseEndedEarly()},
        {{contentEvent("Hi"), "data: [DONE]"}, "Hi", ""},
        {{contentEvent("  Hi"), "data:[DONE]\n\n"}, "  Hi", ""},
        {{contentEvent(" \n ", "stop")}, "", TessalModelDataText::serverNoAnswer()},
        {{"data: {\"choices\":[{\"delta\":{\"reasoning_content\":\"x\"},\"finish_reason\":\"stop\"}]}\n\n"},
         "",
         TessalModelDataText::serverNoAnswer()},
        {{contentEvent("Hi", "tool_calls")}, "", std::string(TessalCompatibleStreamReader::otherFinishText)},
        {{contentEvent("Hi", "length"), "data: [DONE]\n\n"},
         "",
         std::string(TessalCompatibleStreamReader::lengthFinishText)},
        {{"data: [1,2]\n\n"}, "", TessalModelDataText::malformedJSON()},
        // Whatever follows "[DONE]" is never read.
        {{contentEvent("Hi"), "data: [DONE]\n\n", "data: {broken\n\n"}, "Hi", ""},
    };
    // One client serves all cases, so a failed call must leave nothing behind that changes the
    // next one.
    auto chatClient = client();
    for (const auto& item : cases) {
        streamBody(item.chunks);
        try {
            EXPECT_EQ(chatClient->chat("model-a", hello(), std::nullopt, nullptr), item.answer) << item.chunks[0];
            // Catches a call that succeeds although its case names a failure.
            EXPECT_EQ(item.failure, "") << item.chunks[0];
        } catch (const ModelProviderError& error) {
            EXPECT_EQ(error, ModelProviderError::invalidResponse(item.failure)) << item.chunks[0];
        }
    }
}

TEST_F(OpenAICompatibleChatTest, TokensDeliveredStayDeliveredWhenTheCallFails) {
    streamBody({contentEvent("Hi"), contentEvent(" there")}, 200, false);
    std::vector<std::string> tokens;
    auto chatClient = client();
    // A cut connection is a failed connection, never the end of the body.
    EXPECT_EQ(providerError(chatFailure(*chatClient, &tokens)), ModelProviderError::connectionFailed());
    EXPECT_EQ(tokens, (std::vector<std::string>{"Hi", " there"}));
}

TEST(OpenAICompatibleChatCutTest, ABrokenConnectionFailsWhereverItBreaks) {
    using Ending = test::CutStreamPeer::Ending;
    test::CutStreamPeer peer;
    OpenAICompatibleClient chatClient(chatConnection(peer.baseURL() + "/v1"), std::string("sk-1"));
    // The answer, or the message of the failure.
    auto outcome = [&]() -> std::string {
        // The "answer " prefix keeps a successful text from being mistaken for an error message.
        try {
            return "answer " + chatClient.chat("model-a", hello(), std::nullopt, nullptr);
        } catch (const ModelProviderError& error) {
            return error.message();
        }
    };
    const std::string first = contentEvent("Hel");
    const std::string stop = contentEvent("lo", "stop");
    const std::string whole = first + stop + "data: [DONE]\n\n";
    struct Cut {
        std::string name;
        std::size_t bytes;
    };
    // Each entry is a prefix length of `whole`. With 0 the peer sends only the response head.
    // Adding 9 ends the data after "data: [DO". The last entry drops just the final line feed, so
    // the [DONE] line is complete but its event is not yet dispatched. Even after the stop event a
    // break counts as a failure, because a stop reason does not end the reading.
    const std::vector<Cut> cuts{
        {"before the first byte", 0},
        {"inside the first event", first.size() / 2},
        {"after the first event", first.size()},
        {"inside the stop event", first.size() + stop.size() / 2},
        {"right after the stop event", first.size() + stop.size()},
        {"inside [DONE]", first.size() + stop.size() + 9},
        {"before the blank line after [DONE]", whole.size() - 1},
    };
    const std::string connectionFailed = ModelProviderError::connectionFailed().message();
    for (Ending ending : {Ending::closed, Ending::reset}) {
        for (const auto& cut : cuts) {
            SCOPED_TRACE(cut.name + (ending == Ending::reset ? ", reset" : ", closed"));
            peer.answer(whole.substr(0, cut.bytes), ending);
            EXPECT_EQ(outcome(), connectionFailed);
        }
    }
    // A body that really ends is judged by what it holds.
    peer.answer(first + stop, Ending::finished);
    EXPECT_EQ(outcome(), "answer Hello");
    peer.answer(first, Ending::finished);
    EXPECT_EQ(outcome(), ModelProviderError::invalidResponse(TessalModelDataText::responseEndedEarly()).message());
    // Nothing after [DONE] is read, so a break there is never seen.
    peer.answer(whole, Ending::reset);
    EXPECT_EQ(outcome(), "answer Hello");
    // Seven cuts with two endings and the three calls after them make 17. The peer counts a
    // connection as soon as it is accepted, so a silent retry after a break would raise the
    // number.
    EXPECT_EQ(peer.requests(), 2 * cuts.size() + 3);
}

TEST_F(OpenAICompatibleChatTest, StatusFailures) {
    auto chatClient = client();
    for (int status : {401, 404, 429, 500}) {
        peer.respond([status](const test::CloudRecordedRequest&, httplib::Response& response) {
            response.status = status;
            if (status == 429) response.set_header("Retry-After", "3");
            response.set_content("{\"error\":{\"message\":\"no\"}}", "application/json");
        });
        EXPECT_EQ(providerError(chatFailure(*chatClient)), ModelProviderError::http(status));
    }
    // A 429 is not retried.
    EXPECT_EQ(peer.received("/v1/chat/completions").size(), 4u);
}

TEST_F(OpenAICompatibleChatTest, TokenLimitSwitchIsRetriedOnceAndStaysOn) {
    int calls = 0;
    peer.respond([&](const test::CloudRecordedRequest& request, httplib::Response& response) {
        ++calls;
        // Plays a model that refuses the older parameter; the client has to recognise this from
        // the error message and send the request again with the other name.
        if (request.body.find("\"max_tokens\"") != std::string::npos) {
            response.status = 400;
            response.set_content(
                R"({"error":{"message":"Unsupported parameter: 'max_tokens' is not supported with this model. Use 'max_completion_tokens' instead."}})",
                "application/json");
            return;
        }
        peer.stream(response, {{contentEvent("ok", "stop")}, true, std::nullopt});
    });
    auto chatClient = client();
    EXPECT_EQ(chatClient->chat("model-a", hello(), std::nullopt, nullptr), "ok");
    // Request 0 carried max_tokens and was refused, request 1 succeeded. The next chat adds only
    // one request, since this client now starts with max_completion_tokens.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sentBody(1).count("max_completion_tokens"), 1u);
    // A missing request would also count 0 here, so the check before it is what proves that the
    // second request exists.
    EXPECT_EQ(sentBody(1).count("max_tokens"), 0u);
    EXPECT_EQ(chatClient->chat("model-a", hello(), std::nullopt, nullptr), "ok");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(sentBody(2).count("max_completion_tokens"), 1u);

    // A message naming only one of the two parameters is an ordinary 400.
    auto other = client();
    peer.respond([](const test::CloudRecordedRequest&, httplib::Response& response) {
        response.status = 400;
        response.set_content(R"({"error":{"message":"max_tokens is not supported"}})", "application/json");
    });
    EXPECT_EQ(providerError(chatFailure(*other)), ModelProviderError::http(400));
    // The three earlier requests plus a single one from this client, so no second attempt was
    // made.
    EXPECT_EQ(peer.received("/v1/chat/completions").size(), 4u);

    // A server that refuses max_completion_tokens as well is not asked a third time.
    auto stubborn = client();
    peer.respond([](const test::CloudRecordedRequest&, httplib::Response& response) {
        response.status = 422;
        response.set_content(R"({"error":{"message":"max_tokens unsupported, use max_completion_tokens"}})",
                             "application/json");
    });
    EXPECT_EQ(providerError(chatFailure(*stubborn)), ModelProviderError::http(422));
    // Two more than before: the first try and the one with the other parameter. Status 422 leads
    // to the switch just as 400 does.
    EXPECT_EQ(peer.received("/v1/chat/completions").size(), 6u);
}

TEST_F(OpenAICompatibleChatTest, ConversationBeyondTheContextFailsBeforeSending) {
    ModelSettings settings;
    settings.contextTokens = 4000;
    auto chatClient = client(settings);
    // A conversation whose encoding is 3,000 bytes: 4000 - (3000 + 2 + 2048) is below 1
    // (the 2 is the empty tool list).
    std::string prefix = R"([{"role":"user","content":")";
    // The prefix is 27 bytes and the closing quote, brace and bracket are 3, which leaves 2970
    // letters for an encoding of exactly 3000 bytes.
    std::string text(3000 - prefix.size() - 3, 'a');
    std::vector<ChatMessage> conversation{ChatMessage::make("user", text)};
    EXPECT_THROW(chatClient->chat("model-a", conversation, std::nullopt, nullptr), DevelopmentAgentError);
    // Looks at all paths, so it shows that nothing at all was sent.
    EXPECT_TRUE(peer.received().empty());

    // 1,051 bytes fewer leave exactly one output token.
    streamBody({contentEvent("ok", "stop")});
    // The encoding shrinks to 1949 bytes, and 4000 - (1949 + 2 + 2048) = 1. That remainder is sent
    // as max_tokens, the smallest value that is still accepted.
    std::vector<ChatMessage> fitting{ChatMessage::make("user", std::string(text.size() - 1051, 'a'))};
    EXPECT_EQ(chatClient->chat("model-a", fitting, std::nullopt, nullptr), "ok");
    EXPECT_EQ(sentBody()["max_tokens"], 1);
}

TEST_F(OpenAICompatibleChatTest, CancellingAStalledStreamEndsWithCancellation) {
    peer.respond([this](const test::CloudRecordedRequest&, httplib::Response& response) {
        peer.stream(response, {{contentEvent("Hi")}, true, 1});
    });
    auto chatClient = client();
    // Both are declared before the task that refers to them, so they are destroyed after it. The
    // promise can be set only once, which fits the single event in this stream.
    std::promise<void> firstToken;
    std::exception_ptr failure;
    Task task([&] {
        try {
            chatClient->chat("model-a", hello(), std::nullopt, [&](std::string_view) { firstToken.set_value(); });
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Waiting for the first token makes sure that the cancellation meets a call in the middle of
    // its stream and not one that has yet to connect.
    ASSERT_EQ(firstToken.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    task.cancel();
    // The join must come before `failure` is read, since the task's thread writes it.
    task.join();
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
}

// The tool role and the model name with a space are both refused locally. The empty request list
// at the end covers both calls.
TEST_F(OpenAICompatibleChatTest, RolesAndModelAreCheckedBeforeSending) {
    auto chatClient = client();
    EXPECT_EQ(providerError(chatFailure(*chatClient, nullptr, {ChatMessage::make("tool", "x")})),
              ModelProviderError::invalidResponse(TessalModelDataText::unsupportedMessageRole()));
    EXPECT_THROW(chatClient->chat("bad model", hello(), std::nullopt, nullptr), ModelProviderError);
    EXPECT_TRUE(peer.received().empty());
}

// ---------------------------------------------------------------- usage on the official host

class OpenAIUsageTest : public ::testing::Test {
protected:
    // Skipping in SetUp also skips the test body, so a machine where the loopback server cannot
    // start reports the reason instead of failures.
    void SetUp() override {
        if (!host.isRunning()) GTEST_SKIP() << host.problem();
    }
    // The endpoint names the real host, since usage is requested for it, while the server's
    // configuration makes the requests arrive at `host`. The event callback refers to this
    // fixture, so the client must not outlive the test.
    std::unique_ptr<OpenAICompatibleClient> client() {
        auto profile = chatConnection("https://api.openai.com/v1");
        profile.selectedModel = "gpt-legacy";
        return std::make_unique<OpenAICompatibleClient>(profile, std::string("sk-1"), host.configuration(),
                                                        [this](const TessalOpenAIUsageEvent& event) {
                                                            std::lock_guard lock(mutex);
                                                            events.push_back(event);
                                                        });
    }
    // Returns a copy made under the lock, so a test can inspect the events without holding the
    // mutex that the callback needs.
    std::vector<TessalOpenAIUsageEvent> reported() {
        std::lock_guard lock(mutex);
        return events;
    }

    test::LoopbackHttpsServer host{{"api.openai.com"}};
    std::mutex mutex;
    std::vector<TessalOpenAIUsageEvent> events;
};

TEST_F(OpenAIUsageTest, LengthFinishReadsToDoneAndReportsBeforeFailing) {
    std::string usageEvent =
        R"(data: {"id":"chatcmpl-1","model":"gpt-legacy","service_tier":"default","choices":[],"usage":{"prompt_tokens":11,"completion_tokens":7,"total_tokens":18}})"
        "\n\n";
    // The usage event comes after the one with the "length" finish. A client that stopped at the
    // finish reason would never see the token counts.
    std::string stream = contentEvent("partial", "length") + usageEvent + "data: [DONE]\n\n";
    host.respond([stream](const httplib::Request&, httplib::Response& response) {
        response.set_content(stream, "text/event-stream");
    });
    auto chatClient = client();
    EXPECT_EQ(providerError(chatFailure(*chatClient)),
              ModelProviderError::invalidResponse(std::string(TessalCompatibleStreamReader::lengthFinishText)));
    auto events = reported();
    // The call fails, yet the usage is reported exactly once and as measured, with the 11 input
    // and 7 output tokens of the stream.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].observation.responseID, "chatcmpl-1");
    ASSERT_TRUE(events[0].observation.result.isMeasured());
    EXPECT_EQ(events[0].observation.result.measuredUsage()->inputTokens, 11);
    EXPECT_EQ(events[0].observation.result.measuredUsage()->outputTokens, 7);

    Json body = json::parse(host.requests().at(0).body);
    // Asking for include_usage is what makes the server send the usage event at the end of a
    // stream.
    EXPECT_EQ(body["stream_options"], (Json{{"include_usage", true}}));
    EXPECT_EQ(body["service_tier"], "default");
}

TEST_F(OpenAIUsageTest, RejectedRequestsReportNothingOthersOnce) {
    auto chatClient = client();
    struct Case {
        int status;
        std::size_t events;
    };
    std::size_t expected = 0;
    // Statuses 404 and 429 report nothing, while 408 and 500 each report one event. The running
    // total is therefore 0, 0, 1, 2, and comparing it after each call also catches a duplicate
    // report.
    for (Case item : {Case{404, 0}, Case{429, 0}, Case{408, 1}, Case{500, 1}}) {
        host.respond([item](const httplib::Request&, httplib::Response& response) {
            response.status = item.status;
            if (item.status == 429) response.set_header("Retry-After", "2");
            response.set_content("{}", "application/json");
        });
        EXPECT_EQ(providerError(chatFailure(*chatClient)), ModelProviderError::http(item.status));
        expected += item.events;
        EXPECT_EQ(reported().size(), expected) << item.status;
    }
    auto events = reported();
    ASSERT_EQ(events.size(), 2u);
    // The first event comes from the 408. It has no token counts, only the reason why they are
    // unavailable.
    EXPECT_EQ(events[0].observation.result.unavailableReason(), TessalOpenAIUsageUnavailable::interrupted);
    // Each call has its own request ID, even when the same client makes both.
    EXPECT_NE(events[0].requestID, events[1].requestID);
}

}  // namespace
}  // namespace tessal
