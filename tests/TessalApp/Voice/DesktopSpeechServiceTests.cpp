#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "Platform/EngineModule.h"
#include "Platform/SpeechRecognizer.h"
#include "Platform/SpeechSynthesizer.h"
#include "Platform/Subprocess.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalAudioEngine.h"
#include "TessalApp/Voice/TessalDesktopSpeechService.h"
#include "support/TestSupport.h"

// The sanitizers' leak check, when this program has them.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace tessal::test {
namespace {

// Qt looks for the sound server once per process and keeps the first it found: why a
// test that needs `server` cannot run in this process, or nothing when it can (and the
// process then keeps `server`).
std::optional<std::string> soundServerTaken(const std::string& server) {
    static std::optional<std::string> first;
    if (first && *first != server)
        return "this process already looked for its sound server at " + *first + ", and Qt keeps the first";
    first = server;
    return std::nullopt;
}

// The service on a machine without a sound server: no microphone and no speaker.
class DesktopSpeechService : public ::testing::Test {
protected:
    void SetUp() override {
        // No sound server to reach, so no device to list; never started on demand.
        const std::string server = "unix:/nonexistent/tessal-test";
        if (const auto taken = soundServerTaken(server)) GTEST_SKIP() << *taken;
        setenv("PULSE_SERVER", server.c_str(), 1);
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

// A device whose destructor turns the event loop, as Qt's PulseAudio devices do, and runs
// `whileDeleted` in it.
class LoopTurningDevice final : public QObject {
public:
    LoopTurningDevice(int& deletions, std::function<void()>& whileDeleted)
        : deletions_(deletions), whileDeleted_(whileDeleted) {}
    ~LoopTurningDevice() override {
        ++deletions_;
        if (whileDeleted_) QTimer::singleShot(0, std::exchange(whileDeleted_, nullptr));
        QCoreApplication::processEvents();
    }

private:
    int& deletions_;
    std::function<void()>& whileDeleted_;
};

class LoopTurningEngine final : public audio_engine::Engine {
public:
    int deletions = 0;
    std::function<void()> whileDeleted;
    QPointer<QObject> device;

    bool hasInput() override { return true; }
    bool hasOutput() override { return true; }
    std::unique_ptr<audio_engine::Capture> capture(int, int, std::function<void(std::vector<std::int16_t>)>,
                                                   std::function<void()>) override {
        auto capture = std::make_unique<Capture>(deletions, whileDeleted);
        device = capture->device();
        return capture;
    }
    std::unique_ptr<audio_engine::Playback> play(int, std::function<long long(char*, long long)>) override {
        auto playback = std::make_unique<Playback>(deletions, whileDeleted);
        device = playback->device();
        return playback;
    }

private:
    struct Capture final : audio_engine::Capture {
        Capture(int& deletions, std::function<void()>& whileDeleted)
            : owned(std::make_unique<LoopTurningDevice>(deletions, whileDeleted)) {}
        bool isRunning() const override { return true; }
        void stop() override {}
        QObject* device() const override { return owned.get(); }
        std::unique_ptr<LoopTurningDevice> owned;
    };
    struct Playback final : audio_engine::Playback {
        Playback(int& deletions, std::function<void()>& whileDeleted)
            : owned(std::make_unique<LoopTurningDevice>(deletions, whileDeleted)) {}
        State state() const override { return State::active; }
        long long processedMicroseconds() const override { return 0; }
        void audioAvailable() override {}
        void stop() override {}
        QObject* device() const override { return owned.get(); }
        std::unique_ptr<LoopTurningDevice> owned;
    };
};

// A click's handler stops the service, and the service goes while the device it let go
// of is deleted (in the loop that device's destructor turns): the device is deleted once.
TEST_F(DesktopSpeechService, GoesWhileADeviceItLetGoOfIsDeleted) {
    for (const bool capture : {false, true}) {
        SCOPED_TRACE(capture ? "the microphone" : "the speaker");
        LoopTurningEngine engine;
        TessalDesktopSpeechService::Options options;
        options.language = [] { return std::string("en"); };
        options.engine = [&engine] { return &engine; };
        if (capture && !SpeechRecognizer::modelInstalled(options.recognizer)) GTEST_SKIP() << "no recognition model";
        auto service = std::make_unique<TessalDesktopSpeechService>(options);
        if (capture)
            service->startListening([](const std::string&, bool) {}, [](const TessalShownText&) {},
                                    [](std::optional<TessalShownText>) {});
        else
            service->speak("A word.", "", [] {});
        QElapsedTimer waited;
        waited.start();
        while (!engine.device && waited.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(engine.device) << "the service never opened its device";

        engine.whileDeleted = [&service] { service.reset(); };
        QObject context;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                if (capture)
                    service->stopListening();
                else
                    service->stopSpeaking();
            },
            Qt::QueuedConnection);
        waited.restart();
        while ((service || engine.device) && waited.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(service, nullptr) << "the service never went";
        EXPECT_TRUE(engine.device.isNull()) << "the device outlived the service";
        for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
        EXPECT_EQ(engine.deletions, 1);
    }
}

// The sound server's environment, at home in `home` (its runtime folder in `home`/run).
QProcessEnvironment soundServerEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // A server on the session bus claims a name there that only one may hold: the
    // playback entries that run side by side would refuse each other.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

// The shell that runs the sound server in the folder "$1" with the daemon "$2": it says
// "ready" once the server listens, and ends it, its folder too, when its input ends.
QString soundServerScript() {
    return QStringLiteral(R"(
            "$2" -n --exit-idle-time=-1 --daemonize=no \
                --load="module-native-protocol-unix auth-anonymous=1" \
                --load="module-null-sink sink_name=out" --load="module-null-source source_name=in" \
                </dev/null >"$1/server.log" 2>&1 &
            server=$!
            trap 'kill $server 2>/dev/null; wait $server; rm -rf "$1"' EXIT
            # A process that went while the server started closed the pipe "ready" goes to:
            # the shell goes on to the end of its input, and cleans up.
            trap '' PIPE
            trap 'exit 1' HUP INT TERM
            until [ -S "$1/run/pulse/native" ]; do
                kill -0 $server 2>/dev/null || { cat "$1/server.log" >&2; exit 1; }
                sleep 0.02
            done
            echo ready
            read -r _
        )");
}

// The sound server of the process's playback tests, whose only speaker is a null sink and
// whose only microphone a null source. Qt looks for the sound server once per process, so
// it is started once and kept. It ends with the process however that ends, its folder
// too: a shell beside it waits for the end of a pipe only this process writes to, which
// the system closes when the process goes.
class SoundServer {
public:
    static const SoundServer& shared() {
        static const SoundServer* const server = new SoundServer;
        return *server;
    }
    // Empty when the server is up.
    std::string failure;
    bool installed = true;
    std::string address;
    // Goes with the server: room for what a test must not leave behind when it dies.
    QString folder;

private:
    SoundServer() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        installed = !daemon.isEmpty();
        if (!installed) {
            failure = "pulseaudio is not installed";
            return;
        }
        QTemporaryDir home;
        home.setAutoRemove(false);
        const QString runtime = home.filePath(QStringLiteral("run"));
        if (!home.isValid() || !QDir().mkpath(runtime)) {
            failure = "no folder for the sound server";
            return;
        }
        // Never deleted: its destructor would kill the shell before it cleans up.
        auto* shell = new QProcess;
        shell->setProcessEnvironment(soundServerEnvironment(home.path()));
        shell->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QString script = soundServerScript();
        shell->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), script, QStringLiteral("sh"), home.path(), daemon});
        if (!shell->waitForStarted(20'000) || !shell->waitForReadyRead(20'000) ||
            shell->readLine().trimmed() != "ready") {
            failure = "the sound server did not start";
            return;
        }
        address = ("unix:" + runtime + QStringLiteral("/pulse/native")).toStdString();
        folder = home.path();
    }
};

