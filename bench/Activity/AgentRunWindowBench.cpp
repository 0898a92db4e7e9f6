// A 50-round agent run pushed into the real main window: each round writes a file, reads
// it, runs `seq 1 2000` (its output in 20 pieces) and explains itself, 100 ms apart,
// posted from a worker as the run's events reach the application model. The window
// shows the chat in Agent mode over an open project, so the composer's project menu,
// the reply's digest, the status line and the inspector all follow the run. Reports the
// main thread's stalls (a 4 ms timer's lateness, frames included): median, p99 and
// longest, and the longest frame interval; and how often the send gate was announced,
// which re-runs the composer's bindings behind it (a round's events should not change it). The five longest stalls are
// then set beside what the main thread did in them: the run's events it handled (round, kind, time) and every delivery
// over 2 ms (a posted call, a timer, a frame, which the software renderer draws on the main thread), with its receiver,
// its event type, its time and the processor time in it (the rest is waiting: for the processor on a loaded machine,
// for the X server in a frame); then the five longest deliveries and each kind of event's first and longest handling.
// The run ends with its final answer, and the longest stall and frame interval in the half second after it are reported
// apart (the reply's end saves the history). Budgets: longest stall 16 ms, p99 8 ms. A loaded machine shows its own
// stalls: report the load beside the figures. Run by hand under a display (Xvfb will do) from a Release build:
//   build-release/bench/AgentRunWindowBench

#include <QtQml/qqmlextensionplugin.h>
#include <stdlib.h>
#include <time.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Shell/TessalAppObjects.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalShell.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

using namespace tessal;
using Kind = DevelopmentEvent::Kind;

constexpr int rounds = 50;

// The events of one round, each posted on its own as the run reports it.
std::vector<DevelopmentEvent> roundEvents(int round, const std::string& project) {
    const std::string file = project + "/notes" + std::to_string(round) + ".txt";
    std::vector<DevelopmentEvent> events = {
        DevelopmentEvent(Kind::toolStarted, "Writing notes", "write_file", file),
        DevelopmentEvent(Kind::fileChanged, "Wrote notes", "write_file", file, std::nullopt, "line\n"),
        DevelopmentEvent(Kind::toolFinished, "Wrote notes", "write_file", file),
        DevelopmentEvent(Kind::toolStarted, "Reading notes", "read_file", file),
        DevelopmentEvent(Kind::toolFinished, "Read notes", "read_file", file),
        DevelopmentEvent(Kind::commandStarted, "Running seq", "run_command", std::nullopt, "seq 1 2000"),
    };
    for (int piece = 0; piece < 20; ++piece) {
        std::string output;
        for (int line = piece * 100 + 1; line <= piece * 100 + 100; ++line) output += std::to_string(line) + "\n";
        events.emplace_back(Kind::commandOutput, "", "run_command", std::nullopt, "seq 1 2000", output);
    }
    events.emplace_back(Kind::commandFinished, "Ran seq", "run_command", std::nullopt, "seq 1 2000");
    events.emplace_back(Kind::assistant, "Round " + std::to_string(round) + " wrote, read and counted.");
    return events;
}

// One event's handling on the main thread, in the clock's nanoseconds.
struct Handling {
    qint64 start = 0;
    qint64 end = 0;
    int round = 0;
    Kind kind = Kind::assistant;
};

// One probe's lateness: the interval it covered.
struct Stall {
    qint64 start = 0;
    qint64 end = 0;
    double ms = 0;
};

// Times every event the main thread delivers outside the others (a posted call, a
// timer, a window's update request, which renders a frame under the software
// renderer), keeping the long ones: what the main thread did in a stall.
class TimedApplication : public QGuiApplication {
public:
    struct Delivery {
        qint64 start = 0;
        qint64 end = 0;
        std::string receiver;
        int type = 0;
        double cpuMs = 0;  // the main thread's processor time in it: the rest was waiting
    };

    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!clock || depth_ > 0) return QGuiApplication::notify(receiver, event);
        ++depth_;
        const qint64 start = clock->nsecsElapsed();
        const double cpuStart = threadMs();
        const int type = event->type();
        // Named before: the delivery may delete the receiver (a deferred delete does).
        const char* name = receiver ? receiver->metaObject()->className() : "";
        const bool handled = QGuiApplication::notify(receiver, event);
        const qint64 end = clock->nsecsElapsed();
        --depth_;
        if (recording && end - start > 2'000'000) deliveries.push_back({start, end, name, type, threadMs() - cpuStart});
        return handled;
    }

    const QElapsedTimer* clock = nullptr;
    bool recording = false;
    std::vector<Delivery> deliveries;

private:
    static double threadMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    int depth_ = 0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

}  // namespace

