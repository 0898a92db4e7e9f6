/*
 * Runs the recogniser on fixture images and compares the lines it returns, then checks its
 * failures and its release. Errors come as TextRecognitionError with a kind, and a decoding error
 * travels inside it as the underlying cause. The memory test measures the engine's code pages
 * through /proc/self/smaps before and after release.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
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
    // Just the start of this line is compared, so the check does not depend on how the rest of it
    // is read.
    const auto turkish = recognizer.recognizeLines(ocrFixture("turkish.webp"));
    ASSERT_EQ(turkish.size(), 1u);
    EXPECT_TRUE(turkish[0].starts_with("Merhaba dünya")) << turkish[0];
}

// Resident kilobytes of the read-only, file-backed mappings of tesseract's library: the code
// and constants that a reading touches.
long residentTesseractCode() {
    std::ifstream smaps("/proc/self/smaps");
    long kilobytes = 0;
    bool counted = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        fields >> range >> permissions;
        // A mapping's header starts with an address range such as 7f00-7f10 and four permission
        // letters such as r-xp; the detail lines below it, such as "Rss: 12 kB", have no such
        // range.
        if (range.find('-') != std::string::npos && permissions.size() == 4) {
            // Stays in force for the detail lines that follow, until the next header decides
            // again.
            counted = permissions[1] == '-' && line.find("libtesseract") != std::string::npos;
        } else if (counted && line.rfind("Rss:", 0) == 0) {
            // stol skips the leading blanks and stops at the unit, so "Rss:   132 kB" adds 132.
            kilobytes += std::stol(line.substr(4));
        }
    }
    return kilobytes;
}

// The library stays loaded for the process's life; what a reading touched of its code goes
// back once reading ends, and the next reading reads it in again.
TEST(TextRecognizer, ReadingsEndHandsTheEnginesCodePagesBack) {
    TextRecognizer recognizer;
    const std::vector<std::string> hello{"Hello from Tessal", "Invoice 2048 paid"};
    EXPECT_EQ(recognizer.recognizeLines(ocrFixture("hello.png")), hello);
    const long touched = residentTesseractCode();
    // A floor for the comparison below, which would say little if hardly any pages had been
    // resident.
    EXPECT_GT(touched, 256) << "the reading touched little of tesseract's code";
    recognizer.release();
    // If 4000 kB were touched, fewer than 1000 may remain.
    EXPECT_LT(residentTesseractCode(), touched / 4);
    // Release does not end the recogniser's use: the same image must give the same lines again.
    EXPECT_EQ(recognizer.recognizeLines(ocrFixture("hello.png")), hello);
    recognizer.release();
}

TEST(TextRecognizer, UndecodableImagesFailWithTheCodecErrorAsCause) {
    TextRecognizer recognizer;
    try {
        // The eight bytes are the PNG signature, so the data passes for a PNG until decoding fails
        // on what follows.
        recognizer.recognizeLines(std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
        FAIL();
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.kind(), TextRecognitionError::Kind::imageUnreadable);
        EXPECT_EQ(error.domain(), TextRecognizer::errorDomain);
        // Rethrowing a null exception_ptr is undefined, so the test has to stop here if there is
        // no cause.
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
    // Construction stands outside the try block: missing data must show at the first recognition,
    // not here.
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
    // The recogniser gets no token as an argument; it has to find the stop through the current
    // thread's token.
    task::withStopToken(source.get_token(),
                        [&] { EXPECT_THROW(recognizer.recognizeLines(ocrFixture("hello.png")), CancellationError); });
    // The recogniser stays usable.
    EXPECT_EQ(recognizer.recognizeLines(ocrFixture("report.jpg")), std::vector<std::string>{"Quarterly report ready"});
}

}  // namespace
}  // namespace tessal