// The processes of this user whose home is `home`.
std::vector<pid_t> processesAt(const QString& home) {
    const QByteArray entry = "HOME=" + home.toLocal8Bit();
    std::vector<pid_t> found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
        if (!environ.open(QIODevice::ReadOnly)) continue;
        if (environ.readAll().split('\0').contains(entry)) found.push_back(static_cast<pid_t>(pid.toInt()));
    }
    return found;
}

// A test process that ends while its sound server starts closes both ends of the server
// shell's pipes (here a reader that ends at once, and an empty input): the server and its
// folder go all the same.
TEST(SoundServerFixture, GoesWithAProcessThatEndsWhileItStarts) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (daemon.isEmpty()) GTEST_SKIP() << "pulseaudio is not installed";
    QTemporaryDir home;
    home.setAutoRemove(false);
    ASSERT_TRUE(home.isValid() && QDir().mkpath(home.filePath(QStringLiteral("run"))));
    QProcess shell;
    shell.setProcessEnvironment(soundServerEnvironment(home.path()));
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral(R"(/bin/sh -c "$1" sh "$2" "$3" </dev/null | :)"),
                 QStringLiteral("sh"), soundServerScript(), home.path(), daemon});
    // The pipeline ends once the server's shell has.
    EXPECT_TRUE(shell.waitForFinished(20'000)) << "the shell outlived its pipes";
    EXPECT_FALSE(QFileInfo::exists(home.path())) << "the folder was left";
    const auto left = processesAt(home.path());
    EXPECT_TRUE(left.empty()) << "the server was left";
    for (const pid_t pid : left) ::kill(pid, SIGKILL);
    if (QFileInfo::exists(home.path())) QDir(home.path()).removeRecursively();
}

// The audio module's engine, with the last devices it made in sight.
class WatchedEngine final : public audio_engine::Engine {
public:
    static WatchedEngine& shared() {
        static auto* const engine = new WatchedEngine;
        return *engine;
    }
    QPointer<QObject> source;
    QPointer<QObject> sink;

    bool hasInput() override { return module()->hasInput(); }
    bool hasOutput() override { return module()->hasOutput(); }
    std::unique_ptr<audio_engine::Capture> capture(int sampleRate, int bufferBytes,
                                                   std::function<void(std::vector<std::int16_t>)> samples,
                                                   std::function<void()> broken) override {
        auto capture = module()->capture(sampleRate, bufferBytes, std::move(samples), std::move(broken));
        source = capture ? capture->device() : nullptr;
        return capture;
    }
    std::unique_ptr<audio_engine::Playback> play(int sampleRate,
                                                 std::function<long long(char*, long long)> read) override {
        auto playback = module()->play(sampleRate, std::move(read));
        sink = playback ? playback->device() : nullptr;
        return playback;
    }

private:
    static audio_engine::Engine* module() {
        static audio_engine::Engine* const engine =
            engine_module::function<audio_engine::Start>(audio_engine::moduleFile, audio_engine::startFunction)();
        return engine;
    }
};

// Qt Multimedia (6.4) lets go of its PulseAudio connection at exit without the lock of the
// main loop whose thread may still be reading that connection, and now and then the process
// crashed after its tests had passed. A process that has played or captured leaves as the
// application does (TessalAppDelegate: nothing is torn down once the work is done): after
// the leak check the exit would have made, with the tests' result, and without the
// destructors registered before this leave, Qt Multimedia's among them.
void leaveWithoutTearDown() {
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    std::fflush(nullptr);
    ::_exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
}

// The service over the process's sound server.
class DesktopSpeechPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        const SoundServer& server = SoundServer::shared();
        if (!server.installed) GTEST_SKIP() << server.failure;
        ASSERT_TRUE(server.failure.empty()) << server.failure;
        if (const auto taken = soundServerTaken(server.address)) GTEST_SKIP() << *taken;
        setenv("PULSE_SERVER", server.address.c_str(), 1);
        ensureQtApplication();
    }
    // After each test, so that the leave comes before whatever the tests so far have loaded
    // is torn down (the exit runs what was registered last first).
    void TearDown() override { std::atexit(leaveWithoutTearDown); }

    // Runs the event loop one pass at a time until `done`, or gives up after a time no
    // test here needs. It returns after the pass in which `done` came true, before the
    // loop turns again: what a handler of that pass let go of later is still there.
    static bool passUntil(const std::function<bool()>& done) {
        QTimer wake;  // a pass each 50 ms at least, to look at `done` again
        wake.start(50);
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }

    // Runs `work` as a handler of a posted call runs (a click's, say), and returns before the
    // loop turns again.
    static void inAHandler(std::function<void()> work) {
        QObject context;
        QMetaObject::invokeMethod(&context, std::move(work), Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(&context, QEvent::MetaCall);
    }

    // `options` over the watched engine, whose devices start unseen.
    static TessalDesktopSpeechService::Options watched(TessalDesktopSpeechService::Options options = {}) {
        WatchedEngine::shared().source = nullptr;
        WatchedEngine::shared().sink = nullptr;
        options.engine = [] { return &WatchedEngine::shared(); };
        return options;
    }
    // The device the service last played with.
    static QObject* sink() { return WatchedEngine::shared().sink; }
    // The device the service last captured with.
    static QObject* source() { return WatchedEngine::shared().source; }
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

    TessalDesktopSpeechService service(watched());
    int finished = 0;
    service.speak("Here is a short spoken answer.", "gmw/en-US", [&] { ++finished; });
    QObject* sink = nullptr;
    passUntil([&] {
        sink = DesktopSpeechPlayback::sink();
        return sink || finished > 0;
    });
    // Qt looks for the sound server once per process: with none, an utterance ends unplayed.
    const bool noSpeaker = finished == 1;
    std::optional<QSignalSpy> states;
    if (sink) states.emplace(sink, SIGNAL(stateChanged(QAudio::State)));
    // The speaker found nothing to play and went idle (QAudio::IdleState).
    const bool idle = !noSpeaker && sink && passUntil([&] {
        return std::any_of(states->begin(), states->end(),
                           [](const QList<QVariant>& arguments) { return arguments.at(0).toInt() == 3; });
    });
    release.set_value();
    blocker.join();
    if (noSpeaker) GTEST_SKIP() << "this process found no speaker";
    ASSERT_TRUE(idle);

    EXPECT_TRUE(passUntil([&] { return finished > 0; })) << "the end of playback was never reported";
    // A live conversation speaks turn after turn.
    service.speak("And another one.", "", [&] { ++finished; });
    EXPECT_TRUE(passUntil([&] { return finished > 1; }));
    EXPECT_EQ(finished, 2);
}

