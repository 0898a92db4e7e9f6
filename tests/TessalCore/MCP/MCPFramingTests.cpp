/*
 * Feeds text in chunks to the event stream reader and the line framer, and checks what comes out
 * and where each one stops. Events go to a handler whose return value decides whether reading goes
 * on; finished lines are added to a vector while the unfinished tail stays in the framer for the
 * next call. Sizes at the limits are worked out from each class's own maximumBytes, so they move
 * with it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TessalCore/MCP/MCPEventStreamReader.h"
#include "TessalCore/MCP/MCPLineFramer.h"

namespace tessal {
namespace {

// Every event of `chunks` fed in order, the stream then finished.
std::vector<std::string> eventsOf(const std::vector<std::string>& chunks) {
    MCPEventStreamReader reader;
    std::vector<std::string> events;
    // Returning true asks for more, so a chunk that holds several events delivers them all.
    auto collect = [&](const std::string& data) {
        events.push_back(data);
        return true;
    };
    for (const std::string& chunk : chunks) reader.feed(chunk, collect);
    reader.finish(collect);
    return events;
}

TEST(MCPEventStreamReader, EventFormats) {
    struct Case {
        std::vector<std::string> chunks;
        std::vector<std::string> events;
    };
    // A line may be spread over several feeds: "da", "ta: sp", "lit\n" and "\n" add up to "data:
    // split" and a blank line, which is one event. Only one space after the colon is dropped, so
    // two spaces leave " x". In the last case the byte C3 lacks its second byte and becomes
    // U+FFFD, written EF BF BD.
    for (const Case& c : std::vector<Case>{
             {{"data:{\"a\":1}\n\n"}, {"{\"a\":1}"}},
             {{"data: {\"a\":1}\n\n"}, {"{\"a\":1}"}},
             {{"data:  x\n\n"}, {" x"}},
             {{"data: one\ndata: two\n\n"}, {"one\ntwo"}},
             {{"data: one\r\n\r\ndata: two\r\n\r\n"}, {"one", "two"}},
             {{"da", "ta: sp", "lit\n", "\n"}, {"split"}},
             {{": comment\nevent: message\nid: 7\nretry: 10\ndata: x\n\n"}, {"x"}},
             {{"data: last"}, {}},                              // an unfinished line is dropped
             {{"data: last\n"}, {"last"}},                      // a last event without its blank line
             {{"data:\n\n", "\n\n"}, {}},                       // empty data gives no event
             {{"data: a\rdata: b\n\n"}, {"a\rdata: b"}},        // a carriage return alone ends nothing
             {{"data: caf\xC3", "\n\n"}, {"caf\xEF\xBF\xBD"}},  // repaired as UTF-8
         }) {
        EXPECT_EQ(eventsOf(c.chunks), c.events) << c.chunks.front();
    }
}

TEST(MCPEventStreamReader, StopsWhenTheHandlerSaysSo) {
    MCPEventStreamReader reader;
    int seen = 0;
    // Both events are complete in this one chunk, so a count of 1 shows that the second is not
    // delivered after the handler has returned false.
    auto status = reader.feed("data: a\n\ndata: b\n\n", [&](const std::string&) {
        ++seen;
        return false;
    });
    EXPECT_EQ(status, MCPEventStreamReader::Status::stopped);
    EXPECT_EQ(seen, 1);
}

TEST(MCPEventStreamReader, CountsEveryByteOfTheStream) {
    std::string event = "data: x\n\n";
    // One long comment line, as it starts with a colon, so it gives no event. With the 9 bytes of
    // the event it comes to exactly maximumBytes.
    std::string filler(MCPEventStreamReader::maximumBytes - event.size(), ':');
    // Without this line end the event's text would continue the comment and be lost with it.
    filler.back() = '\n';
    {
        MCPEventStreamReader reader;
        std::vector<std::string> events;
        auto collect = [&](const std::string& data) {
            events.push_back(data);
            return true;
        };
        EXPECT_EQ(reader.feed(filler, collect), MCPEventStreamReader::Status::more);
        EXPECT_EQ(reader.feed(event, collect), MCPEventStreamReader::Status::more);
        EXPECT_EQ(events, std::vector<std::string>{"x"});
        // The count runs over the whole stream and does not start again after an event, so a
        // single further byte is too much.
        EXPECT_EQ(reader.feed(":", collect), MCPEventStreamReader::Status::tooLarge);
    }
    {
        // The reply that completes within the limit is still found in a chunk that crosses it.
        MCPEventStreamReader reader;
        std::string seen;
        auto status = reader.feed(filler + event + "more", [&](const std::string& data) {
            seen = data;
            return false;
        });
        EXPECT_EQ(status, MCPEventStreamReader::Status::stopped);
        EXPECT_EQ(seen, "x");
    }
}

TEST(MCPLineFramer, SplitsAndJoinsLines) {
    MCPLineFramer framer;
    std::vector<std::string> lines;
    EXPECT_TRUE(framer.receive("{\"a\":1}\n{\"b\"", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"{\"a\":1}"});
    // The four bytes are {"b" without a line end; the finished line no longer counts.
    EXPECT_EQ(framer.bufferedBytes(), 4u);
    lines.clear();
    EXPECT_TRUE(framer.receive(":2}\r\n\n", lines));
    // The carriage return stays in the line and an empty line comes out as an empty string, so the
    // receiver of the lines has to cope with both.
    EXPECT_EQ(lines, (std::vector<std::string>{"{\"b\":2}\r", ""}));
    EXPECT_EQ(framer.bufferedBytes(), 0u);
}

TEST(MCPLineFramer, LinesOfEveryLengthLeaveWholeAndInOrder) {
    std::vector<std::string> sent;
    std::string stream;
    // The lengths lie just around 65536, which is also a chunk size below, and the longest span
    // several chunks.
    for (std::size_t length : {0, 1, 65535, 65536, 65537, 10, 300000, 3, 70000, 140000, 5}) {
        // Each line gets its own letter, so lines that are swapped or run together show up in the
        // comparison.
        sent.push_back(std::string(length, static_cast<char>('a' + sent.size())));
        stream += sent.back() + "\n";
    }
    for (std::size_t chunkSize : {std::size_t{7000}, std::size_t{65536}, std::size_t{131072}, stream.size()}) {
        MCPLineFramer framer;
        std::vector<std::string> lines;
        for (std::size_t offset = 0; offset < stream.size(); offset += chunkSize) {
            ASSERT_TRUE(framer.receive(std::string_view(stream).substr(offset, chunkSize), lines));
        }
        EXPECT_EQ(lines, sent) << "chunks of " << chunkSize;
        EXPECT_EQ(framer.bufferedBytes(), 0u);
    }
}

TEST(MCPLineFramer, HoldsAtMostTheLimitWithTheNewChunk) {
    std::vector<std::string> lines;
    MCPLineFramer exact;
    EXPECT_TRUE(exact.receive(std::string(MCPLineFramer::maximumBytes - 1, 'x'), lines));
    EXPECT_TRUE(exact.receive("\n", lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), MCPLineFramer::maximumBytes - 1);

    MCPLineFramer over;
    EXPECT_TRUE(over.receive(std::string(MCPLineFramer::maximumBytes - 1, 'x'), lines));
    // The held maximumBytes - 1 bytes and these two make maximumBytes + 1. The chunk is refused
    // even though it would finish the line.
    EXPECT_FALSE(over.receive("x\n", lines));
    EXPECT_TRUE(over.overflowed());
    // An overflow is final: the held bytes are gone, and even a lone newline is refused from then
    // on.
    EXPECT_EQ(over.bufferedBytes(), 0u);
    EXPECT_FALSE(over.receive("\n", lines));
}

}  // namespace
}  // namespace tessal
