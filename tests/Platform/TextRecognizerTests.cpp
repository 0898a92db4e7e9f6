#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ImageCodec.h"
#include "Platform/Task.h"
#include "Platform/TextRecognizer.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

std::string ocrFixture(const std::string& name) { return test::readFile(test::fixturesDirectory() / "ocr" / name); }

TEST(TextRecognizer, ReadsLinesOfEachFormatAndLanguage) {
    TextRecognizer recognizer;
    struct Case {
        const char* file;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"hello.png", {"Hello from Tessal", "Invoice 2048 paid"}},
        {"report.jpg", {"Quarterly report ready"}},
        {"ukrainian.png", {"Привіт, світе"}},
        {"blank.png", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recognizer.recognizeLines(ocrFixture(c.file)), c.lines) << c.file;
    }
    const auto turkish = recognizer.recognizeLines(ocrFixture("turkish.webp"));
    ASSERT_EQ(turkish.size(), 1u);
    EXPECT_TRUE(turkish[0].starts_with("Merhaba dünya")) << turkish[0];
}

TEST(TextRecognizer, UndecodableImagesFailWithTheCodecErrorAsCause) {
    TextRecognizer recognizer;
    try {
        recognizer.recognizeLines(std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
        FAIL();
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.kind(), TextRecognitionError::Kind::imageUnreadable);
        EXPECT_EQ(error.domain(), TextRecognizer::errorDomain);
        ASSERT_TRUE(error.underlying());
        try {
            std::rethrow_exception(error.underlying());
        } catch (const ImageCodecError& cause) {
            EXPECT_EQ(cause.kind(), ImageCodecError::Kind::malformed);
        }
    }
}

TEST(TextRecognizer, MissingLanguageDataFails) {
    test::TemporaryDirectory empty;
    TextRecognizer recognizer(TextRecognizer::Options{empty.path().string(), {"eng"}});
    try {
        recognizer.recognizeLines(ocrFixture("hello.png"));
        FAIL();
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.kind(), TextRecognitionError::Kind::engineUnavailable);
    }
}

TEST(TextRecognizer, ACancelledTaskDoesNotRecognise) {
    TextRecognizer recognizer;
    std::stop_source source;
    source.request_stop();
    task::withStopToken(source.get_token(),
                        [&] { EXPECT_THROW(recognizer.recognizeLines(ocrFixture("hello.png")), CancellationError); });
    // The recogniser stays usable.
    EXPECT_EQ(recognizer.recognizeLines(ocrFixture("report.jpg")), std::vector<std::string>{"Quarterly report ready"});
}

}  // namespace
}  // namespace tessal
