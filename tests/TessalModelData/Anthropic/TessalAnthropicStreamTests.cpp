/*
 * Feeds hand-built server-sent event bytes to TessalAnthropicStream and checks the visible text,
 * the finished message or the failure that comes out. Small helpers build the bytes, and two
 * drivers feed them in: one cuts them into chunks and collects the results, the other appends them
 * whole and turns a failure into a string that tables can compare. Both follow the order the
 * stream is used in: append the bytes, call finish, and only then read the finished message. The
 * tests cover chunk boundaries, the end of the body, malformed events, size limits and the many
 * spellings of a text delta.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Anthropic/TessalAnthropicStream.h"
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"

namespace tessal {
namespace {

// Builds one event: a name line, one data line and the blank line that ends it. The data must hold
// no raw line feed, since the rest would then start a new line without its "data:" field.
std::string sse(const std::string& type, const std::string& data) {
    return "event: " + type + "\ndata: " + data + "\n\n";
}

// The constants here are built from one another, so their order matters: those in one source file
// are initialised from top to bottom, and kToolAnswer below copies kStart and kPing.
const std::string kStart =
    sse("message_start",
        R"({"type":"message_start","message":{"id":"m1","role":"assistant","content":[],"usage":{"input_tokens":3}}})");
const std::string kPing = sse("ping", R"({"type":"ping"})");

// Gives a whole text block: its start with empty text, one delta for each piece, and its stop. An
// empty list of pieces gives a block without deltas.
std::string textBlock(int index, const std::vector<std::string>& pieces) {
    std::string bytes = sse("content_block_start", R"({"type":"content_block_start","index":)" + std::to_string(index) +
                                                       R"(,"content_block":{"type":"text","text":""}})");
    for (const auto& piece : pieces) {
        // The piece goes through dump, which adds the quotes and escapes what needs it, so a piece
        // with quotes or line feeds still makes valid JSON on a single data line.
        bytes += sse("content_block_delta", R"({"type":"content_block_delta","index":)" + std::to_string(index) +
                                                R"(,"delta":{"type":"text_delta","text":)" + Json(piece).dump() + "}}");
    }
    return bytes + sse("content_block_stop", R"({"type":"content_block_stop","index":)" + std::to_string(index) + "}");
}

// Gives the two closing events, first the stop reason and then message_stop. The reason is pasted
// between quotes as it is, so it must need no JSON escaping.
std::string stop(const std::string& reason) {
    return sse("message_delta", R"({"type":"message_delta","delta":{"stop_reason":")" + reason +
                                    R"(","stop_sequence":null},"usage":{"output_tokens":5}})") +
           sse("message_stop", R"({"type":"message_stop"})");
}

// One answer with three blocks: thinking at index 0, text at 1 and a tool call at 2. The tool
// block's start uses CRLF line ends, no space or several spaces after "data:", and JSON split over
// two data lines. A comment line and a citations_delta stand in between and must change nothing.
// The argument fragments {"pa and th": "a.txt"} are valid JSON only once joined, as {"path":
// "a.txt"}.
const std::string kToolAnswer =
    kStart + kPing +
    sse("content_block_start",
        R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":"","signature":""}})") +
    sse("content_block_delta",
        R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Look at a."}})") +
    sse("content_block_delta",
        R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"c2ln"}})") +
    sse("content_block_stop", R"({"type":"content_block_stop","index":0})") + textBlock(1, {"Rea", "di", "ng."}) +
    "event: content_block_start\r\ndata:{\"type\":\"content_block_start\",\"index\":2,\r\n"
    "data:    \"content_block\":{\"type\":\"tool_use\",\"id\":\"t1\",\"name\":\"read_file\",\"input\":{}}}\r\n\r\n"
    ": a comment\n" +
    sse("content_block_delta",
        R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"{\"pa"}})") +
    sse("content_block_delta",
        R"({"type":"content_block_delta","index":2,"delta":{"type":"citations_delta","citation":{}}})") +
    sse("content_block_delta",
        R"({"type":"content_block_delta","index":2,"delta":{"type":"input_json_delta","partial_json":"th\": \"a.txt\"}"}})") +
    sse("content_block_stop", R"({"type":"content_block_stop","index":2})") + stop("tool_use");

// What one read leaves behind: the non-empty texts in the order they were handed out, the stream's
// full output, and the message.
struct Outcome {
    std::vector<std::string> pieces;
    std::string output;
    std::optional<DevelopmentMessage> message;
};

// Feeds the bytes in chunks of the given size, which must not be 0 or the offset would never
// advance. The last chunk may be shorter, because substr clamps the count to what is left.
Outcome readInPieces(const std::string& bytes, std::size_t chunk) {
    TessalAnthropicStream stream(std::string("claude-x"), std::string(32, '\x01'));
    Outcome outcome;
    // Feeding ends as soon as the stream reports completion, so bytes after that point are not
    // appended.
    for (std::size_t offset = 0; offset < bytes.size() && !stream.completed(); offset += chunk) {
        std::string visible = stream.append(std::string_view(bytes).substr(offset, chunk));
        // Most small chunks end no text delta and give an empty string. Dropping those lets a test
        // compare the pieces with the deltas that were sent.
        if (!visible.empty()) outcome.pieces.push_back(visible);
    }
    // Text returned by finish counts as a piece too, so nothing handed out at the end of the body
    // is missed.
    std::string last = stream.finish();
    if (!last.empty()) outcome.pieces.push_back(last);
    outcome.output = stream.output();
    outcome.message = stream.completedMessage();
    return outcome;
}

// The text of the failure of reading `bytes` whole ("" when it completes).
std::string streamFailure(const std::string& bytes) {
    try {
        TessalAnthropicStream stream(std::string("claude-x"), std::nullopt);
        // The returned text is dropped, as only the failure matters here. A failure may come from
        // this call or from finish, and the first one thrown decides the result.
        stream.append(bytes);
        stream.finish();
        return "";
    } catch (const ModelProviderError& error) {
        // The output limit is recognised by its kind and given a fixed word, so the tables need
        // not know its text. An exception of a type not caught here leaves the function and fails
        // the test.
        return error.kind() == ModelProviderError::Kind::outputLimitReached ? "output limit" : error.text();
    } catch (const DevelopmentAgentError& error) {
        return error.reason();
    } catch (const DecodingError&) {
        return "decoding";
    }
}

TEST(TessalAnthropicStreamTest, AssemblesThinkingTextAndToolCall) {
    Outcome whole = readInPieces(kToolAnswer, kToolAnswer.size());
    EXPECT_EQ(whole.output, "Reading.");
    ASSERT_TRUE(whole.message);
    EXPECT_EQ(whole.message->content, "Reading.");
    ASSERT_TRUE(whole.message->toolCalls);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(whole.message->toolCalls->at(0).arguments(), (DevelopmentJSONObject{{"path", "a.txt"}}));
    ASSERT_TRUE(whole.message->continuation);
    // The continuation's state is itself JSON text, so it is parsed first and then decoded.
    auto state = json::decode<TessalAnthropicContinuation>(json::parse(whole.message->continuation->state));
    // Thinking, text and tool call make three entries; the ping, the comment line and the
    // citations_delta add none.
    ASSERT_EQ(state.content.size(), 3u);
    EXPECT_EQ(Json(state.content[0]), Json::parse(R"({"signature":"c2ln","thinking":"Look at a.","type":"thinking"})"));

    Outcome byByte = readInPieces(kToolAnswer, 1);
    // With one byte per chunk no two deltas can end in the same append, so the pieces are exactly
    // the three deltas.
    EXPECT_EQ(byByte.pieces, (std::vector<std::string>{"Rea", "di", "ng."}));
    // Larger chunks can hold several deltas and merge their texts into one piece, so only the
    // output and the message are compared from here on.
    for (std::size_t chunk = 2; chunk < 64; ++chunk) {
        Outcome cut = readInPieces(kToolAnswer, chunk);
        EXPECT_EQ(cut.output, whole.output) << chunk;
        EXPECT_EQ(cut.message, whole.message) << chunk;
    }
}

// Splits the bytes in two at each inner position, with neither half empty. This puts the cut
// inside field names, inside JSON escapes and between a carriage return and its line feed, all
// places where the stream must carry its state from one append to the next.
TEST(TessalAnthropicStreamTest, EveryByteBoundaryGivesTheSameResult) {
    Outcome whole = readInPieces(kToolAnswer, kToolAnswer.size());
    for (std::size_t cut = 1; cut < kToolAnswer.size(); ++cut) {
        TessalAnthropicStream stream(std::string("claude-x"), std::string(32, '\x01'));
        stream.append(std::string_view(kToolAnswer).substr(0, cut));
        stream.append(std::string_view(kToolAnswer).substr(cut));
        stream.finish();
        EXPECT_EQ(stream.completedMessage(), whole.message) << cut;
    }
}

// Covers bodies that end early, exactly at the end, or with more bytes after it.
TEST(TessalAnthropicStreamTest, EndOfBody) {
    std::string answer = kStart + textBlock(0, {"Hi"}) + stop("end_turn");
    // Right after the message_stop data line, without its blank line.
    EXPECT_EQ(streamFailure(answer.substr(0, answer.size() - 1)), "");
    // Here the data line has lost its own line feed as well, so the end of the body must close
    // both the line and the event.
    EXPECT_EQ(streamFailure(answer.substr(0, answer.size() - 2)), "");
    // Whatever follows message_stop is never read.
    EXPECT_EQ(streamFailure(answer + "data: {broken\n\n"), "");
    // The block is closed but message_stop never came. Only the end of the body shows this, since
    // more events could still have followed.
    EXPECT_EQ(streamFailure(kStart + textBlock(0, {"Hi"})), TessalModelDataText::claudeStreamIncomplete());
}

TEST(TessalAnthropicStreamTest, MalformedStreamsTable) {
    std::string open =
        kStart + sse("content_block_start",
                     R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
    // An empty failure means that the bytes must be read to completion.
    struct Case {
        std::string name;
        std::string bytes;
        std::string failure;
    };
    // Many events are named "x" on their event line and still have to be understood, so the "type"
    // inside the data decides what an event is. The oversized fragment has 64,001 bytes and no
    // block stop after it, so its failure cannot depend on the arguments being parsed at the stop.
    // The 30-digit number sits in a member of a ping and still fails as decoding.
    std::vector<Case> cases{
        {"first block index 1",
         kStart + sse("x", R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":""}})"),
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"delta after stop",
         kStart + textBlock(0, {"a"}) +
             sse("x", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"b"}})"),
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"second message_start", kStart + kStart, TessalModelDataText::claudeInvalidStreamEvent()},
        {"no type", kStart + "data: {\"index\":0}\n\n", TessalModelDataText::claudeInvalidStreamEvent()},
        {"not an object", kStart + "data: [1]\n\n", "decoding"},
        {"signature on text",
         open +
             sse("x", R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s"}})"),
         TessalModelDataText::claudeInvalidStreamContent()},
        {"fragments into a non-empty input",
         kStart +
             sse("x",
                 R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t","name":"n","input":{"a":1}}})") +
             sse("x",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{}"}})") +
             sse("x", R"({"type":"content_block_stop","index":0})"),
         TessalModelDataText::claudeInvalidStreamContent()},
        {"fragments forming an array",
         kStart +
             sse("x",
                 R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t","name":"n","input":{}}})") +
             sse("x",
                 R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"[1]"}})") +
             sse("x", R"({"type":"content_block_stop","index":0})"),
         TessalModelDataText::claudeInvalidToolArguments()},
        {"oversized fragments",
         kStart +
             sse("x",
                 R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"t","name":"n","input":{}}})") +
             sse("x", R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":")" +
                          std::string(64'001, 'x') + "\"}}"),
         TessalModelDataText::claudeToolArgumentsTooLarge()},
        {"null stop reason",
         kStart + textBlock(0, {"a"}) + sse("x", R"({"type":"message_delta","delta":{"stop_reason":null}})") +
             sse("x", R"({"type":"message_stop"})"),
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"error event after text",
         kStart + textBlock(0, {"a"}) + sse("error", R"({"type":"error","error":{"type":"overloaded_error"}})"),
         TessalModelDataText::claudeStreamError()},
        {"output limit", kStart + textBlock(0, {"a"}) + stop("max_tokens"), "output limit"},
        {"unsupported block",
         kStart + sse("x", R"({"type":"content_block_start","index":0,"content_block":{"type":"web_result"}})") +
             sse("x", R"({"type":"content_block_stop","index":0})") + stop("end_turn"),
         TessalModelDataText::claudeUnsupportedContent()},
        {"invalid UTF-8", kStart + ": \xff\n", TessalModelDataText::claudeInvalidStreamEvent()},
        {"invalid UTF-8 in data", kStart + "data: {\"type\":\"ping\",\"a\":\"\xff\"}\n\n",
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"invalid UTF-8 in a later data line", kStart + "data: {\"type\":\ndata: \"\xff\"}\n\n",
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"invalid UTF-8 at the end of the body", kStart + "data: \xff",
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"number beyond 64 bits", kStart + "data: {\"type\":\"ping\",\"n\":123456789012345678901234567890}\n\n",
         "decoding"},
        {"ping with no space", kStart + "data:{\"type\":\"ping\"}\n\n" + textBlock(0, {"a"}) + stop("end_turn"), ""},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the name tells which case failed.
    for (const auto& item : cases) EXPECT_EQ(streamFailure(item.bytes), item.failure) << item.name;
}

// Each limit is tried at its exact value and one byte above, so a change from "greater than" to
// "at least" in the stream would show up here.
TEST(TessalAnthropicStreamTest, LimitsPassAtTheirValueAndFailOneByteAbove) {
    const std::size_t limit = TessalAnthropicStream::maximumLineBytes;
    auto answer = kStart + textBlock(0, {"a"}) + stop("end_turn");
    // The colon and limit - 1 letters make a line of exactly the limit, so the line feed itself is
    // not counted. One more letter, in the next check, goes over.
    EXPECT_EQ(streamFailure(":" + std::string(limit - 1, 'c') + "\n" + answer), "");
    EXPECT_EQ(streamFailure(":" + std::string(limit, 'c') + "\n" + answer),
              TessalModelDataText::claudeStreamTooLarge());
    // A carriage return before the line feed counts towards the line.
    EXPECT_EQ(streamFailure(":" + std::string(limit - 2, 'c') + "\r\n" + answer), "");
    // Colon, limit - 1 letters and carriage return make limit + 1 bytes.
    EXPECT_EQ(streamFailure(":" + std::string(limit - 1, 'c') + "\r\n" + answer),
              TessalModelDataText::claudeStreamTooLarge());
    // Event data counts its joining line feed.
    auto event = [&](std::size_t total) {
        std::string first = R"({"type":"ping","a":")" + std::string(limit / 2, 'a') + "\",";
        std::string head = R"("b":")";
        // The total is made up of the first line, 1 for the joining line feed, 5 for the head, the
        // run of b, and 2 for the closing quote and brace. The subtraction is unsigned, so a limit
        // below about 60 would make it wrap around.
        return "data: " + first + "\ndata: " + head + std::string(total - first.size() - 1 - head.size() - 2, 'b') +
               "\"}\n\n";
    };
    EXPECT_EQ(streamFailure(kStart + event(limit) + textBlock(0, {"a"}) + stop("end_turn")), "");
    EXPECT_EQ(streamFailure(kStart + event(limit + 1)), TessalModelDataText::claudeStreamTooLarge());
    // Text that is not UTF-8 fails first, even when a later line is too large.
    EXPECT_EQ(streamFailure(kStart + "data: \xff\ndata: " + std::string(limit, 'a') + "\n\n"),
              TessalModelDataText::claudeInvalidStreamEvent());
    // No blank line has closed the event yet, so the bad bytes must win over the oversized comment
    // even while the event is open.
    EXPECT_EQ(streamFailure(kStart + "data: \xff\n:" + std::string(limit, 'c') + "\n"),
              TessalModelDataText::claudeInvalidStreamEvent());
    // The visible output: exactly the limit is taken, one more byte fails.
    std::string half(limit / 2, 'w');
    // The second half goes into a block of its own, because a single block holding more than the
    // limit fails with a different error, as the last check of this test shows.
    std::string open =
        kStart + textBlock(0, {half}) +
        sse("x", R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":""}})");
    // The text is pasted in without escaping, so it must be plain characters.
    auto delta = [](const std::string& text) {
        return sse("x",
                   R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":")" + text + "\"}}");
    };
    TessalAnthropicStream stream(std::nullopt, std::nullopt);
    stream.append(open + delta(half));
    // Two halves add up to the limit only if the limit is even, which this check relies on.
    EXPECT_EQ(stream.output().size(), limit);
    // EXPECT_THROW would check only the type; the catch is needed to compare the text as well.
    try {
        stream.append(delta("!"));
        ADD_FAILURE() << "output beyond its limit was taken";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.text(), TessalModelDataText::claudeStreamTooLarge());
    }
    // One string field of a block has its own limit.
    EXPECT_EQ(streamFailure(kStart + textBlock(0, {half, half, "!"})), TessalModelDataText::claudeResponseTooLarge());
}

// Text deltas written as the service writes them take a quicker road than other events;
// any variation of them must read as every other event does.
TEST(TessalAnthropicStreamTest, TextDeltasInEveryShapeReadAlike) {
    const std::string open =
        kStart + sse("x", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
    struct Case {
        std::string name;
        std::string data;
        std::string output;   // the text handed out, when the event is taken
        std::string failure;  // otherwise the failure
    };
    // The outer object is left open, so each case that uses this must close its delta and then add
    // one more brace.
    const std::string head = R"({"type":"content_block_delta","index":0,"delta":)";
    const std::vector<Case> cases{
        {"plain", head + R"({"type":"text_delta","text":"Hi"}})", "Hi", ""},
        {"escapes", head + R"({"type":"text_delta","text":"a\n\u00e9 \"q\" \ud83d\ude00"}})",
         "a\n\xc3\xa9 \"q\" \xf0\x9f\x98\x80", ""},
        // The escaped text is kept while the escaped type after it is read.
        {"escaped text before an escaped type", head + R"({"text":"a\tb","type":"text_\u0064elta"}})", "a\tb", ""},
        {"members in another order",
         R"({"delta":{"text":"x","type":"text_delta"},"index":0,"type":"content_block_delta"})", "x", ""},
        {"spaces",
         R"({ "type" : "content_block_delta", "index" : 0, "delta" : { "type" : "text_delta", "text" : "s" } })", "s",
         ""},
        {"text written twice counts by its last", head + R"({"type":"text_delta","text":"a","text":"b"}})", "b", ""},
        {"index as a decimal", R"({"type":"content_block_delta","index":0.0,"delta":{"type":"text_delta","text":"d"}})",
         "d", ""},
        {"an unknown member", head + R"({"type":"text_delta","text":"u"},"extra":[1,{"a":null}]})", "u", ""},
        {"an unknown member beyond 64 bits",
         head + R"({"type":"text_delta","text":"u"},"n":123456789012345678901234567890})", "", "decoding"},
        {"another block's index",
         R"({"type":"content_block_delta","index":1,"delta":{"type":"text_delta","text":"i"}})", "",
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"index as text", R"({"type":"content_block_delta","index":"0","delta":{"type":"text_delta","text":"i"}})", "",
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"null text", head + R"({"type":"text_delta","text":null}})", "",
         TessalModelDataText::claudeInvalidStreamContent()},
        {"text as a number", head + R"({"type":"text_delta","text":5}})", "",
         TessalModelDataText::claudeInvalidStreamContent()},
        {"invalid UTF-8 in the text", head + "{\"type\":\"text_delta\",\"text\":\"\xc3\"}}", "",
         TessalModelDataText::claudeInvalidStreamEvent()},
        {"something after the object", head + R"({"type":"text_delta","text":"t"}} x)", "", "decoding"},
        {"unclosed", head + R"({"type":"text_delta","text":"t"})", "", "decoding"},
    };
    for (const auto& item : cases) {
        const std::string bytes = open + sse("content_block_delta", item.data);
        SCOPED_TRACE(item.name);
        // The first pass reads a complete answer, so an accepted delta must also leave the stream
        // able to close the block and finish.
        EXPECT_EQ(streamFailure(bytes + sse("x", R"({"type":"content_block_stop","index":0})") + stop("end_turn")),
                  item.failure);
        if (!item.failure.empty()) continue;
        // The second pass stops right after the delta. The start events give no text, so what
        // append returns is exactly the text of this one delta.
        TessalAnthropicStream stream(std::nullopt, std::nullopt);
        EXPECT_EQ(stream.append(bytes), item.output);
    }
    // On a block that is not text, a well-formed text delta fails as it always did.
    EXPECT_EQ(
        streamFailure(
            kStart +
            sse("x", R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})") +
            sse("x", head + R"({"type":"text_delta","text":"t"}})")),
        TessalModelDataText::claudeInvalidStreamContent());
}

// When append throws, its return value is lost. The callback receives each text before the later
// error event is reached, so "a" and "b" still arrive.
TEST(TessalAnthropicStreamTest, TextBeforeAFailureInTheSameChunkIsHandedOut) {
    TessalAnthropicStream stream(std::nullopt, std::nullopt);
    std::string handed;
    std::string bytes = kStart + textBlock(0, {"a", "b"}) + sse("error", R"({"type":"error"})");
    EXPECT_THROW(stream.append(bytes, [&](std::string_view piece) { handed.append(piece); }), ModelProviderError);
    EXPECT_EQ(handed, "ab");
}

// Neither the thinking text nor its signature may appear in the output or in the pieces, even
// though both come before the visible text.
TEST(TessalAnthropicStreamTest, ThinkingNeverReachesTheOutput) {
    std::string answer =
        kStart +
        sse("x", R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})") +
        sse("x", R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"secret"}})") +
        sse("x", R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s"}})") +
        sse("x", R"({"type":"content_block_stop","index":0})") + textBlock(1, {"shown"}) + stop("end_turn");
    // Chunks of 7 bytes cut through every event, and the text still arrives as one piece because a
    // delta is handed out only when its event is complete.
    Outcome outcome = readInPieces(answer, 7);
    EXPECT_EQ(outcome.output, "shown");
    EXPECT_EQ(outcome.pieces, (std::vector<std::string>{"shown"}));
}

}  // namespace
}  // namespace tessal
