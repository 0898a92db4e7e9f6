// Opens a chat of 1,000 messages (a third of the replies with code blocks, five replies
// of 40 KB) in the transcript and reports the time from the selection to the first frame
// with the bottom in view, then scrolls to the top at 3,000 pixels a second (each frame
// moves by the time since the last one) and reports the 99th percentile and the longest
// frame (budget: none over 16 ms). Frames are requested one after another, so that the
// gap between two is the work of one. Then, back at the bottom, it turns the mouse wheel
// over the transcript for 12 s (3 clicks of 120 every 16 ms, as wheel events to the
// window) and reports, for the frames the view draws itself and for those that moved
// it, the 99th percentile, the longest interval and how many went over 16 ms; the main
// thread's longest stall (a 4 ms timer's lateness); and its processor time a frame and
// for its longest event, which a loaded machine does not inflate (budget: none over
// 16 ms). Drawn by the renderer the application chooses on the machine, with the rows
// beyond the screen built between frames as the application's window has them built.
// Run by hand under a display from a Release build (`wheel`: the wheel's part alone):
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-release/bench/TranscriptOpenBench [wheel]

#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "Support/RowsViewBench.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalViewContext.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

const char* const view = R"qml(
import QtQuick
import Tessal

Window {
    id: benchWindow
    width: 1200
    height: 800
    visible: true
    color: "#181818"
    property bool shown: false
    readonly property var transcript: loader.item
    Loader {
        id: loader
        anchors.fill: parent
        active: benchWindow.shown
        sourceComponent: ConversationView {
            messages: chatRows
            conversationID: "C"
        }
    }
    // Work under way beside the transcript, for the idle part alone.
    ProgressSpinner {
        x: 8
        y: 8
        running: benchWindow.spinning
    }
    property bool spinning: false
}
)qml";

// The median, 99th percentile and longest of `values`, sorted in place.
void printFrames(const char* what, std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
        return values.empty() ? 0.0
                              : values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
    };
    std::printf(
        "scroll to the top at 3,000 px/s, %s: %zu frames, median %.2f ms, 99th percentile %.2f ms, longest "
        "%.2f ms (budget 16 ms)\n",
        what, values.size(), at(0.5), at(0.99), values.empty() ? 0.0 : values.back());
}

// When each phase of a window's frames ended, on `clock`: the update request that begins a
// frame, the polish, the sync and the rendering; the flush ends with frameSwapped.
class FramePhases : public QObject {
public:
    struct Frame {
        qint64 start = -1;
        qint64 polished = -1;
        qint64 synced = -1;
        qint64 rendered = -1;
    };

    FramePhases(QQuickWindow& window, const QElapsedTimer& clock) : clock_(clock) {
        window.installEventFilter(this);
        QObject::connect(&window, &QQuickWindow::afterAnimating, this, [this] { frame_.polished = now(); });
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, this, [this] { frame_.synced = now(); });
        QObject::connect(&window, &QQuickWindow::afterRendering, this, [this] { frame_.rendered = now(); });
    }
    // The frame just flushed, and a fresh one for the next.
    Frame take() { return std::exchange(frame_, Frame{}); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) frame_.start = now();
        return QObject::eventFilter(watched, event);
    }

private:
    qint64 now() const { return clock_.isValid() ? clock_.nsecsElapsed() : -1; }

    const QElapsedTimer& clock_;
    Frame frame_;
};

enum Role { IdRole = Qt::UserRole + 1, RoleRole, ContentRole, LiveRole, TitleRole, FilenameRole, StartRole };

QString longReply() {
    QString text;
    int word = 0;
    while (text.size() < 40'000) {
        text += QStringLiteral("word%1").arg(word);
        text += (word % 12 == 11) ? QStringLiteral("\n") : QStringLiteral(" ");
        ++word;
    }
    return text;
}