int main(int argc, char* argv[]) {
    // A private home for the application's files.
    QTemporaryDir home;
    ::setenv("HOME", qPrintable(home.path()), 1);
    ::setenv("XDG_DATA_HOME", qPrintable(home.path() + QStringLiteral("/data")), 1);
    ::setenv("XDG_CONFIG_HOME", qPrintable(home.path() + QStringLiteral("/config")), 1);
    ::setenv("XDG_CACHE_HOME", qPrintable(home.path() + QStringLiteral("/cache")), 1);
    // The renderer the application itself chooses on this machine, before and after its
    // application object.
    tessal::TessalRenderingBackend::applyBeforeApplication();
    TimedApplication application(argc, argv);
    tessal::TessalRenderingBackend::applyAtStart();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const auto storage = TessalAppStoragePaths::applicationSupport();
    StoragePaths::createPrivateDirectory(storage.directory);
    StoragePaths::overrideStorageRoot(storage.directory);
    TessalAppDelegate delegate([] {});
    const auto objects = TessalAppObjects::build(storage);
    AppModel& model = *objects->model;
    TessalShell shell(model, *objects->localization, delegate);
    if (!shell.windows().showMainWindow()) {
        std::fprintf(stderr, "no main window: %s\n", qPrintable(shell.windows().loadFailure()));
        return 1;
    }
    QQuickWindow* window = shell.windows().mainWindow();
    window->resize(1280, 860);

    // An open project in Agent mode. The model's start-up loads the project, which stops
    // a reply that runs in the foreground only: the run's reply begins once it is done.
    const std::string project = (home.path() + QStringLiteral("/project")).toStdString();
    std::filesystem::create_directories(project);
    model.workspace()->state()->setWorkspaceURL(std::filesystem::path(project));
    if (!model.composer()->setMode(ComposerMode::agent)) std::fprintf(stderr, "Agent mode is not available\n");
    bool startedUp = false;
    QEventLoop startUp;
    model.start(std::nullopt, {}, [&] {
        startedUp = true;
        startUp.quit();
    });
    if (!startedUp) startUp.exec();
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = "Write, read and count, fifty times.";
    submission.draft.prompt = submission.draft.enteredPrompt;
    const auto started = model.sending()->beginConversationResponse(submission);
    if (!started) {
        std::fprintf(stderr, "the reply did not start\n");
        return 1;
    }
    const Uuid conversationID = started->identity.conversationID;
    const TessalResponseIdentity identity = started->identity;
    qint64 finalAnswerAt = 0;
    double finalAnswerHandled = 0;
    const Uuid messageID = started->identity.messageID;
    model.workspace()->inspector()->beginDevelopmentOutput(conversationID, model.selectedConversationID());

    QElapsedTimer clock;
    clock.start();
    application.clock = &clock;
    // Where the clock starts on the monotonic clock, to find a stall in a profile taken
    // with it (perf record -k CLOCK_MONOTONIC).
    timespec monotonic{};
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    std::printf("clock starts at %lld.%09ld s (monotonic)\n", static_cast<long long>(monotonic.tv_sec),
                monotonic.tv_nsec);
    std::atomic<bool> running{false};
    std::vector<double> stalls;
    std::vector<Stall> stallSpans;
    std::vector<Handling> handlings;
    handlings.reserve(static_cast<std::size_t>(rounds) * 40);
    qint64 lastProbe = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (running && lastProbe > 0) {
            stalls.push_back(std::max(0.0, (now - lastProbe) / 1e6 - 4));
            stallSpans.push_back({lastProbe, now, stalls.back()});
        }
        lastProbe = now;
    });
    probe.start(4);
    std::vector<double> frames;
    std::vector<qint64> frameEnds;
    qint64 lastFrame = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (running && lastFrame > 0) {
            frames.push_back((now - lastFrame) / 1e6);
            frameEnds.push_back(now);
        }
        lastFrame = now;
    });

    int gateChanges = 0;
    QObject::connect(model.conversations(), &TessalConversationsModel::canSendChanged, [&] {
        if (running) ++gateChanges;
    });

    bool liveToTheEnd = false;
    std::thread worker;
    QTimer::singleShot(1000, [&] {
        running = true;
        application.recording = true;
        worker = std::thread([&] {
            for (int round = 0; round < rounds; ++round) {
                for (const DevelopmentEvent& event : roundEvents(round, project))
                    QMetaObject::invokeMethod(
                        &model,
                        [&model, &clock, &handlings, round, event, conversationID, messageID] {
                            const qint64 start = clock.nsecsElapsed();
                            model.workspace()->handleTrackedRunEvents({event}, conversationID, messageID);
                            handlings.push_back({start, clock.nsecsElapsed(), round, event.kind});
                        },
                        Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            // The final answer, which ends the run; then half a second of what follows it.
            QMetaObject::invokeMethod(
                &model,
                [&] {
                    liveToTheEnd = model.isGenerating();
                    finalAnswerAt = clock.nsecsElapsed();
                    model.sending()->updateMessage(conversationID, messageID,
                                                   "Fifty rounds written, read and counted.");
                    model.sending()->finishConversationResponse(identity, ResponseActivity::State::completed,
                                                                std::nullopt);
                    finalAnswerHandled = (clock.nsecsElapsed() - finalAnswerAt) / 1e6;
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            QMetaObject::invokeMethod(
                &application,
                [&] {
                    running = false;
                    application.recording = false;
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        });
    });
    QGuiApplication::exec();
    worker.join();

    std::printf(
        "%d rounds, %zu stall samples: median %.2f ms, p99 %.2f ms, longest %.2f ms; "
        "frames %zu, longest frame interval %.2f ms; %d send gate changes\n",
        rounds, stalls.size(), percentile(stalls, 0.5), percentile(stalls, 0.99), percentile(stalls, 1.0),
        frames.size(), percentile(frames, 1.0), gateChanges);
    // The five longest stalls, each with the handlings inside it and what they took.
    double afterAnswer = 0;
    for (const Stall& stall : stallSpans)
        if (finalAnswerAt > 0 && stall.end > finalAnswerAt) afterAnswer = std::max(afterAnswer, stall.ms);
    double frameAfterAnswer = 0;
    for (std::size_t index = 0; index < frameEnds.size(); ++index)
        if (finalAnswerAt > 0 && frameEnds[index] > finalAnswerAt)
            frameAfterAnswer = std::max(frameAfterAnswer, frames[index]);
    std::printf(
        "the final answer handled in %.2f ms; after it: longest stall %.2f ms, longest frame interval %.2f ms (idle "
        "included)\n",
        finalAnswerHandled, afterAnswer, frameAfterAnswer);
    std::sort(stallSpans.begin(), stallSpans.end(), [](const Stall& a, const Stall& b) { return a.ms > b.ms; });
    for (std::size_t index = 0; index < std::min<std::size_t>(5, stallSpans.size()); ++index) {
        const Stall& stall = stallSpans[index];
        std::string inside;
        double handled = 0;
        for (const Handling& handling : handlings) {
            if (handling.end <= stall.start || handling.start >= stall.end) continue;
            const double ms = (handling.end - handling.start) / 1e6;
            handled += ms;
            if (ms >= 0.5) {
                char piece[96];
                std::snprintf(piece, sizeof piece, " round %d %s %.2f ms;", handling.round,
                              std::string(toRaw(handling.kind)).c_str(), ms);
                inside += piece;
            }
        }
        for (const auto& delivery : application.deliveries) {
            if (delivery.end <= stall.start || delivery.start >= stall.end) continue;
            char piece[160];
            std::snprintf(piece, sizeof piece, " delivery to %s of event %d %.2f ms (%.2f ms on the processor);",
                          delivery.receiver.c_str(), delivery.type, (delivery.end - delivery.start) / 1e6,
                          delivery.cpuMs);
            inside += piece;
        }
        std::printf("stall %.2f ms at %.0f ms: events %.2f ms%s\n", stall.ms, stall.start / 1e6, handled,
                    inside.c_str());
    }
    // The longest deliveries of the run.
    auto deliveries = application.deliveries;
    std::sort(deliveries.begin(), deliveries.end(),
              [](const auto& a, const auto& b) { return a.end - a.start > b.end - b.start; });
    for (std::size_t index = 0; index < std::min<std::size_t>(5, deliveries.size()); ++index)
        std::printf("delivery to %s of event %d: %.2f ms (%.2f ms on the processor) at %.0f ms\n",
                    deliveries[index].receiver.c_str(), deliveries[index].type,
                    (deliveries[index].end - deliveries[index].start) / 1e6, deliveries[index].cpuMs,
                    deliveries[index].start / 1e6);
    // The slowest handling of each kind of event, and the first one's.
    std::map<std::string, std::pair<double, double>> byKind;
    for (const Handling& handling : handlings) {
        const double ms = (handling.end - handling.start) / 1e6;
        auto [entry, added] = byKind.try_emplace(std::string(toRaw(handling.kind)), ms, ms);
        if (!added) entry->second.second = std::max(entry->second.second, ms);
    }
    for (const auto& [kind, times] : byKind)
        std::printf("%s: first %.2f ms, longest %.2f ms\n", kind.c_str(), times.first, times.second);
    // A reply stopped early shows no live digest: the figures would not be the run's.
    if (!liveToTheEnd) {
        std::fprintf(stderr, "the reply was not live to the end of the run\n");
        return 1;
    }
    return 0;
}
