// How a model pull that reports 1,000 progress lines a second for three seconds reaches the
// open model manager: the progress posts that reach the main thread each second (budget:
// at most 10), the main-thread work of each progress event with the bindings it sets off
// (budget: 1 ms each), and whether the last line is stored and shown on the card when the
// pull ends. The transfer runs through the application's own downloads model and shows on
// a catalogue card of the application's own view, with the software renderer. Run by hand:
// build-release/bench/ModelPullProgressBench [seconds] (QT_QPA_PLATFORM=offscreen will do).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Support/AppViewBench.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelManagerModel.h"

namespace {

using namespace tessal;
using namespace tessal::bench;
using SteadyClock = std::chrono::steady_clock;

// Set on the pull's worker while it reports progress: a post made there is a progress post.
thread_local bool reportingProgress = false;

// The application's executor, marking the progress posts so that the main thread can
// count them and time what they do.
class MarkingExecutor : public MainExecutor {
public:
    explicit MarkingExecutor(QObject* context) : inner_(context) {}
    void post(std::function<void()> work) override {
        if (!reportingProgress) return inner_.post(std::move(work));
        inner_.post([this, work = std::move(work)] {
            arrivals.push_back(SteadyClock::now());
            inProgressPost = true;
            work();
        });
    }
    bool isCurrentThread() const override { return inner_.isCurrentThread(); }

    std::vector<SteadyClock::time_point> arrivals;  // main thread only
    bool inProgressPost = false;

private:
    QtMainExecutor inner_;
};

// Times every event the main thread handles; those in which progress arrived or was
// applied are kept.
class TimingApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0 || !recording) {
            ++depth_;
            const bool handled = QGuiApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        ++depth_;
        applied = false;
        if (executor) executor->inProgressPost = false;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QGuiApplication::notify(receiver, event);
        const double milliseconds = clock.nsecsElapsed() / 1e6;
        --depth_;
        if (applied || (executor && executor->inProgressPost)) progressEvents.push_back(milliseconds);
        if (applied) appliedEvents.push_back(milliseconds);
        return handled;
    }

    bool recording = false;
    bool applied = false;  // set by the downloads' change signal
    MarkingExecutor* executor = nullptr;
    std::vector<double> progressEvents;
    std::vector<double> appliedEvents;

private:
    int depth_ = 0;
};

