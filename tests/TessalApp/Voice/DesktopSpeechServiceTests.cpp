#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <future>
#include <thread>

#include "Platform/SpeechSynthesizer.h"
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
        service.startListening([](const std::string&, bool) {}, [](const TessalShownText&) {},
                               [&](std::optional<TessalShownText> failure) {
                                   report = failure ? std::optional(failure->text()) : std::nullopt;
                               });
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

// Speaking waits for the audio module and espeak-ng to load on a thread of the service;
// with nowhere to play, the utterance then finishes without a sound.
TEST_F(DesktopSpeechService, WithoutASpeakerAnUtteranceFinishesUnplayed) {
    TessalDesktopSpeechService service;
    int finished = 0;
    service.speak("Hello there.", "gmw/en-US", [&] { ++finished; });
    QElapsedTimer waited;
    waited.start();
    while (finished == 0 && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(finished, 1);
    // Blank text finishes at once.
    service.speak(" \n ", "", [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    // A stop before the load is done ends the utterance unreported.
    TessalDesktopSpeechService stopped;
    stopped.speak("Never heard.", "", [&] { ++finished; });
    stopped.stopSpeaking();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(finished, 2);
    const auto voices = service.voices();
    ASSERT_FALSE(voices.empty());
    EXPECT_TRUE(std::is_sorted(voices.begin(), voices.end(),
                               [](const auto& a, const auto& b) { return a.language < b.language; }));
}

// The service over a sound server of the test's own, whose only speaker is a null sink.
class DesktopSpeechPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (daemon.isEmpty()) GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(home_.isValid());
        const QString runtime = home_.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("PULSE_SERVER"));
        server_.setProcessEnvironment(environment);
        server_.start(daemon,
                      {QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--daemonize=no"),
                       QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                       QStringLiteral("--load=module-null-sink sink_name=out")});
        ASSERT_TRUE(server_.waitForStarted(10'000));
        const QString socket = runtime + QStringLiteral("/pulse/native");
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(socket) && server_.state() == QProcess::Running && waited.elapsed() < 20'000)
            server_.waitForFinished(50);
        ASSERT_TRUE(QFileInfo::exists(socket)) << server_.readAllStandardError().toStdString();
        setenv("PULSE_SERVER", ("unix:" + socket).toUtf8().constData(), 1);
        ensureQtApplication();
    }
    void TearDown() override {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(10'000);
        }
    }

    // Waits for `done`, or gives up after a time no utterance here needs.
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    QTemporaryDir home_;
    QProcess server_;
};

TEST_F(DesktopSpeechPlayback, AnUtteranceFinishesOnceItsAudioIsPlayed) {
    ASSERT_GT(SpeechSynthesizer::sampleRate(), 0);
    // Another synthesis holds the engine, so the speaker starts before any audio exists.
    std::promise<void> entered;
    std::promise<void> release;
    std::thread blocker([&] {
        bool first = true;
        SpeechSynthesizer::synthesize("Wait.", "", [&](std::span<const std::int16_t>) {
            if (std::exchange(first, false)) {
                entered.set_value();
                release.get_future().wait();
            }
            return false;
        });
    });
    entered.get_future().wait();

    TessalDesktopSpeechService service;
    int finished = 0;
    service.speak("Here is a short spoken answer.", "gmw/en-US", [&] { ++finished; });
    QObject* sink = nullptr;
    waitFor([&] {
        for (QObject* child : service.children())
            if (qstrcmp(child->metaObject()->className(), "QAudioSink") == 0) sink = child;
        return sink || finished > 0;
    });
    // Qt looks for the sound server once per process: with none, an utterance ends unplayed.
    const bool noSpeaker = finished == 1;
    std::optional<QSignalSpy> states;
    if (sink) states.emplace(sink, SIGNAL(stateChanged(QAudio::State)));
    // The speaker found nothing to play and went idle (QAudio::IdleState).
    const bool idle = !noSpeaker && sink && waitFor([&] {
        return std::any_of(states->begin(), states->end(),
                           [](const QList<QVariant>& arguments) { return arguments.at(0).toInt() == 3; });
    });
    release.set_value();
    blocker.join();
    if (noSpeaker) GTEST_SKIP() << "this process found no speaker";
    ASSERT_TRUE(idle);

    EXPECT_TRUE(waitFor([&] { return finished > 0; })) << "the end of playback was never reported";
    // A live conversation speaks turn after turn.
    service.speak("And another one.", "", [&] { ++finished; });
    EXPECT_TRUE(waitFor([&] { return finished > 1; }));
    EXPECT_EQ(finished, 2);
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