constexpr const char* kExitChildFolder = "TESSAL_PLAYBACK_EXIT_CHILD";
constexpr const char* kExitChildLeaks = "TESSAL_PLAYBACK_EXIT_CHILD_LEAKS";

// Writes its file when destroyed, as the exit would destroy it.
class MarkedOnTearDown {
public:
    explicit MarkedOnTearDown(std::filesystem::path file) : file_(std::move(file)) {}
    ~MarkedOnTearDown() { std::ofstream(file_) << "torn down\n"; }

private:
    std::filesystem::path file_;
};

// The child of DesktopSpeechPlaybackExit: plays a word, leaves something to tear down made
// after the audio (and, when asked, a leak), and ends as every playback test does.
TEST_F(DesktopSpeechPlayback, AChildPlaysAWordAndLeaves) {
    const char* folder = std::getenv(kExitChildFolder);
    if (!folder) GTEST_SKIP() << "started by DesktopSpeechPlaybackExit only";
    ASSERT_GT(SpeechSynthesizer::sampleRate(), 0);
    TessalDesktopSpeechService service(watched());
    int finished = 0;
    service.speak("A word.", "gmw/en-US", [&] { ++finished; });
    QPointer<QObject> device;
    ASSERT_TRUE(passUntil([&] { return (device = sink()) || finished > 0; }));
    if (!device) GTEST_SKIP() << "this process found no speaker";
    ASSERT_TRUE(passUntil([&] { return finished > 0; }));
    static MarkedOnTearDown marked(std::filesystem::path(folder) / "torn-down");
    // Made on a thread of its own, whose stack the leak check no longer reads.
    if (std::getenv(kExitChildLeaks))
        std::thread([] {
            void* volatile leaked = ::operator new(64);
            leaked = nullptr;
            static_cast<void>(leaked);
        }).join();
}

