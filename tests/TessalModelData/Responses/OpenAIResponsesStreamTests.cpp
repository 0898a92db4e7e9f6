/*
 * Checks how TessalOpenAIResponsesStream turns the bytes of an event stream into text deltas, a
 * last response and an outcome. Small builders put a body together as one string, and `runStream`
 * plays the client: it feeds the body through `consume`, calls `finish`, and folds exceptions into
 * a string that can be compared. The same body can be fed whole or in pieces, so the tests can
 * show that the split doesn't change the result. Error texts are compared word for word, so
 * rewording one in the stream breaks these tests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesStream.h"

namespace tessal {
namespace {

// The result of one run. A failure doesn't empty it: `deltas` holds what arrived before the error,
// and the tests check that too.
struct StreamRun {
    std::vector<std::string> deltas;
    std::string outcome;  // "completed" or the failure
    std::optional<DevelopmentJSONValue> response;
    std::string text;
};

// Feeds `body` in pieces of `piece` bytes (0: whole), then ends it as the client does.
StreamRun runStream(const std::string& body, std::size_t piece = 0) {
    StreamRun run;
    TessalOpenAIResponsesStream stream;
    // Copies each delta into its own string, so that nothing kept in `run` refers to memory of the
    // stream.
    auto collect = [&](std::string_view delta) { run.deltas.emplace_back(delta); };
    try {
        // An empty body gives a step of 1 rather than 0. The loop doesn't run then, and `finish`
        // alone decides the outcome.
        std::size_t step = piece == 0 ? std::max<std::size_t>(body.size(), 1) : piece;
        // Pieces after the completion are not offered at all, but the rest of the piece that holds
        // it is, so the stream itself has to ignore those bytes. `substr` shortens the last piece
        // to what is left.
        for (std::size_t offset = 0; offset < body.size() && !stream.completed(); offset += step) {
            stream.consume(std::string_view(body).substr(offset, step), collect);
        }
        // Takes the callback as well, because an event not yet closed by a blank line can still be
        // pending here and deliver text. For a body that was cut short, this is where the missing
        // completion shows.
        stream.finish(collect);
        run.outcome = "completed";
    } catch (const ModelProviderError& error) {
        // The output limit is recognised by its kind, so its wording is free to change; the other
        // provider errors are compared by text.
        run.outcome = error.kind() == ModelProviderError::Kind::outputLimitReached ? "output limit" : error.text();
    } catch (const DecodingError&) {
        run.outcome = "decoding";
    }
    // Read outside the try block, so that a failed run also shows the response its last event
    // carried.
    run.response = stream.response();
    run.text = stream.text();
    return run;
}

// The blank line at the end closes the event. Cases that test other line ends or an unclosed event
// therefore write their `data: ` lines by hand.
std::string streamEvent(const Json& payload) { return "data: " + json::writeCompact(payload) + "\n\n"; }

std::string deltaEvent(const std::string& text) {
    return streamEvent({{"type", "response.output_text.delta"}, {"delta", text}});
}

// An empty `text` still gives a message with one empty text part, not an empty output list.
Json answerResponse(const std::string& text, std::string status = "completed") {
    return Json{
        {"id", "resp_1"},
        {"status", std::move(status)},
        {"output", Json::array({Json{{"type", "message"},
                                     {"role", "assistant"},
                                     {"content", Json::array({Json{{"type", "output_text"}, {"text", text}}})}}})}};
}

std::string completedEvent(const std::string& text) {
    return streamEvent({{"type", "response.completed"}, {"response", answerResponse(text)}});
}

// The table goes roughly from the line format (spaces, letter case, comments, line ends, several
// data lines) through the ways a run can end to malformed payloads.
TEST(OpenAIResponsesStreamTest, ReadsEventStreams) {
    // An event that only announces the response; it must add no delta of its own.
    const std::string started =
        streamEvent({{"type", "response.created"}, {"response", answerResponse("", "in_progress")}});
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> deltas;
        std::string outcome;
    };
    // A failing case can still list deltas: "Hel" stays delivered although the final text "Help"
    // then fails the run, even though it merely extends what was streamed. With no delta before
    // the completion, the final text arrives as a single delta. Of a key written twice the last
    // value counts, so the event with two types is read as a text delta. Encoding is checked in
    // comment lines too, although their content is otherwise ignored, and an oversized number in
    // an unused field does no harm.
    const std::vector<Case> cases = {
        {"deltas then completion",
         started + deltaEvent("Hel") + deltaEvent("lo") + completedEvent("Hello"),
         {"Hel", "lo"},
         "completed"},
        {"completion alone", completedEvent("Hello"), {"Hello"}, "completed"},
        {"no space and many spaces",
         "data:" + json::writeCompact(Json{{"type", "response.output_text.delta"}, {"delta", "a"}}) +
             "\n\ndata:    " + json::writeCompact(Json{{"type", "response.output_text.delta"}, {"delta", "b"}}) +
             "\n\n" + completedEvent("ab"),
         {"a", "b"},
         "completed"},
        {"other letter case is ignored", "DATA: {oops}\n\n" + completedEvent("x"), {"x"}, "completed"},
        {"comment, event and id lines",
         ": keep-alive\nevent: delta\nid: 7\nretry: 10\n" + deltaEvent("x") + completedEvent("x"),
         {"x"},
         "completed"},
        {"payload over two data lines",
         "data: {\"type\":\"response.output_text.delta\",\ndata: \"delta\":\"x\"}\n\n" + completedEvent("x"),
         {"x"},
         "completed"},
        {"carriage returns",
         "data: " + json::writeCompact(Json{{"type", "response.output_text.delta"}, {"delta", "x"}}) + "\r\n\r\n" +
             "data: " + json::writeCompact(Json{{"type", "response.completed"}, {"response", answerResponse("x")}}) +
             "\r\n\r\n",
         {"x"},
         "completed"},
        {"last event without a blank line",
         deltaEvent("x") +
             "data: " + json::writeCompact(Json{{"type", "response.completed"}, {"response", answerResponse("x")}}),
         {"x"},
         "completed"},
        {"blank lines in a row", "\n\n\n" + deltaEvent("x") + "\n\n" + completedEvent("x"), {"x"}, "completed"},
        {"different final text",
         deltaEvent("Hel") + completedEvent("Help"),
         {"Hel"},
         "The response stream did not finish with a consistent text answer."},
        {"final function call",
         streamEvent(
             {{"type", "response.completed"},
              {"response",
               Json{{"status", "completed"},
                    {"output",
                     Json::array(
                         {Json{{"type", "function_call"}, {"call_id", "c"}, {"name", "n"}, {"arguments", "{}"}}})}}}}),
         {},
         "The response stream did not finish with a consistent text answer."},
        {"cut stream",
         deltaEvent("Hel") + deltaEvent("lo"),
         {"Hel", "lo"},
         "The response stream ended before completion."},
        {"empty body", "", {}, "The response stream ended before completion."},
        {"incomplete with output limit",
         streamEvent({{"type", "response.incomplete"},
                      {"response", Json{{"status", "incomplete"},
                                        {"incomplete_details", {{"reason", "max_output_tokens"}}},
                                        {"output", Json::array()}}}}),
         {},
         "output limit"},
        {"incomplete that completes",
         streamEvent({{"type", "response.incomplete"}, {"response", answerResponse("x")}}),
         {},
         "The model did not complete the response."},
        {"incomplete without response",
         streamEvent({{"type", "response.incomplete"}}),
         {},
         "The incomplete response is missing."},
        {"completed without response",
         streamEvent({{"type", "response.completed"}, {"response", nullptr}}),
         {},
         "The completed response is missing."},
        {"failed",
         streamEvent({{"type", "response.failed"}, {"response", answerResponse("", "failed")}}),
         {},
         "The server reported a response error."},
        {"error event",
         deltaEvent("x") + streamEvent({{"type", "error"}, {"message", "boom"}}),
         {"x"},
         "The server reported a response error."},
        {"event without type", streamEvent({{"delta", "x"}}), {}, "The stream contains an invalid event."},
        {"delta not a string",
         streamEvent({{"type", "response.output_text.delta"}, {"delta", 3}}),
         {},
         "The stream contains an invalid text update."},
        {"payload not JSON", "data: {\n\n", {}, "decoding"},
        {"payload not an object", "data: [1]\n\n", {}, "decoding"},
        {"invalid UTF-8", "data: \xff\n\n", {}, "Invalid streaming text."},
        {"invalid UTF-8 in a later data line",
         deltaEvent("x") + "data: {\"type\":\n" + "data: \"\xc3\x28\"}\n\n",
         {"x"},
         "Invalid streaming text."},
        {"invalid UTF-8 in a comment", ": \xff\n" + completedEvent("x"), {}, "Invalid streaming text."},
        {"number beyond 64 bits",
         "data: {\"type\":\"response.output_text.delta\",\"n\":123456789012345678901234567890,\"delta\":\"x\"}\n\n" +
             completedEvent("x"),
         {"x"},
         "completed"},
        {"type written twice",
         "data: {\"type\":\"response.in_progress\",\"type\":\"response.output_text.delta\",\"delta\":\"x\"}\n\n" +
             completedEvent("x"),
         {"x"},
         "completed"},
        {"null delta",
         streamEvent({{"type", "response.output_text.delta"}, {"delta", nullptr}}),
         {},
         "The stream contains an invalid text update."},
        {"bytes after completion are not read", completedEvent("x") + "data: {broken\n\n", {"x"}, "completed"},
    };
    for (const Case& testCase : cases) {
        StreamRun run = runStream(testCase.body);
        EXPECT_EQ(run.outcome, testCase.outcome) << testCase.name;
        // Compared for failing cases as well, since text handed out before an error is not taken
        // back.
        EXPECT_EQ(run.deltas, testCase.deltas) << testCase.name;
    }
}

// Completed and failed events both leave their response readable, the latter even though the run
// ends in an exception.
TEST(OpenAIResponsesStreamTest, KeepsTheLastResponseForUsage) {
    EXPECT_EQ(runStream(completedEvent("x")).response->objectValue()->at("id"), DevelopmentJSONValue("resp_1"));
    StreamRun failed =
        runStream(streamEvent({{"type", "response.failed"}, {"response", answerResponse("", "failed")}}));
    // Ends the test here if there is no response, because the next check dereferences it.
    ASSERT_TRUE(failed.response.has_value());
    EXPECT_EQ(failed.response->objectValue()->at("status"), DevelopmentJSONValue("failed"));
    // An error event without a response leaves none.
    EXPECT_FALSE(runStream(streamEvent({{"type", "error"}})).response.has_value());
}

TEST(OpenAIResponsesStreamTest, SplitsAtEveryByteAlike) {
    // Mixes both line ends, a comment, an event over two data lines and raw multi-byte characters,
    // so that small pieces cut inside a "\r\n" pair, a field name and the three bytes of "✓". The
    // trailing data line has no JSON and would fail the run if it were read.
    const std::string body = ": hello\r\n" + deltaEvent("Hé") +
                             "data: {\"type\":\"response.output_text.delta\",\r\ndata:  \"delta\":\"llo ✓\"}\r\n\r\n" +
                             streamEvent({{"type", "response.in_progress"}}) + completedEvent("Héllo ✓") +
                             "data: trailing";
    StreamRun whole = runStream(body);
    // The whole run is the yardstick for the splits below, so it has to be right before they mean
    // anything.
    ASSERT_EQ(whole.outcome, "completed");
    EXPECT_EQ(whole.text, "Héllo ✓");
    // A piece of n bytes puts its first cut after byte n, so over all sizes each position in the
    // body is a cut at least once.
    for (std::size_t piece = 1; piece <= body.size(); ++piece) {
        StreamRun split = runStream(body, piece);
        ASSERT_EQ(split.outcome, whole.outcome) << piece;
        ASSERT_EQ(split.deltas, whole.deltas) << piece;
        ASSERT_EQ(split.response, whole.response) << piece;
    }
    // A cut stream fails alike wherever it is cut.
    const std::string cut = body.substr(0, body.find("data: {\"type\":\"response.completed"));
    // `cut` ends just before the completion event. The search relies on `type` being written first
    // in the payload: if the text were not found, `substr` would keep the whole body and the run
    // would complete. Sizes 1, 8, 15 and so on are a sample, not every split.
    for (std::size_t piece = 1; piece <= cut.size(); piece += 7) {
        EXPECT_EQ(runStream(cut, piece).outcome, "The response stream ended before completion.") << piece;
    }
}

TEST(OpenAIResponsesStreamTest, BoundsLinesEventsAndText) {
    const std::size_t limit = TessalOpenAIResponsesStream::maximumBytes;
    const std::string tooLarge = "The response stream is too large.";
    // A comment line of exactly the limit is read; one byte more is refused, and so is a
    // carriage return that makes the line one byte too long.
    std::string fullLine = ":" + std::string(limit - 1, 'c');
    // The line end is not counted, so a line of exactly the limit passes when it ends in a bare
    // "\n".
    EXPECT_EQ(runStream(fullLine + "\n" + completedEvent("x"), 65'536).outcome, "completed");
    EXPECT_EQ(runStream(fullLine + "c\n" + completedEvent("x"), 65'536).outcome, tooLarge);
    EXPECT_EQ(runStream(fullLine + "\r\n" + completedEvent("x"), 65'536).outcome, tooLarge);
    EXPECT_EQ(runStream(fullLine + "\r\n" + completedEvent("x")).outcome, tooLarge);
    // A line that never ends is refused just the same, so the bound doesn't depend on a line end
    // arriving.
    EXPECT_EQ(runStream(fullLine + "c").outcome, tooLarge);

    // The data values of one event count together, without their prefixes.
    std::string spread =
        "data: " + std::string(limit / 2, 'a') + "\ndata: " + std::string(limit / 2, 'b') + "\ndata: x\n\n";
    // No line here holds much more than half the limit, so it is the sum that is refused. The
    // joined text isn't JSON either; getting the size error rather than "decoding" shows that the
    // size is checked before parsing.
    EXPECT_EQ(runStream(spread, 65'536).outcome, tooLarge);
    // Text that is not UTF-8 fails first, even when a later line is too large.
    const std::string invalid = "Invalid streaming text.";
    EXPECT_EQ(runStream("data: \xff\ndata: " + std::string(limit, 'a') + "\n\n", 65'536).outcome, invalid);
    // Here each line fits by itself and only the event total is too large, with the bad byte in
    // the very line that exceeds it. The encoding error still wins.
    EXPECT_EQ(runStream("data: " + std::string(limit / 2, 'a') + "\ndata: \xff" + std::string(limit / 2, 'a') + "\n\n",
                        65'536)
                  .outcome,
              invalid);
    EXPECT_EQ(runStream("data: \xff\n" + fullLine + "c\n", 65'536).outcome, invalid);
    EXPECT_EQ(runStream("data: \xff\n" + fullLine + "\r\n", 65'536).outcome, invalid);

    // The streamed text is bounded too.
    std::string chunk(limit / 4, 'z');
    // Each event is about a quarter of the limit and passes the line and event bounds; only the
    // running total of the text can stop it.
    std::string body;
    for (int index = 0; index < 5; ++index) body += deltaEvent(chunk);
    StreamRun run = runStream(body, 65'536);
    EXPECT_EQ(run.outcome, tooLarge);
    // Four quarters fit. The fifth would pass the limit and is refused before it reaches the
    // callback.
    EXPECT_EQ(run.deltas.size(), 4u);
}

}  // namespace
}  // namespace tessal
