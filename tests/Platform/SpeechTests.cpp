/*
 * Runs speech output and speech recognition against each other: text is synthesized, converted to
 * 16 kHz and fed to the recognizer in small pieces, so no recordings are needed. The synthesizer
 * hands audio to a callback whose return value says whether to go on. A recognizer capture starts
 * with begin, takes audio through feed, which returns the text heard so far, and closes with
 * finish. The recognition test is skipped when the speech model is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/SpeechRecognizer.h"
#include "Platform/SpeechSynthesizer.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// `text` spoken by the default English voice, resampled to 16 kHz for the recogniser.
std::vector<std::int16_t> spoken16k(const std::string& text) {
    std::vector<std::int16_t> source;
    // The samples arrive in chunks, so they are gathered first; returning true asks for the rest.
    EXPECT_TRUE(SpeechSynthesizer::synthesize(text, "gmw/en-US", [&](std::span<const std::int16_t> samples) {
        source.insert(source.end(), samples.begin(), samples.end());
        return true;
    }));
    // Source samples per output sample. At a rate of 22050 this is 1.378125, so 22050 samples
    // become 16000.
    const double ratio = SpeechSynthesizer::sampleRate() / 16000.0;
    std::vector<std::int16_t> result(static_cast<std::size_t>(source.size() / ratio));
    for (std::size_t i = 0; i < result.size(); ++i) {
        const double at = i * ratio;
        const auto index = static_cast<std::size_t>(at);
        // Linear interpolation between two neighbours. With that ratio, output 1 sits at 1.378 in
        // the source: if samples 1 and 2 are 100 and 200, the result is 137. The last source
        // sample has no successor and is used as its own neighbour, which keeps the read inside
        // the vector.
        const double next = index + 1 < source.size() ? source[index + 1] : source[index];
        result[i] = static_cast<std::int16_t>(source[index] + (next - source[index]) * (at - index));
    }
    return result;
}

// Zero samples at the recognizer's 16 kHz: half a second is 8000 of them.
std::vector<std::int16_t> silence(double seconds) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 16000), 0);
}

TEST(SpeechSynthesizer, ListsTheInstalledVoicesWithTheirFirstLanguage) {
    const auto voices = SpeechSynthesizer::voices();
    auto has = [&](const std::string& language) {
        // Language codes are compared exactly, so the American voice must report "en-us" in lower
        // case, although its identifier is written "gmw/en-US".
        return std::any_of(voices.begin(), voices.end(), [&](const auto& voice) { return voice.language == language; });
    };
    EXPECT_TRUE(has("tr"));
    EXPECT_TRUE(has("uk"));
    EXPECT_TRUE(has("en-us"));
    for (const auto& voice : voices) {
        EXPECT_FALSE(voice.identifier.empty());
        EXPECT_EQ(voice.name.find('_'), std::string::npos) << voice.name;
    }
}

TEST(SpeechSynthesizer, StopsWhenTheReceiverSaysSoAndSpeaksAnyBytesAsText) {
    int chunks = 0;
    // A receiver that stops the speech is not a failure: the call still returns true, and the
    // callback must not run again after its first false.
    EXPECT_TRUE(SpeechSynthesizer::synthesize(std::string(2000, 'a') + " long text", "", [&](auto) {
        ++chunks;
        return false;
    }));
    EXPECT_EQ(chunks, 1);

    // Markup, NUL and invalid UTF-8 are only text; an unknown voice is the default one.
    std::string hostile = "<speak><audio src=\"http://127.0.0.1:9/x\"/>[[h@l'oU]]</speak>";
    // The explicit length keeps the leading NUL; built from the literal alone, the string would
    // end there and be empty.
    hostile += std::string("\0\xff\xfe", 3);
    while (hostile.size() < 40'000) hostile += " <b>word</b> ";
    std::size_t samples = 0;
    EXPECT_TRUE(SpeechSynthesizer::synthesize(hostile, "no/such-voice", [&](std::span<const std::int16_t> audio) {
        samples += audio.size();
        // The limit is 110250 samples, so the long text need not be spoken to its end.
        return samples < 22050 * 5;  // five seconds show that it speaks
    }));
    EXPECT_GT(samples, 0u);

    std::size_t blank = 0;
    EXPECT_TRUE(SpeechSynthesizer::synthesize("", "", [&](auto audio) {
        blank += audio.size();
        return true;
    }));
    // Empty text succeeds and may still yield a little audio, but less than 11025 samples, half a
    // second at 22050 Hz.
    EXPECT_LT(blank, 22050u / 2);
}

// Writes a small grammar and points the options at it before a test body runs. The plus sign lets
// the two phrases follow each other any number of times, so both can appear in one capture.
class SpeechRecognizerTest : public ::testing::Test {
protected:
    SpeechRecognizerTest() {
        writeFile(directory / "words.gram",
                  "#JSGF V1.0;\ngrammar words;\npublic <phrase> = (hello world | open the door)+;\n");
        options.grammar = directory / "words.gram";
    }
    TemporaryDirectory directory;
    SpeechRecognizer::Options options;
};

TEST_F(SpeechRecognizerTest, ReportsGrowingTextAndEndsOnlyWithTheAudio) {
    if (!SpeechRecognizer::modelInstalled(options)) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    auto recognizer = SpeechRecognizer::open(options);
    ASSERT_TRUE(recognizer);
    recognizer->begin();
    std::vector<std::int16_t> audio = silence(0.3);
    for (const auto& part : {spoken16k("hello world"), silence(1.0), spoken16k("open the door"), silence(0.5)})
        audio.insert(audio.end(), part.begin(), part.end());
    std::vector<std::string> reports;
    // Feeds 1024 samples at a time, 64 ms of audio, with a shorter last piece. Repeated texts are
    // collapsed, leaving one report per change.
    for (std::size_t at = 0; at < audio.size(); at += 1024) {
        const std::size_t count = std::min<std::size_t>(1024, audio.size() - at);
        const std::string text = recognizer->feed(std::span(audio).subspan(at, count));
        if (reports.empty() || reports.back() != text) reports.push_back(text);
    }
    // The pause between the phrases did not end the capture: both are kept.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "hello world open the door");
    // The first phrase must have been reported by itself at some point, which shows that text is
    // available while audio is still coming in.
    EXPECT_NE(std::find(reports.begin(), reports.end(), "hello world"), reports.end());
    EXPECT_EQ(recognizer->finish(), "hello world open the door");

    recognizer->begin();  // a new capture forgets the last one
    EXPECT_EQ(recognizer->finish(), "");
}

TEST(SpeechRecognizer, MissingModelFilesOpenNothing) {
    TemporaryDirectory empty;
    SpeechRecognizer::Options options;
    // A folder without model files gives a plain negative answer from both calls, not an
    // exception.
    options.modelDirectory = empty.path();
    EXPECT_FALSE(SpeechRecognizer::modelInstalled(options));
    EXPECT_FALSE(SpeechRecognizer::open(options));
}

}  // namespace
}  // namespace tessal::test