// A playback test's process plays through the sound server and leaves with its result,
// its leaks found as the exit would find them, and nothing it loaded torn down.
TEST(DesktopSpeechPlaybackExit, AProcessThatPlayedLeavesAfterItsLeakCheckWithoutTearingDown) {
    const char* sanitizers = std::getenv("ASAN_OPTIONS");
    const bool leaksChecked =
        __lsan_do_leak_check && !(sanitizers && std::string(sanitizers).find("detect_leaks=0") != std::string::npos);
    for (const bool leaks : {false, true}) {
        SCOPED_TRACE(leaks ? "with a leak" : "without a leak");
        if (leaks && !leaksChecked) continue;
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::filesystem::path root = folder.path().toStdString();
        std::vector<std::pair<std::string, std::string>> set = {{kExitChildFolder, root.string()},
                                                                {"XDG_DATA_HOME", (root / "data").string()}};
        if (leaks) set.emplace_back(kExitChildLeaks, "1");
        SubprocessOptions options;
        options.executable = std::filesystem::read_symlink("/proc/self/exe").string();
        options.arguments = {"--gtest_filter=DesktopSpeechPlayback.AChildPlaysAWordAndLeaves",
                             "--gtest_output=xml:" + (root / "result.xml").string()};
        options.environment = environmentWith(set);
        CaptureOptions capture;
        capture.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        const auto run = Subprocess::run(options, capture);
        if (run.output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << run.output;
        EXPECT_FALSE(std::filesystem::exists(root / "torn-down")) << "the process tore down what it had loaded";
        EXPECT_TRUE(std::filesystem::exists(root / "result.xml")) << run.output;
        if (leaks)
            EXPECT_NE(run.exitCode, 0) << "the leak was not found\n" << run.output;
        else
            EXPECT_EQ(run.exitCode, 0) << run.output;
    }
}

// The moments the service may go at; at none of them may it crash, run any of its handlers
// afterwards or leave a device behind.
enum class Moment {
    whileItRuns,
    // In the pass in which the utterance's end or the capture's failure was reported.
    inThePassItEnds,
    // After a click's handler stopped it (and asked for a capture the service refuses).
    afterAStopFromAHandler,
};

struct GoingCase {
    const char* name;
    Moment moment;
};

const GoingCase goingCases[] = {
    {"while it runs", Moment::whileItRuns},
    {"in the pass it ends", Moment::inThePassItEnds},
    {"after a stop from a handler", Moment::afterAStopFromAHandler},
};

// A stop from a handler that leaves one call of the service queued: a start the service
// refuses, whose report must never come once the service has gone.
void stopAndAskAgain(TessalDesktopSpeechService& service, std::string& language, int& handlersRun) {
    language = "tr";
    service.startListening([&](const std::string&, bool) { ++handlersRun; },
                           [&](const TessalShownText&) { ++handlersRun; },
                           [&](std::optional<TessalShownText>) { ++handlersRun; });
}

// After the service has gone: its devices went with it, and no handler of its runs, now
// or later.
void expectGoneWhole(const QPointer<QObject>& device, const int& handlersRun) {
    EXPECT_TRUE(device.isNull()) << "the device outlived the service";
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handlersRun, 0);
}

