// A chat of 300 settled agent replies (120 activity entries each) and one live reply
// that streams 200 tokens per second while its run records an event every 100 ms, drawn
// by the transcript, which follows the live reply, with the renderer the application
// chooses on this machine. Reports over 10 s the frames: the time between one frame and
// the next and what drawing each took (from the scene's synchronisation to the frame on
// screen), and, beside them, the longest main-thread stall (a 4 ms timer's lateness); what
// one event and one token cost the main thread (the model update with the views'
// synchronous work); and,
// while the live reply's summary is still on screen (its text soon pushes it off the
// top), how often its digest was rebuilt against the events and the tokens, how many
// replies listen to the 1 Hz tick, and whether every running shimmer belongs to the live
// reply. Budgets: no frame over 16 ms, one rebuild per event and none per token, one
// listener, and no animation outside the live reply. A loaded machine shows its own
// stalls: compare with TranscriptStreamBench run beside it. Run by hand under a display
// (or with QT_QPA_PLATFORM=offscreen) from a Release build:
//   build-release/bench/ActivityTranscriptBench

#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Support/RowsViewBench.h"
#include "Support/SessionBus.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "TessalApp/Activity/TessalResponseActivityState.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

using tessal::ResponseActivity;
using Kind = tessal::ResponseActivityEntryKind;
using Category = tessal::TessalActivityCategory;

const char* const view = R"qml(
import QtQuick
import QtQuick.Controls.Basic
import Tessal

Window {
    width: 760
    height: 900
    visible: true
    color: "#181818"
    ConversationView {
        anchors.fill: parent
        messages: chatRows
        conversationID: "C"
        latestResponseLive: true
    }
}
)qml";

constexpr int settledReplies = 300;
constexpr int tokensPerSecond = 200;
constexpr int eventMilliseconds = 100;
constexpr int streamMilliseconds = 10'000;
// When the live reply's summary is sampled, before its text has pushed it out of view.
constexpr int sampleMilliseconds = 2'000;
const QString liveID = QStringLiteral("live");

tessal::TessalActivityContent content(std::size_t index) {
    const Category categories[] = {Category::read, Category::search, Category::command, Category::edit};
    const std::string number = std::to_string(index);
    if (index % 6 == 5)
        return {Kind::explanation, "Looking at step " + number, "Step " + number + " shows what changed.",
                std::nullopt};
    return {Kind::tool, "Read src/file" + number + ".cpp", "src/file" + number + ".cpp", categories[index % 4]};
}

ResponseActivity settledLog(tessal::Date start) {
    std::vector<ResponseActivity::Entry> entries;
    for (std::size_t index = 0; index < ResponseActivity::maximumEntries; ++index)
        entries.emplace_back(tessal::Uuid::random(), start.addingSeconds(static_cast<double>(index)), content(index));
    return ResponseActivity::stored(start, start.addingSeconds(130), ResponseActivity::State::completed,
                                    std::move(entries), std::nullopt);
}

enum Role { IdRole = Qt::UserRole + 1, RoleRole, ContentRole, LiveRole, TitleRole, FilenameRole, ActivityRole };

QStandardItem* message(const QString& id, bool user, const QString& text, bool live, const QVariant& activity) {
    auto* item = new QStandardItem;
    item->setData(id, IdRole);
    item->setData(user ? QStringLiteral("user") : QStringLiteral("assistant"), RoleRole);
    item->setData(text, ContentRole);
    item->setData(live, LiveRole);
    item->setData(user ? QString() : QStringLiteral("Read src/file.cpp"), TitleRole);
    item->setData(QString(), FilenameRole);
    item->setData(activity, ActivityRole);
    return item;
}

// Every item drawn under `item` and the plain objects they hold, in tree order.
void collect(QQuickItem* item, std::vector<QObject*>& found) {
    found.push_back(item);
    for (QObject* child : item->children())
        if (!qobject_cast<QQuickItem*>(child)) found.push_back(child);
    for (QQuickItem* child : item->childItems()) collect(child, found);
}

// The reply view (ResponseActivityView) that draws `item`, or null.
QQuickItem* replyViewOf(QQuickItem* item) {
    for (QQuickItem* each = item; each; each = each->parentItem())
        if (each->metaObject()->indexOfProperty("activityState") >= 0) return each;
    return nullptr;
}

