#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Chat/TessalImageAttachmentError.h"
#include "ModelDomain/Images/TessalImageTextError.h"
#include "ModelDomain/Images/TessalImageTextRecognitionFailure.h"
#include "Platform/CodedError.h"
#include "Platform/Task.h"
#include "TessalModelData/ImageText/TessalTesseractTextRecognizer.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);

TessalImageAttachment attachment(const std::string& file, const std::string& mimeType) {
    return TessalImageAttachment(Uuid::random(), file, mimeType,
                                 test::readFile(test::fixturesDirectory() / "ocr" / file));
}

TessalImageAttachment fakePng(std::size_t size = 32) {
    std::string data = pngSignature;
    data.resize(std::max(size, data.size()), 'p');
    return TessalImageAttachment(Uuid::random(), "fake.png", "image/png", data);
}

TessalTesseractTextRecognizer withLines(std::vector<std::string> lines) {
    return TessalTesseractTextRecognizer([lines](std::string_view) { return lines; });
}

TEST(TesseractTextRecognizer, ReadsCommittedImagesOfEveryFormat) {
    TessalTesseractTextRecognizer recognizer;
    EXPECT_EQ(recognizer.recognizeText(attachment("hello.png", "image/png")), "Hello from Tessal\nInvoice 2048 paid");
    EXPECT_EQ(recognizer.recognizeText(attachment("report.jpg", "image/jpeg")), "Quarterly report ready");
    EXPECT_TRUE(recognizer.recognizeText(attachment("turkish.webp", "image/webp")).starts_with("Merhaba dünya"));
    EXPECT_EQ(recognizer.recognizeText(attachment("ukrainian.png", "image/png")), "Привіт, світе");
    EXPECT_EQ(recognizer.recognizeText(attachment("blank.png", "image/png")), "");
}

TEST(TesseractTextRecognizer, ValidatesTheImageBeforeReadingIt) {
    bool read = false;
    TessalTesseractTextRecognizer recognizer([&](std::string_view) {
        read = true;
        return std::vector<std::string>{};
    });
    auto kindOf = [&](const TessalImageAttachment& image) {
        try {
            recognizer.recognizeText(image);
        } catch (const TessalImageAttachmentError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "accepted";
        return TessalImageAttachmentError::Kind::visionUnsupported;
    };
    auto empty = fakePng();
    empty.data.clear();
    EXPECT_EQ(kindOf(empty), TessalImageAttachmentError::Kind::invalidSize);
    EXPECT_EQ(kindOf(fakePng(TessalImageAttachment::maximumDataBytes + 1)),
              TessalImageAttachmentError::Kind::invalidSize);
    auto gif = fakePng();
    gif.data = "GIF89a" + std::string(20, 'g');
    EXPECT_EQ(kindOf(gif), TessalImageAttachmentError::Kind::unsupportedFormat);
    EXPECT_FALSE(read);
    EXPECT_NO_THROW(recognizer.recognizeText(fakePng(TessalImageAttachment::maximumDataBytes)));
    EXPECT_TRUE(read);
}

TEST(TesseractTextRecognizer, JoinsLinesUpToTwelveThousandBytes) {
    EXPECT_EQ(withLines({"one", "", "two"}).recognizeText(fakePng()), "one\ntwo");
    // 5999 + 1 + 6000 bytes.
    const std::vector<std::string> exact{std::string(5999, 'a'), std::string(6000, 'b')};
    EXPECT_EQ(withLines(exact).recognizeText(fakePng()).size(), 12000u);
    try {
        withLines({std::string(6000, 'a'), std::string(6000, 'b')}).recognizeText(fakePng());
        FAIL();
    } catch (const TessalImageTextError& error) {
        EXPECT_EQ(error.kind(), TessalImageTextError::Kind::textTooLong);
    }
    // Lines are not trimmed here.
    EXPECT_EQ(withLines({"  padded  "}).recognizeText(fakePng()), "  padded  ");
}

TEST(TesseractTextRecognizer, EngineFailuresKeepTheirCauseChain) {
    TessalTesseractTextRecognizer recognizer([](std::string_view) -> std::vector<std::string> {
        throw CodedError("tessal.text-recognition", 3, "failed",
                         std::make_exception_ptr(CodedError("tessal.image-codec", 2, "broken")));
    });
    try {
        recognizer.recognizeText(fakePng());
        FAIL();
    } catch (const TessalImageTextRecognitionFailure& failure) {
        EXPECT_EQ(failure,
                  TessalImageTextRecognitionFailure("tessal.text-recognition", 3, {{"tessal.image-codec", 2}}));
    }
}

TEST(TesseractTextRecognizer, CancellationWins) {
    std::stop_source source;
    bool read = false;
    TessalTesseractTextRecognizer failing([&](std::string_view) -> std::vector<std::string> {
        read = true;
        source.request_stop();  // cancelled while the engine works, which then reports an error
        throw CodedError("tessal.text-recognition", 3, "failed");
    });
    task::withStopToken(source.get_token(), [&] { EXPECT_THROW(failing.recognizeText(fakePng()), CancellationError); });
    EXPECT_TRUE(read);

    std::stop_source late;
    TessalTesseractTextRecognizer finishing([&](std::string_view) {
        late.request_stop();
        return std::vector<std::string>{"text"};
    });
    task::withStopToken(late.get_token(), [&] { EXPECT_THROW(finishing.recognizeText(fakePng()), CancellationError); });

    std::stop_source before;
    before.request_stop();
    read = false;
    TessalTesseractTextRecognizer idle([&](std::string_view) {
        read = true;
        return std::vector<std::string>{};
    });
    task::withStopToken(before.get_token(), [&] { EXPECT_THROW(idle.recognizeText(fakePng()), CancellationError); });
    EXPECT_FALSE(read);
}

// The engine with every language's data is let go once the reading is done, and made
// again by the next read, which reads the same.
TEST(TesseractTextRecognizer, LetsTheEngineGoWhenReadingEnds) {
    TessalTesseractTextRecognizer recognizer;
    const auto image = attachment("hello.png", "image/png");
    const auto first = recognizer.recognizeText(image);
    EXPECT_TRUE(recognizer.holdsEngine());
    recognizer.endReading();
    EXPECT_FALSE(recognizer.holdsEngine());
    EXPECT_EQ(recognizer.recognizeText(image), first);
    recognizer.endReading();
    EXPECT_FALSE(recognizer.holdsEngine());
}

}  // namespace
}  // namespace tessal
