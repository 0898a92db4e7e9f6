/*
 * Feeds event-stream bodies to an EventStreamReader and checks what reaches a recorder's
 * callbacks: finished events, lines that carry no data, and values that would take an event over
 * its limit. Most bodies go through a helper that feeds single bytes and then finishes the stream.
 * The reader's options decide how values are trimmed, which empty ones are dropped and how sizes
 * are counted, so the cases pair a body with its options.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Platform/EventStreamReader.h"

namespace tessal {
namespace {

using Options = EventStreamReader::Options;
using Spaces = EventStreamReader::Spaces;
using Status = EventStreamReader::Status;

struct Recorder {
    std::vector<std::string> events;
    std::vector<std::string> others;
    std::vector<std::string> overflows;  // "held|value"
    bool stopAfterFirst = false;

    // The result steers the reader: false makes feed() return Status::stopped, even with input
    // left.
    bool event(std::string& data) {
        events.push_back(data);
        return !stopAfterFirst;
    }
    void otherLine(std::string_view line) { others.emplace_back(line); }
    void tooLarge(std::string_view held, std::string_view value) {
        overflows.push_back(std::string(held) + "|" + std::string(value));
    }
};

// Every byte fed alone, then the stream finished: the events do not depend on the pieces.
Recorder read(std::string_view body, Options options, Status expected = Status::more) {
    EventStreamReader reader(options);
    Recorder recorder;
    Status status = Status::more;
    // The loop goes on after a status other than more and keeps the last one, so a failure is seen
    // here only if the reader repeats it for the bytes that follow.
    for (char byte : body) status = reader.feed(std::string_view(&byte, 1), recorder);
    if (status == Status::more) status = reader.finish(recorder);
    EXPECT_EQ(status, expected) << body;
    return recorder;
}

TEST(EventStreamReader, DataValuesByOptions) {
    struct Case {
        std::string body;
        Options options;
        std::vector<std::string> events;
    };
    const Options one{};
    const Options leading{.spaces = Spaces::leading};
    const Options both{.spaces = Spaces::leadingAndTrailing};
    // Empty values go only while the event has no value yet: an empty one before "b" vanishes, but
    // one between "a" and "b" stays and gives "a\n\nb".
    const Options dropping{.spaces = Spaces::leading, .dropsLeadingEmptyValues = true};
    // Carriage returns are cut from both ends of a line, never from its middle, so "a\rdata: b"
    // stays one value.
    const Options carriageReturns{.trimsCarriageReturns = true, .readsUnterminatedLine = false};
    const Case cases[] = {
        {"data:  x \n\n", one, {" x "}},
        {"data:  x \n\n", leading, {"x "}},
        {"data:  x \n\n", both, {"x"}},
        {"data:x\n\n", one, {"x"}},
        {"data: a\ndata: b\n\n", one, {"a\nb"}},
        {"data:\ndata: b\n\n", one, {"\nb"}},
        {"data:\ndata: b\n\n", dropping, {"b"}},
        {"data: a\ndata:\ndata: b\n\n", dropping, {"a\n\nb"}},
        {"data:\n\n", one, {""}},
        {"data:\n\n", dropping, {}},
        {"Data: x\n\n", one, {}},
        {"data: a\r\n\r\n", one, {"a"}},
        {"\rdata: a\r\r\n\r\r\n", carriageReturns, {"a"}},
        {"data: a\rdata: b\n\n", carriageReturns, {"a\rdata: b"}},
        {"data: last", one, {"last"}},
        {"data: last", carriageReturns, {}},
        {"data: a\n\n\n\ndata: b\n\n", one, {"a", "b"}},
    };
    for (const Case& row : cases) EXPECT_EQ(read(row.body, row.options).events, row.events) << row.body;
}

TEST(EventStreamReader, OtherLinesGoToTheCaller) {
    const auto recorder = read(": note\nevent: message\nid: 7\ndata: x\n\n", Options{});
    EXPECT_EQ(recorder.others, (std::vector<std::string>{": note", "event: message", "id: 7"}));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"x"});
}

TEST(EventStreamReader, TheEventLimitCountsValuesAndOptionallyTheirSeparators) {
    // "ab" and "cd": four bytes of values, five with the line feed between them.
    const std::string body = "data: ab\ndata: cd\n\n";
    EXPECT_EQ(read(body, {.maximumEventBytes = 4}).events, std::vector<std::string>{"ab\ncd"});
    const auto counted = read(body, {.maximumEventBytes = 4, .countsSeparators = true}, Status::eventTooLarge);
    EXPECT_TRUE(counted.events.empty());
    // The two held bytes, one separator and two new bytes make 5, over the limit of 4. The
    // callback gets the held text and the refused value apart, without the separator.
    EXPECT_EQ(counted.overflows, std::vector<std::string>{"ab|cd"});
    EXPECT_EQ(read(body, {.maximumEventBytes = 5, .countsSeparators = true}).events,
              std::vector<std::string>{"ab\ncd"});
    // The limit is per event.
    EXPECT_EQ(read("data: abcd\n\ndata: efgh\n\n", {.maximumEventBytes = 4}).events,
              (std::vector<std::string>{"abcd", "efgh"}));
}

TEST(EventStreamReader, LongLinesAndStops) {
    read("data: 12345\n\n", {.maximumLineBytes = 8}, Status::lineTooLarge);
    EventStreamReader reader(Options{});
    Recorder recorder{.stopAfterFirst = true};
    // Both events arrive in one piece, so the second is dropped although the reader already has
    // its bytes.
    EXPECT_EQ(reader.feed("data: a\n\ndata: b\n\n", recorder), Status::stopped);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"a"});
    EXPECT_EQ(reader.finish(recorder), Status::stopped);
}

}  // namespace
}  // namespace tessal
