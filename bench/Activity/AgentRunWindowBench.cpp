// A 50-round agent run pushed into the real main window: each round writes a file, reads
// it, runs `seq 1 2000` (its output in 20 pieces) and explains itself, 100 ms apart,
// posted from a worker as the run's events reach the application model. The window
// shows the chat in Agent mode over an open project, so the composer's project menu,
// the reply's digest, the status line and the inspector all follow the run. Reports the
// main thread's stalls (a 4 ms timer's lateness, frames included): median, p99 and
// longest, and the longest frame interval; and how often the application model's coarse
// revision changed, which re-runs every binding behind it (a round's events should not
// change it). Budgets: longest stall 16 ms, p99 8 ms. A
// loaded machine shows its own stalls: report the load beside the figures. Run by hand
// under a display (Xvfb will do) from a Release build:
//   build-release/bench/AgentRunWindowBench

#include <QtQml/qqmlextensionplugin.h>
#include <stdlib.h>

#include <QElapsedTimer>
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
    QGuiApplication application(argc, argv);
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
    model.workspaceState()->setWorkspaceURL(std::filesystem::path(project));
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
    const Uuid messageID = started->identity.messageID;
    model.inspector()->beginDevelopmentOutput(conversationID, model.selectedConversationID());

    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> running{false};
    std::vector<double> stalls;
    qint64 lastProbe = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (running && lastProbe > 0) stalls.push_back(std::max(0.0, (now - lastProbe) / 1e6 - 4));
        lastProbe = now;
    });
    probe.start(4);
    std::vector<double> frames;
    qint64 lastFrame = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (running && lastFrame > 0) frames.push_back((now - lastFrame) / 1e6);
        lastFrame = now;
    });

    int revisions = 0;
    QObject::connect(&model, &AppModel::revisionChanged, [&] {
        if (running) ++revisions;
    });

    bool liveToTheEnd = false;
    std::thread worker;
    QTimer::singleShot(1000, [&] {
        running = true;
        worker = std::thread([&] {
            for (int round = 0; round < rounds; ++round) {
                for (const DevelopmentEvent& event : roundEvents(round, project))
                    QMetaObject::invokeMethod(
                        &model,
                        [&model, event, conversationID, messageID] {
                            model.workspace()->handleTrackedRunEvents({event}, conversationID, messageID);
                        },
                        Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            QMetaObject::invokeMethod(
                &application,
                [&] {
                    running = false;
                    liveToTheEnd = model.isGenerating();
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        });
    });
    QGuiApplication::exec();
    worker.join();

    std::printf(
        "%d rounds, %zu stall samples: median %.2f ms, p99 %.2f ms, longest %.2f ms; "
        "frames %zu, longest frame interval %.2f ms; %d revision changes\n",
        rounds, stalls.size(), percentile(stalls, 0.5), percentile(stalls, 0.99), percentile(stalls, 1.0),
        frames.size(), percentile(frames, 1.0), revisions);
    // A reply stopped early shows no live digest: the figures would not be the run's.
    if (!liveToTheEnd) {
        std::fprintf(stderr, "the reply was not live to the end of the run\n");
        return 1;
    }
    return 0;
}