void fill(QStandardItemModel& model) {
    model.setItemRoleNames({{IdRole, "messageID"},
                            {RoleRole, "role"},
                            {ContentRole, "content"},
                            {LiveRole, "isResponseActivityLive"},
                            {TitleRole, "latestActivityTitle"},
                            {FilenameRole, "developmentTaskFilename"},
                            {StartRole, "taskStartDate"}});
    const QString big = longReply();
    for (int i = 0; i < 1000; ++i) {
        auto* item = new QStandardItem;
        const bool user = i % 2 == 0;
        const int reply = i / 2;
        QString content;
        if (user)
            content = QStringLiteral("Question %1: how does this part work?").arg(reply);
        else if (reply % 100 == 99)
            content = big;
        else if (reply % 3 == 0)
            content =
                QStringLiteral(
                    "## Answer %1\n\nHere is how:\n\n```cpp\nint main()\n{\n    return %1;\n}\n```\n\n- one\n- two")
                    .arg(reply);
        else
            content = QStringLiteral("A plain answer with **bold**, `code` and a [link](https://example.org) for %1.")
                          .arg(reply);
        item->setData(QStringLiteral("M%1").arg(i), IdRole);
        item->setData(user ? QStringLiteral("user") : QStringLiteral("assistant"), RoleRole);
        item->setData(content, ContentRole);
        item->setData(false, LiveRole);
        item->setData(user ? QString() : QStringLiteral("Response ready"), TitleRole);
        item->setData(QString(), FilenameRole);
        item->setData(QVariant(), StartRole);
        model.appendRow(item);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Frames drawn on the main thread, so that each one is seen and timed where it happens.
    qputenv("QSG_RENDER_LOOP", "basic");
    tessal::bench::TimedApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The renderer the application itself chooses on this machine.
    tessal::TessalRenderingBackend::applyAtStart();
    QStandardItemModel rows;
    fill(rows);
    tessal::bench::RowsViewBench bench;
    QQuickWindow* window = bench.create(rows, view, "qrc:/bench/TranscriptOpen.qml");
    if (!window) return 1;
    // `wheel` as the argument: the wheel's part alone, right after the opening.
    const bool wheelOnly = application.arguments().contains(QStringLiteral("wheel"));
    // `spinner`: the opened window left idle for 10 s with work under way shown beside it.
    const bool spinnerOnly = application.arguments().contains(QStringLiteral("spinner"));
    bool idling = false;
    int idleFrames = 0;
    double idleThread = 0;
    double idleProcess = 0;

    QElapsedTimer clock;
    qint64 opened = -1;
    qint64 lastFrame = -1;
    std::vector<double> scrollFrames;
    std::vector<double> scrollThreadFrames;
    double lastThread = 0;
    bool scrolling = false;
    // The wheel's part: the frames the view asks for itself, and a 4 ms timer's lateness.
    bool wheeling = false;
    std::vector<double> wheelFrames;
    std::vector<double> wheelWork;
    // Each wheel frame's phases, its flush and the one before, for the longest intervals.
    struct WheelFrame {
        qint64 previous;
        FramePhases::Frame phases;
        qint64 swapped;
    };
    std::vector<WheelFrame> wheelPhases;
    FramePhases phases(*window, clock);
    // The frames that moved the view, which is what a user sees of the wheel.
    std::vector<double> movedFrames;
    qint64 lastMovedFrame = -1;
    qreal lastWheelY = 0;
    qint64 lastWheelFrame = -1;
    double lastWheelThread = 0;
    qint64 lastProbe = -1;
    qint64 longestStall = 0;
    double longestEvent = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(4);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastProbe >= 0) longestStall = std::max(longestStall, now - lastProbe - 4);
        lastProbe = now;
    });
    QTimer wheel;
    wheel.setTimerType(Qt::PreciseTimer);
    wheel.setInterval(16);
    QObject::connect(&wheel, &QTimer::timeout, [&] {
        // Over the middle of the transcript, towards its top; three clicks as they come from
        // a fast wheel, one after another in the same millisecond.
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        for (int click = 0; click < 3; ++click) {
            auto* event = new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                          Qt::NoModifier, Qt::NoScrollPhase, false);
            event->setTimestamp(static_cast<quint64>(clock.elapsed() + 1));
            QCoreApplication::postEvent(window, event);
        }
    });
    const auto startWheel = [&] {
        auto* transcript = qvariant_cast<QQuickItem*>(window->property("transcript"));
        QMetaObject::invokeMethod(transcript, "positionViewAtEnd");
        QTimer::singleShot(500, [&] {
            wheeling = true;
            lastWheelFrame = -1;
            lastMovedFrame = -1;
            lastProbe = -1;
            application.takeLongestEvent();
            application.recordDeliveries(clock);
            probe.start();
            wheel.start();
            QTimer::singleShot(12'000, [&] {
                wheeling = false;
                longestEvent = application.takeLongestEvent();
                wheel.stop();
                probe.stop();
                QTimer::singleShot(100, &application, &QCoreApplication::quit);
            });
        });
    };
    const auto startSpinner = [&] {
        QTimer::singleShot(500, [&] {
            idling = true;
            window->setProperty("spinning", true);
            idleThread = tessal::bench::threadMilliseconds();
            idleProcess = tessal::bench::processMilliseconds();
            QTimer::singleShot(10'000, [&] {
                idling = false;
                idleThread = tessal::bench::threadMilliseconds() - idleThread;
                idleProcess = tessal::bench::processMilliseconds() - idleProcess;
                window->setProperty("spinning", false);
                QTimer::singleShot(100, &application, &QCoreApplication::quit);
            });
        });
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (idling) ++idleFrames;
        if (!clock.isValid()) return;
        const qint64 now = clock.nsecsElapsed() / 1'000'000;
        const qint64 nanoseconds = clock.nsecsElapsed();
        const FramePhases::Frame frame = phases.take();
        if (wheeling) {
            const double thread = tessal::bench::threadMilliseconds();
            if (lastWheelFrame >= 0) {
                wheelPhases.push_back({lastWheelFrame, frame, nanoseconds});
                wheelFrames.push_back(static_cast<double>(nanoseconds - lastWheelFrame) / 1e6);
                wheelWork.push_back(thread - lastWheelThread);
            }
            lastWheelFrame = nanoseconds;
            lastWheelThread = thread;
            const qreal y = qvariant_cast<QQuickItem*>(window->property("transcript"))->property("contentY").toReal();
            if (y != lastWheelY) {
                if (lastMovedFrame >= 0) movedFrames.push_back(static_cast<double>(nanoseconds - lastMovedFrame) / 1e6);
                lastMovedFrame = nanoseconds;
                lastWheelY = y;
            }
            return;
        }
        auto* transcript = qvariant_cast<QQuickItem*>(window->property("transcript"));
        if (opened < 0 && transcript && transcript->property("atYEnd").toBool() &&
            transcript->property("count").toInt() >= 1000) {
            opened = now;
            if (spinnerOnly) {
                startSpinner();
                return;
            }
            if (wheelOnly) {
                startWheel();
                return;
            }
            QTimer::singleShot(300, [&, transcript] {
                scrolling = true;
                lastFrame = -1;
                transcript->setProperty("following", false);
                // Nothing else asks for the first frame of the scroll: the view stands still.
                window->update();
            });
        }
        if (scrolling && transcript) {
            const double frame = lastFrame >= 0 ? static_cast<double>(nanoseconds - lastFrame) / 1e6 : 0;
            const double thread = tessal::bench::threadMilliseconds();
            if (lastFrame >= 0) {
                scrollFrames.push_back(frame);
                scrollThreadFrames.push_back(thread - lastThread);
            }
            lastFrame = nanoseconds;
            lastThread = thread;
            const qreal y = transcript->property("contentY").toReal();
            const qreal top = transcript->property("originY").toReal();
            if (y <= top + 1 || scrollFrames.size() > 200'000) {
                scrolling = false;
                startWheel();
                return;
            }
            transcript->setProperty("contentY", std::max(top, y - 3.0 * std::max(frame, 1.0)));
        }
        if (opened < 0 || scrolling) window->update();
    });
    QTimer::singleShot(500, [&] {
        clock.start();
        window->setProperty("shown", true);
    });
    application.exec();
    std::printf("opened with the bottom in view: %lld ms after the selection\n", static_cast<long long>(opened));
    if (spinnerOnly) {
        std::printf(
            "idle for 10 s with a spinner turning: %d frames, main-thread processor time %.0f ms, the process's %.0f "
            "ms\n",
            idleFrames, idleThread, idleProcess);
        return 0;
    }
    printFrames("wall time", scrollFrames);
    printFrames("main-thread time", scrollThreadFrames);
    const auto percentile = [](std::vector<double>& values, std::size_t share) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[std::min(values.size() - 1, values.size() * share / 100)];
    };
    const double wheelMedian = percentile(wheelFrames, 50);
    const double wheelP99 = percentile(wheelFrames, 99);
    const double workP99 = percentile(wheelWork, 99);
    const double movedP99 = percentile(movedFrames, 99);
    // How many went over the budget: a run's longest alone varies from run to run.
    const auto over = [](const std::vector<double>& values) {
        return std::count_if(values.begin(), values.end(), [](double value) { return value > 16.0; });
    };
    std::printf(
        "wheel, 3 clicks every 16 ms for 12 s: %zu frames, median %.2f ms, 99th percentile %.2f ms, longest %.2f ms, "
        "%td over 16 ms; between frames that moved the view: 99th percentile %.2f ms, longest %.2f ms, %td over 16 ms "
        "(%zu); longest main-thread stall %lld ms; main-thread processor time a frame: 99th percentile %.2f ms, "
        "longest %.2f ms, longest event %.2f ms (budget 16 ms each)\n",
        wheelFrames.size(), wheelMedian, wheelP99, wheelFrames.empty() ? 0.0 : wheelFrames.back(), over(wheelFrames),
        movedP99, movedFrames.empty() ? 0.0 : movedFrames.back(), over(movedFrames), movedFrames.size(),
        static_cast<long long>(longestStall), workP99, wheelWork.empty() ? 0.0 : wheelWork.back(), longestEvent);
    // The five longest intervals: the wait before the frame began (with what the main thread
    // handled for 1 ms or more in it), then its polish, sync, rendering and flush.
    std::sort(wheelPhases.begin(), wheelPhases.end(),
              [](const auto& a, const auto& b) { return a.swapped - a.previous > b.swapped - b.previous; });
    const auto ms = [](qint64 from, qint64 to) {
        return from < 0 || to < 0 ? -1.0 : static_cast<double>(to - from) / 1e6;
    };
    for (std::size_t i = 0; i < std::min<std::size_t>(5, wheelPhases.size()); ++i) {
        const auto& frame = wheelPhases[i];
        const auto& p = frame.phases;
        std::printf(
            "  interval %.2f ms at %.0f ms: before the frame %.2f, polish %.2f, sync %.2f, render %.2f, flush %.2f\n",
            ms(frame.previous, frame.swapped), static_cast<double>(frame.swapped) / 1e6, ms(frame.previous, p.start),
            ms(p.start, p.polished), ms(p.polished, p.synced), ms(p.synced, p.rendered), ms(p.rendered, frame.swapped));
        for (const auto& delivery : application.deliveries())
            if (delivery.start >= frame.previous && delivery.start < frame.swapped)
                std::printf("    at +%.2f: %s event %d, %.2f ms (processor %.2f)\n", ms(frame.previous, delivery.start),
                            delivery.receiver.constData(), static_cast<int>(delivery.type), delivery.wall,
                            delivery.processor);
    }
    return 0;
}
