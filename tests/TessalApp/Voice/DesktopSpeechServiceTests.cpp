#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>

#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalDesktopSpeechService.h"

namespace tessal::test {
namespace {

// The service on a machine without a sound server: no microphone and no speaker.
class DesktopSpeechService : public ::testing::Test {
protected:
    DesktopSpeechService() {
        // No sound server to reach, so no device to list; never started on demand.
        setenv("PULSE_SERVER", "unix:/nonexistent/tessal-test", 1);
        ensureQtApplication();
    }

    // The first start report of a capture, or a description of the timeout.
    static std::string startReport(TessalDesktopSpeechService& service) {
        std::optional<std::optional<std::string>> report;
        service.startListening([](const std::string&, bool) {}, [](const std::string&) {},
                               [&](std::optional<std::string> failure) { report = std::move(failure); });
        QElapsedTimer waited;
        waited.start();
        while (!report && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!report) return "no report";
        return report->value_or("started");
    }
};

TEST_F(DesktopSpeechService, RefusesOtherLanguagesAndAMissingMicrophone) {
    std::string language = "tr";
    TessalDesktopSpeechService::Options options;
    options.language = [&language] { return language; };
    TessalDesktopSpeechService service(options);
    EXPECT_EQ(startReport(service),
              "On-device speech recognition is unavailable for your current language. Voice input works when "
              "Tessal's language is English.");

    language = "en";
    options.recognizer.modelDirectory = "/nonexistent/model";
    TessalDesktopSpeechService withoutModel(options);
    EXPECT_EQ(startReport(withoutModel), "Speech recognition is unavailable. Try again when it is ready.");

    EXPECT_EQ(startReport(service),
              "No working microphone is available. Check your sound input in the system's sound settings, then try "
              "again.");
}

TEST_F(DesktopSpeechService, WithoutASpeakerAnUtteranceFinishesAtOnce) {
    TessalDesktopSpeechService service;
    int finished = 0;
    service.speak("Hello there.", "gmw/en-US", [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    service.speak(" \n ", "", [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    const auto voices = service.voices();
    ASSERT_FALSE(voices.empty());
    EXPECT_TRUE(std::is_sorted(voices.begin(), voices.end(),
                               [](const auto& a, const auto& b) { return a.language < b.language; }));
}

TEST(VoiceOptions, SortByLanguageThenNaturalName) {
    std::vector<TessalVoiceOption> voices = {
        {"c", "Voice 10", "en-US"}, {"b", "Voice 2", "en-US"}, {"a", "Zed", "de-DE"}, {"d", "alpha", "en-US"}};
    sortVoiceOptions(voices);
    std::vector<std::string> ids;
    for (const auto& voice : voices) ids.push_back(voice.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "d", "b", "c"}));
}

}  // namespace
}  // namespace tessal::test