// The median, 99th percentile and worst of `values`, in milliseconds.
QString spread(std::vector<double> values) {
    if (values.empty()) return QStringLiteral("none");
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1 ms, p99 %2 ms, max %3 ms over %4")
        .arg(values[values.size() / 2], 0, 'f', 2)
        .arg(values[std::min(values.size() - 1, values.size() * 99 / 100)], 0, 'f', 2)
        .arg(values.back(), 0, 'f', 2)
        .arg(values.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::runUnderSessionBus(argc, argv);
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    tessal::TessalRenderingBackend::applyAtStart();
    QStandardItemModel rows;
    rows.setItemRoleNames({{IdRole, "messageID"},
                           {RoleRole, "role"},
                           {ContentRole, "content"},
                           {LiveRole, "isResponseActivityLive"},
                           {TitleRole, "latestActivityTitle"},
                           {FilenameRole, "developmentTaskFilename"},
                           {ActivityRole, "activity"}});
    const auto start = tessal::Date::now().addingSeconds(-100'000);
    for (int reply = 0; reply < settledReplies; ++reply) {
        const auto begun = start.addingSeconds(reply * 300.0);
        rows.appendRow(
            message(QStringLiteral("U%1").arg(reply), true, QStringLiteral("Task %1").arg(reply), false, {}));
        rows.appendRow(message(QStringLiteral("A%1").arg(reply), false,
                               QStringLiteral("Step 119 shows what changed. Done with task %1.").arg(reply), false,
                               QVariant::fromValue(settledLog(begun))));
    }
    ResponseActivity liveLog(tessal::Date::now());
    std::size_t nextEntry = 0;
    for (; nextEntry < 20; ++nextEntry) liveLog.record(content(nextEntry), tessal::Date::now());
    rows.appendRow(message(QStringLiteral("U-live"), true, QStringLiteral("One more task"), false, {}));
    QStandardItem* live = message(liveID, false, QString(), true, QVariant::fromValue(liveLog));
    rows.appendRow(live);

    tessal::bench::RowsViewBench bench;
    QQuickWindow* quickWindow = bench.create(rows, view, "qrc:/bench/ActivityTranscript.qml");
    if (!quickWindow) return 1;

    QElapsedTimer clock;
    clock.start();
    bool streaming = false;
    qint64 lastProbe = 0;
    qint64 longestStall = 0;
    qint64 streamStart = 0;
    qint64 longestStallAt = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastProbe > 0 && streaming && now - lastProbe - 4 > longestStall) {
            longestStall = now - lastProbe - 4;
            longestStallAt = now - streamStart;
        }
        lastProbe = now;
    });
    probe.start(4);
    // Each frame while streaming: the time since the one before, and its drawing.
    std::vector<double> frameIntervals;
    std::vector<double> frameDrawing;
    qint64 lastFrame = 0;
    qint64 synchronizing = -1;
    QElapsedTimer frameClock;
    frameClock.start();
    QObject::connect(
        quickWindow, &QQuickWindow::beforeSynchronizing, quickWindow,
        [&] { synchronizing = frameClock.nsecsElapsed(); }, Qt::DirectConnection);
    QObject::connect(
        quickWindow, &QQuickWindow::frameSwapped, quickWindow,
        [&] {
            const qint64 now = frameClock.nsecsElapsed();
            if (streaming && lastFrame > 0) frameIntervals.push_back(static_cast<double>(now - lastFrame) / 1e6);
            if (streaming && synchronizing >= 0) frameDrawing.push_back(static_cast<double>(now - synchronizing) / 1e6);
            lastFrame = now;
            synchronizing = -1;
        },
        Qt::DirectConnection);
    // The live reply's summary state, found once the window has drawn it.
    QPointer<tessal::TessalResponseActivityState> liveState;
    int rebuildsAtStart = 0;
    int rebuilds = -1;
    int sampledTokens = 0;
    int sampledEvents = 0;
    int tokens = 0;
    int events = 0;
    QString text;
    QTimer tokenTimer;
    tokenTimer.setTimerType(Qt::PreciseTimer);
    std::vector<double> tokenCosts;
    std::vector<double> eventCosts;
    QObject::connect(&tokenTimer, &QTimer::timeout, [&] {
        // Words, a line break every twelfth, as the transcript's stream benchmark writes.
        text += QStringLiteral("word%1").arg(tokens);
        text += tokens % 12 == 11 ? QStringLiteral("\n") : QStringLiteral(" ");
        ++tokens;
        QElapsedTimer cost;
        cost.start();
        live->setData(text, ContentRole);
        tokenCosts.push_back(static_cast<double>(cost.nsecsElapsed()) / 1e6);
    });
    QTimer eventTimer;
    eventTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&eventTimer, &QTimer::timeout, [&] {
        liveLog.record(content(nextEntry++), tessal::Date::now());
        QElapsedTimer cost;
        cost.start();
        live->setData(QVariant::fromValue(liveLog), ActivityRole);
        eventCosts.push_back(static_cast<double>(cost.nsecsElapsed()) / 1e6);
        ++events;
    });

    int bandsRunning = 0;
    int bandsOutsideLive = 0;
    int listeners = 0;
    bool tickRunning = false;
    QTimer::singleShot(800, [&] {
        std::vector<QObject*> drawn;
        collect(quickWindow->contentItem(), drawn);
        for (QObject* object : drawn)
            if (auto* state = qobject_cast<tessal::TessalResponseActivityState*>(object);
                state && state->messageID() == liveID)
                liveState = state;
        if (!liveState) {
            std::fprintf(stderr, "the live reply's activity is not on screen\n");
            application.exit(1);
            return;
        }
        rebuildsAtStart = liveState->rebuildCount();
        streaming = true;
        streamStart = clock.elapsed();
        tokenTimer.start(1000 / tokensPerSecond);
        eventTimer.start(eventMilliseconds);
    });
    QTimer::singleShot(800 + sampleMilliseconds, [&] {
        // What runs while the reply is live: its rebuilds, the shimmers on screen and the
        // tick's listeners.
        if (liveState) rebuilds = liveState->rebuildCount() - rebuildsAtStart;
        sampledTokens = tokens;
        sampledEvents = events;
        std::vector<QObject*> drawn;
        collect(quickWindow->contentItem(), drawn);
        for (QObject* object : drawn) {
            auto* band = qobject_cast<QQuickItem*>(object);
            if (!band || !band->property("active").toBool() ||
                (band->objectName() != QLatin1String("shimmerBand") &&
                 band->objectName() != QLatin1String("shimmerPlainBand")))
                continue;
            ++bandsRunning;
            QQuickItem* reply = replyViewOf(band);
            if (!reply || reply->property("messageID").toString() != liveID) ++bandsOutsideLive;
        }
        listeners = tessal::TessalActivityClock::shared().listeners();
        tickRunning = tessal::TessalActivityClock::shared().isRunning();
    });
    QTimer::singleShot(800 + streamMilliseconds, [&] {
        streaming = false;
        tokenTimer.stop();
        eventTimer.stop();
        QTimer::singleShot(100, &application, &QCoreApplication::quit);
    });
    const int status = application.exec();
    if (status != 0) return status;

    std::printf("chat: %d settled replies of %zu entries, one live reply\n", settledReplies,
                ResponseActivity::maximumEntries);
    const auto describe = [](std::vector<double> costs) {
        std::sort(costs.begin(), costs.end());
        double total = 0;
        for (double cost : costs) total += cost;
        return costs.empty() ? QStringLiteral("none")
                             : QStringLiteral("mean %1 ms, median %2 ms, max %3 ms")
                                   .arg(total / static_cast<double>(costs.size()), 0, 'f', 3)
                                   .arg(costs[costs.size() / 2], 0, 'f', 3)
                                   .arg(costs.back(), 0, 'f', 3);
    };
    std::printf("streamed %d tokens and %d events in %d ms\n", tokens, events, streamMilliseconds);
    std::printf("renderer: %s\n", quickWindow->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                      ? "software"
                                      : "OpenGL");
    std::printf("time between frames: %s\n", qPrintable(spread(frameIntervals)));
    std::printf("drawing a frame (synchronisation to frame on screen): %s\n", qPrintable(spread(frameDrawing)));
    std::printf("longest main-thread stall: %lld ms (at %lld ms)\n", static_cast<long long>(longestStall),
                static_cast<long long>(longestStallAt));
    std::printf("one event: %s\n", qPrintable(describe(eventCosts)));
    std::printf("one token: %s\n", qPrintable(describe(tokenCosts)));
    std::printf("after %d ms, live digest rebuilds: %d (events %d, tokens %d)\n", sampleMilliseconds, rebuilds,
                sampledEvents, sampledTokens);
    std::printf("1 Hz tick: %d listener(s), timer %s\n", listeners, tickRunning ? "running" : "stopped");
    std::printf("running shimmers: %d, outside the live reply: %d\n", bandsRunning, bandsOutsideLive);
    return 0;
}
