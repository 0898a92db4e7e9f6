/*
 * Feeds LineReader text in chunks and checks the lines it hands to a callback together with the
 * status it returns. The status more means that reading may go on; a line over the limit or a
 * callback returning false ends it with a status of its own. Most cases go through splitAll, which
 * also calls finish so that a last line without a line feed is delivered. The rest call the reader
 * directly to look at its buffer, the padding behind a line, and stopping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/LineReader.h"

namespace tessal {
namespace {

// Returns the lines found in the chunks and, if last is given, the final status. Feeding ends at
// the first status other than more, and finish is then skipped so that it cannot replace that
// status.
std::vector<std::string> splitAll(const std::vector<std::string>& chunks, LineReader::Status* last = nullptr,
                                  std::size_t limit = LineReader::maximumLineBytes) {
    LineReader reader(limit);
    std::vector<std::string> lines;
    auto collect = [&](std::string_view line) {
        // Copies the bytes, so the result does not depend on how long the view stays valid.
        lines.emplace_back(line);
        return true;
    };
    LineReader::Status status = LineReader::Status::more;
    for (const auto& chunk : chunks) {
        status = reader.feed(chunk, collect);
        if (status != LineReader::Status::more) break;
    }
    if (status == LineReader::Status::more) status = reader.finish(collect);
    if (last) *last = status;
    return lines;
}

TEST(LineReaderTest, SplitsAcrossChunksAndDropsOneCarriageReturn) {
    // The b of the first chunk waits for the c of the second, whose carriage return is dropped,
    // giving bc. The lone line feed gives an empty line, and d comes from finish.
    EXPECT_EQ(splitAll({"a\nb", "c\r\n", "\n", "d"}), (std::vector<std::string>{"a", "bc", "", "d"}));
    EXPECT_EQ(splitAll({"x\r\r\n"}), (std::vector<std::string>{"x\r"}));
    EXPECT_EQ(splitAll({""}), std::vector<std::string>{});
}

TEST(LineReaderTest, EnforcesTheLimitWhileReading) {
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        LineReader::Status expected;
    };
    // With a limit of 8, seven letters and a carriage return just fit, while eight letters and a
    // carriage return make nine bytes. The outcome must not depend on where the chunks are cut.
    const std::vector<Case> cases{
        {"limit in one chunk", {std::string(8, 'a') + "\n"}, LineReader::Status::more},
        {"limit across chunks", {"aaaa", "aaaa", "\n"}, LineReader::Status::more},
        {"limit with its carriage return", {std::string(7, 'a') + "\r\n"}, LineReader::Status::more},
        {"limit with its carriage return across chunks", {"aaaa", "aaa\r", "\n"}, LineReader::Status::more},
        {"one over in one chunk", {std::string(9, 'a') + "\n"}, LineReader::Status::lineTooLarge},
        {"one over across chunks", {"aaaaa", "aaaa"}, LineReader::Status::lineTooLarge},
        {"one over unterminated", {std::string(9, 'a')}, LineReader::Status::lineTooLarge},
        // A carriage return counts like any other byte that is not a line feed.
        {"limit plus carriage return in one chunk", {std::string(8, 'a') + "\r\n"}, LineReader::Status::lineTooLarge},
        {"limit plus carriage return across chunks", {"aaaa", "aaaa", "\r\n"}, LineReader::Status::lineTooLarge},
        {"limit plus carriage return before a late line feed", {"aaaaaaaa\r", "\n"}, LineReader::Status::lineTooLarge},
        {"limit plus carriage return unterminated", {"aaaaaaaa\r"}, LineReader::Status::lineTooLarge},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        LineReader::Status status{};
        splitAll(item.chunks, &status, 8);
        EXPECT_EQ(status, item.expected);
    }
    // Never more than limit bytes are held for an unfinished line.
    LineReader reader(8);
    auto ignore = [](std::string_view) { return true; };
    EXPECT_EQ(reader.feed("aaaaaaaa", ignore), LineReader::Status::more);
    EXPECT_EQ(reader.bufferedBytes(), 8u);
    // The buffer is full, so the ninth byte is refused at once, without waiting to see whether a
    // line feed follows.
    EXPECT_EQ(reader.feed("\r", ignore), LineReader::Status::lineTooLarge);
}

TEST(LineReaderTest, RealLimitIsTwoMebibytes) {
    LineReader::Status status{};
    auto lines = splitAll({std::string(LineReader::maximumLineBytes, 'a') + "\n"}, &status);
    EXPECT_EQ(status, LineReader::Status::more);
    ASSERT_EQ(lines.size(), 1u);
    // The first chunk fills the limit exactly, and the single letter of the second goes over it.
    splitAll({std::string(LineReader::maximumLineBytes, 'a'), "a\n"}, &status);
    EXPECT_EQ(status, LineReader::Status::lineTooLarge);
    splitAll({std::string(LineReader::maximumLineBytes, 'a') + "\r\n"}, &status);
    EXPECT_EQ(status, LineReader::Status::lineTooLarge);
}

TEST(LineReaderTest, EveryLineIsFollowedByThePaddingAParserReadsAhead) {
    // Chunks of their own allocation, as a socket hands them over, with lines ending
    // everywhere from the middle of a chunk to its very end: the byte at the end of each
    // line's padding is read, which the address sanitizer refuses outside the memory.
    std::string stream;
    // The lengths run 0, 7, 14 up to 84, then wrap to 1, 8 and so on, so line ends fall at many
    // offsets within a chunk. With the unterminated last line there are 41 lines.
    for (int line = 0; line < 40; ++line) stream += std::string(static_cast<std::size_t>(line * 7 % 90), 'x') + "\n";
    stream += "last";
    for (std::size_t chunkSize :
         {std::size_t{1}, std::size_t{5}, std::size_t{64}, std::size_t{100}, std::size_t{333}}) {
        SCOPED_TRACE(chunkSize);
        LineReader reader;
        std::size_t lines = 0;
        unsigned char sum = 0;
        auto read = [&](std::string_view line) {
            ++lines;
            // Adding the byte to sum gives the read a use; its value does not matter.
            sum = static_cast<unsigned char>(sum + line.data()[line.size() + LineReader::padding - 1]);
            return true;
        };
        for (std::size_t offset = 0; offset < stream.size(); offset += chunkSize) {
            // The chunk is freed at the end of each turn, so the reader must have copied whatever
            // it still needs of an unfinished line.
            const auto chunk = std::make_unique<std::string>(stream.substr(offset, chunkSize));
            ASSERT_EQ(reader.feed(*chunk, read), LineReader::Status::more);
        }
        reader.finish(read);
        EXPECT_EQ(lines, 41u);
        (void)sum;
    }
}

TEST(LineReaderTest, StopsWhenTheHandlerSaysSo) {
    LineReader reader;
    int seen = 0;
    // The callback returns true for a and false for b, so b is still delivered and c is not.
    auto status = reader.feed("a\nb\nc\n", [&](std::string_view) { return ++seen < 2; });
    EXPECT_EQ(status, LineReader::Status::stopped);
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace tessal