TEST_F(DesktopSpeechPlayback, TheServiceGoesWholeAtAnyMomentOfAnUtterance) {
    ASSERT_GT(SpeechSynthesizer::sampleRate(), 0);
    for (const auto& item : goingCases) {
        SCOPED_TRACE(item.name);
        std::string language = "en";
        TessalDesktopSpeechService::Options options;
        options.language = [&language] { return language; };
        auto service = std::make_unique<TessalDesktopSpeechService>(watched(options));
        int finished = 0;
        int handlersRun = 0;
        service->speak("A word.", "gmw/en-US", [&] { ++finished; });
        QPointer<QObject> sink;
        ASSERT_TRUE(passUntil([&] { return (sink = DesktopSpeechPlayback::sink()) || finished > 0; }));
        if (!sink) GTEST_SKIP() << "this process found no speaker";
        switch (item.moment) {
            case Moment::whileItRuns:
                break;
            case Moment::inThePassItEnds:
                ASSERT_TRUE(passUntil([&] { return finished > 0; }));
                break;
            case Moment::afterAStopFromAHandler:
                inAHandler([&] { stopAndAskAgain(*service, language, handlersRun); });
                break;
        }
        const int finishedBefore = finished;
        service.reset();
        expectGoneWhole(sink, handlersRun);
        EXPECT_EQ(finished, finishedBefore);
    }
}

TEST_F(DesktopSpeechPlayback, TheServiceGoesWholeAtAnyMomentOfACapture) {
    // A model the decoder cannot open: the capture fails with its first audio.
    const QDir brokenModel(SoundServer::shared().folder + QStringLiteral("/broken-model"));
    ASSERT_TRUE(brokenModel.mkpath(QStringLiteral("en-us")));
    for (const char* file : {"en-us.lm.bin", "cmudict-en-us.dict"}) {
        QFile placeholder(brokenModel.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(placeholder.open(QIODevice::WriteOnly));
    }
    for (const auto& item : goingCases) {
        SCOPED_TRACE(item.name);
        std::string language = "en";
        TessalDesktopSpeechService::Options options;
        options.language = [&language] { return language; };
        if (item.moment == Moment::inThePassItEnds)
            options.recognizer.modelDirectory = brokenModel.path().toStdString();
        if (!SpeechRecognizer::modelInstalled(options.recognizer)) GTEST_SKIP() << "no recognition model installed";
        auto service = std::make_unique<TessalDesktopSpeechService>(watched(options));
        int handlersRun = 0;
        std::optional<std::optional<std::string>> started;
        bool failed = false;
        service->startListening([](const std::string&, bool) {}, [&](const TessalShownText&) { failed = true; },
                                [&](std::optional<TessalShownText> failure) {
                                    started = failure ? std::optional(failure->text()) : std::nullopt;
                                    if (!failure && item.moment == Moment::afterAStopFromAHandler)
                                        stopAndAskAgain(*service, language, handlersRun);
                                });
        ASSERT_TRUE(passUntil([&] { return started.has_value(); }));
        if (*started) GTEST_SKIP() << "this process found no microphone: " << **started;
        QPointer<QObject> source = DesktopSpeechPlayback::source();
        ASSERT_TRUE(source);
        if (item.moment == Moment::inThePassItEnds) ASSERT_TRUE(passUntil([&] { return failed; }));
        service.reset();
        expectGoneWhole(source, handlersRun);
    }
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
