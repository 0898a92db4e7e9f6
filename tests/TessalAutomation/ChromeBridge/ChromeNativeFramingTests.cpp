/*
 * Checks how a byte stream is cut into length-prefixed messages and how such messages are written.
 * append() takes a chunk of any split and returns the payloads it completed, keeping unfinished
 * bytes for the next call; finish() marks the end of input and accepts it only when nothing is
 * left over. A payload holds 1 to 524,288 bytes behind a four-byte little-endian length.
 */
#include <gtest/gtest.h>

#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeFraming.h"

namespace tessal {
namespace {

using test::chrome::expectBridgeError;
using test::chrome::frameOf;
using test::chrome::Kind;

// Cuts the prefix off a real frame of that length, so frameOf() must also build the lengths the
// framing refuses, such as 0 and 524,289.
std::string header(std::uint32_t length) { return frameOf(std::string(length, 'x')).substr(0, 4); }

TEST(ChromeNativeFramingTest, CutsFramesHoweverTheInputIsSplit) {
    TessalChromeNativeFraming framing;
    // Two frames in one chunk.
    EXPECT_EQ(framing.append(frameOf("{}") + frameOf("[1]")), (std::vector<std::string>{"{}", "[1]"}));
    // A header split over two chunks.
    const std::string frame = frameOf("{\"a\":1}");
    EXPECT_TRUE(framing.append(frame.substr(0, 2)).empty());
    EXPECT_EQ(framing.append(frame.substr(2)), std::vector<std::string>{"{\"a\":1}"});
    EXPECT_EQ(framing.bufferedBytes(), 0u);
    EXPECT_NO_THROW(framing.finish());
}

TEST(ChromeNativeFramingTest, LargestPayloadArrivesWithItsLastChunk) {
    TessalChromeNativeFraming framing;
    const std::string payload(524288, 'p');
    const std::string frame = frameOf(payload);
    std::size_t offset = 0;
    std::vector<std::string> payloads;
    while (offset < frame.size()) {
        // The frame is 524,292 bytes, so eight chunks of 65,536 carry 524,288 of them and a ninth
        // brings the last 4; until then append() must return nothing.
        const std::size_t size = std::min<std::size_t>(65536, frame.size() - offset);
        payloads = framing.append(std::string_view(frame).substr(offset, size));
        offset += size;
        if (offset < frame.size()) EXPECT_TRUE(payloads.empty());
    }
    ASSERT_EQ(payloads.size(), 1u);
    EXPECT_EQ(payloads.front(), payload);
}

TEST(ChromeNativeFramingTest, BadHeadersFailAsSoonAsTheyAreIn) {
    struct Case {
        const char* name;
        std::string input;
    };
    const Case cases[] = {
        {"length 0", header(0)},
        {"length 524,289", header(524289)},
        {"huge length", std::string("\xff\xff\xff\xff", 4)},
        {"complete frame, then length 0", frameOf("{}") + header(0)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TessalChromeNativeFraming framing;
        // In the last row a finished frame precedes the bad header, and the call still fails
        // instead of returning the first payload.
        expectBridgeError(Kind::invalidMessage, [&] { framing.append(row.input); });
    }
    // The largest length is fine while its payload is still coming.
    TessalChromeNativeFraming framing;
    EXPECT_TRUE(framing.append(header(524288)).empty());
}

TEST(ChromeNativeFramingTest, BufferedInputIsCapped) {
    TessalChromeNativeFraming framing;
    ASSERT_TRUE(framing.append(header(524288)).empty());
    ASSERT_TRUE(framing.append(std::string(524288 - 1, 'x')).empty());
    // 524,291 bytes held; a chunk up to 589,828 in all is taken.
    const std::string rest = "x" + frameOf("{}") + header(524288) + std::string(65536, 'z');
    // The chunk is 589,828 - 524,291 = 65,537 bytes: 1 finishes the large payload, 6 form the
    // frame of {}, 4 are the next header and 65,526 stay behind as its unfinished payload.
    auto payloads = framing.append(rest.substr(0, 589828 - framing.bufferedBytes()));
    EXPECT_EQ(payloads.size(), 2u);

    TessalChromeNativeFraming full;
    ASSERT_TRUE(full.append(header(524288) + std::string(524287, 'x')).empty());
    // One byte more than the room left, 65,538 instead of 65,537, is refused before any of it is
    // stored.
    expectBridgeError(Kind::invalidMessage, [&] { full.append(std::string(589828 - 524291 + 1, 'x')); });
    EXPECT_EQ(full.bufferedBytes(), 524291u);  // unchanged
}

TEST(ChromeNativeFramingTest, FinishRefusesLeftOverBytes) {
    TessalChromeNativeFraming framing;
    framing.append(std::string("\x02\x00\x00", 3));
    expectBridgeError(Kind::invalidMessage, [&] { framing.finish(); });
    TessalChromeNativeFraming partial;
    // Five bytes are a whole header and one of the two payload bytes.
    partial.append(frameOf("{}").substr(0, 5));
    expectBridgeError(Kind::invalidMessage, [&] { partial.finish(); });
}

TEST(ChromeNativeFramingTest, WritesLittleEndianFrames) {
    EXPECT_EQ(TessalChromeNativeFraming::frame("{}"), std::string("\x02\x00\x00\x00\x7B\x7D", 6));
    EXPECT_EQ(TessalChromeNativeFraming::frame(std::string(0x010203, 'z')).substr(0, 4),
              std::string("\x03\x02\x01\x00", 4));
    expectBridgeError(Kind::invalidMessage, [] { TessalChromeNativeFraming::frame(""); });
    expectBridgeError(Kind::invalidMessage, [] { TessalChromeNativeFraming::frame(std::string(524289, 'z')); });
}

}  // namespace
}  // namespace tessal