// The most of `times` that fall within any one second.
std::size_t busiestSecond(const std::vector<SteadyClock::time_point>& times) {
    std::size_t most = 0;
    for (std::size_t first = 0, last = 0; last < times.size(); ++last) {
        while (times[last] - times[first] >= std::chrono::seconds(1)) ++first;
        most = std::max(most, last - first + 1);
    }
    return most;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int lines = seconds * 1000;
    constexpr std::int64_t totalBytes = 4'683'087'519;
    TimingApplication application(argc, argv);

    QObject executorContext;
    auto executor = std::make_shared<MarkingExecutor>(&executorContext);
    application.executor = executor.get();
    BenchAppModel app(executor);
    AppModel& model = app.model;
    const std::vector<LocalModel> installed = generatedModels(300, 4'000'000'000, 1);
    app.listFromEngine(installed);
    TessalModelDownloads* downloads = model.models()->downloads();
    QObject::connect(downloads, &TessalModelDownloads::changed, &application, [&] { application.applied = true; });

    BenchView view(model, 660, 690);
    QQuickWindow& window = view.window;
    auto* page = view.load("ModelManagerPage { width: 660; height: 690 }\n", "ModelPullProgress");
    if (!page) {
        std::fprintf(stderr, "no page: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    window.show();

    const QVariantList cards = model.models()->manager()->catalogueCards();
    if (cards.isEmpty()) {
        std::fprintf(stderr, "no catalogue card\n");
        return 1;
    }
    const QString tag = cards.front().toMap().value("tag").toString();

    // The worker's side: its reports, paced at one a millisecond from a start a little
    // after the transfer's, so that the card is in view when they come.
    std::mutex reportsMutex;
    SteadyClock::time_point firstReport, lastReport;
    bool lastLineShown = false;
    QString shownBytes, shownPercent;
    std::int64_t storedCompleted = -1, storedTotal = -1;
    TessalModelTransferOperation operation;
    operation.execute = [&, tag](const TessalModelTransferOperation::Progress& progress) {
        reportingProgress = true;
        const auto begin = SteadyClock::now() + std::chrono::milliseconds(500);
        for (int line = 1; line <= lines; ++line) {
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(line - 1));
            const std::int64_t completed = totalBytes * line / lines;
            progress(ModelPullProgress{"pulling", completed, totalBytes, TessalModelPullPhase::downloadingModelFiles});
            if (line == 1 || line == lines) {
                std::lock_guard lock(reportsMutex);
                (line == 1 ? firstReport : lastReport) = SteadyClock::now();
            }
        }
        reportingProgress = false;
        return tag.toStdString();
    };
    // After the last line was applied and before the transfer ends: the card as drawn.
    operation.refreshModels = [&](std::function<void()> done) {
        application.recording = false;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &application, [&, connection, done] {
            QObject::disconnect(*connection);
            const auto found = downloads->progressByTag().find(tag.toStdString());
            if (found != downloads->progressByTag().end()) {
                storedCompleted = found->second.completed.value_or(-1);
                storedTotal = found->second.total.value_or(-1);
            }
            const QVariantMap expected = model.models()->downloads()->downloadProgressOf(tag);
            QObject* card = findNamed(window.contentItem(), QStringLiteral("catalogueCard_") + tag);
            auto* row = qobject_cast<QQuickItem*>(card ? findNamed(card, QStringLiteral("downloadProgress")) : nullptr);
            auto* bar = row ? findNamed(row, QStringLiteral("downloadBar")) : nullptr;
            if (row && bar) {
                const QVariantMap shown = row->property("progress").toMap();
                shownBytes = shown.value("bytesText").toString();
                shownPercent = shown.value("percentText").toString();
                lastLineShown = row->isVisible() && bar->property("value").toDouble() == 1.0 &&
                                shownBytes == expected.value("bytesText").toString() &&
                                shownPercent == expected.value("percentText").toString();
            }
            QMetaObject::invokeMethod(&application, done, Qt::QueuedConnection);
        });
        window.update();
    };
    operation.complete = [&](const TessalModelTransferOperation::Outcome&) {
        QTimer::singleShot(200, &application, &QGuiApplication::quit);
    };

    QTimer::singleShot(1000, &application, [&] {
        downloads->start(TessalModelTransfer{Uuid::random(), tag.toStdString(), TessalModelTransferKind::pull},
                         operation);
        // From the next event on: the start itself is no progress.
        application.recording = true;
        // The card shows its progress row once the page has read the transfer's start.
        QTimer::singleShot(250, &application, [&] {
            auto* card = qobject_cast<QQuickItem*>(findNamed(window.contentItem(), "catalogueCard_" + tag));
            auto* scroll = findNamed(window.contentItem(), QStringLiteral("modelManagerScroll"));
            auto* content = scroll ? scroll->property("contentItem").value<QQuickItem*>() : nullptr;
            if (card && content) scroll->setProperty("contentY", card->mapToItem(content, QPointF(0, 0)).y() - 20);
        });
    });
    QTimer::singleShot((seconds + 20) * 1000, &application, [&] {
        std::fprintf(stderr, "the pull did not end\n");
        application.exit(1);
    });
    const int status = application.exec();
    if (status != 0) return status;

    const auto& arrivals = executor->arrivals;
    const double span = std::chrono::duration<double>(lastReport - firstReport).count();
    std::printf("%d progress lines over %.2f s (%.0f a second) with the model manager open\n", lines, span,
                span > 0 ? (lines - 1) / span : 0.0);
    std::printf("progress posts reaching the main thread: %zu, %.1f a second, busiest second %zu (budget 10)\n",
                arrivals.size(), span > 0 ? arrivals.size() / span : 0.0, busiestSecond(arrivals));
    std::printf("progress applied to the view: %zu times, %.1f a second\n", application.appliedEvents.size(),
                span > 0 ? application.appliedEvents.size() / span : 0.0);
    const auto& events = application.progressEvents;
    // A post that finds the interval not yet over leaves the line to a timer: a second
    // main-thread event for the same line.
    std::printf(
        "main-thread work per progress event (%zu posts, %zu interval timers or the pull's end), with the bindings "
        "it sets off: median %.3f ms, max %.3f ms (budget 1 ms)\n",
        arrivals.size(), events.size() - arrivals.size(), median(events),
        events.empty() ? 0.0 : *std::max_element(events.begin(), events.end()));
    const auto& appliedEvents = application.appliedEvents;
    std::printf("  the %zu that applied a line: median %.3f ms, max %.3f ms\n", appliedEvents.size(),
                median(appliedEvents),
                appliedEvents.empty() ? 0.0 : *std::max_element(appliedEvents.begin(), appliedEvents.end()));
    const bool shown = lastLineShown && storedCompleted == totalBytes && storedTotal == totalBytes;
    std::printf("last line: stored %lld of %lld (sent %lld of %lld); the card shows \"%s\", \"%s\": %s\n",
                static_cast<long long>(storedCompleted), static_cast<long long>(storedTotal),
                static_cast<long long>(totalBytes), static_cast<long long>(totalBytes), qPrintable(shownPercent),
                qPrintable(shownBytes), shown ? "yes" : "NO");
    return shown ? 0 : 1;
}
