/*
 * Checks an image codec against fixture images and hand-made byte strings: telling the format from
 * leading bytes, decoding to packed RGB, writing PNG and refusing bad input. Refusals are compared
 * by the error's kind, which keeps unknown formats, damaged data and images over their limits
 * apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ImageCodec.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

std::string fixture(const std::string& name) { return test::readFile(test::fixturesDirectory() / "ocr" / name); }

TEST(ImageCodec, RecognisesFormatsBySignature) {
    EXPECT_EQ(ImageCodec::sniff(fixture("hello.png")), ImageFormat::png);
    EXPECT_EQ(ImageCodec::sniff(fixture("report.jpg")), ImageFormat::jpeg);
    EXPECT_EQ(ImageCodec::sniff(fixture("turkish.webp")), ImageFormat::webp);
    EXPECT_EQ(ImageCodec::sniff("GIF89a....."), ImageFormat::gif);
    EXPECT_EQ(ImageCodec::sniff("RIFF\x10\0\0\0WAVEfmt "), std::nullopt);
    EXPECT_EQ(ImageCodec::sniff(""), std::nullopt);
}

TEST(ImageCodec, DecodesEachFormatToRgb) {
    struct Case {
        const char* file;
        int width;
        int height;
    };
    for (const Case& c : {Case{"hello.png", 420, 130}, Case{"report.jpg", 440, 80}, Case{"turkish.webp", 440, 80}}) {
        SCOPED_TRACE(c.file);
        const auto image = ImageCodec::decode(fixture(c.file));
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // Three bytes a pixel and no padding between rows, so hello.png gives 420 * 130 * 3 =
        // 163800 bytes.
        EXPECT_EQ(image.rgb.size(), static_cast<std::size_t>(c.width * c.height * 3));
        // White margin at the top left.
        EXPECT_GE(image.rgb[0], 240);
    }
}

TEST(ImageCodec, PngRoundTripKeepsPixels) {
    DecodedImage image;
    image.width = 3;
    image.height = 2;
    image.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    EXPECT_EQ(ImageCodec::decode(ImageCodec::encodePng(image)), image);
    // 3 * 2 pixels need 18 bytes; with 17 the buffer no longer matches the stated size and
    // encoding has to throw.
    image.rgb.pop_back();
    EXPECT_THROW(ImageCodec::encodePng(image), ImageCodecError);
}

TEST(ImageCodec, RefusesBrokenUnsupportedAndOversizedImages) {
    auto kindOf = [](const std::string& bytes, ImageCodec::Limits limits = {}) {
        try {
            ImageCodec::decode(bytes, limits);
        } catch (const ImageCodecError& error) {
            EXPECT_EQ(error.domain(), ImageCodec::errorDomain);
            EXPECT_EQ(error.code(), static_cast<int>(error.kind()));
            return error.kind();
        }
        ADD_FAILURE() << "decoded";
        return ImageCodecError::Kind::encodingFailed;
    };
    EXPECT_EQ(kindOf("RIFF\x10\0\0\0WAVEfmt "), ImageCodecError::Kind::unsupportedFormat);
    EXPECT_EQ(kindOf(fixture("hello.png").substr(0, 40)), ImageCodecError::Kind::malformed);
    // The eight signature bytes are whole, so this counts as a damaged PNG rather than an unknown
    // format.
    EXPECT_EQ(kindOf(std::string("\x89PNG\r\n\x1a\n", 8) + "garbage"), ImageCodecError::Kind::malformed);
    EXPECT_EQ(kindOf(fixture("turkish.webp").substr(0, 20)), ImageCodecError::Kind::malformed);
    // A width of 420 breaks the first limit, 400, while 420 * 130 = 54600 pixels stay within the
    // second.
    EXPECT_EQ(kindOf(fixture("hello.png"), ImageCodec::Limits{400, 1000000}), ImageCodecError::Kind::tooLarge);
    // Here both sides are under 1000, but 440 * 80 = 35200 pixels exceed the second limit.
    EXPECT_EQ(kindOf(fixture("turkish.webp"), ImageCodec::Limits{1000, 1000}), ImageCodecError::Kind::tooLarge);
}

}  // namespace
}  // namespace tessal
