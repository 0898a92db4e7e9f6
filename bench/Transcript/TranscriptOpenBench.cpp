// Opens a chat of 1,000 messages (a third of the replies with code blocks, five replies
// of 40 KB) in the transcript and reports the time from the selection to the first frame
// with the bottom in view, then scrolls to the top at 3,000 pixels a second (each frame
// moves by the time since the last one) and reports the 99th percentile and the longest
// frame (budget: none over 16 ms). Frames are requested one after another, so that the
// gap between two is the work of one; drawn by the renderer the application chooses
// on the machine. Run by hand under a display from a Release build:
//   build-release/bench/TranscriptOpenBench

#include <QtQml/qqmlextensionplugin.h>
#include <time.h>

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
#include <algorithm>
#include <cstdio>
#include <memory>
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
}
)qml";

// The main thread's processor time, which a busy machine does not inflate.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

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
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The renderer the application itself chooses on this machine.
    tessal::TessalRenderingBackend::applyAtStart();
    QStandardItemModel rows;
    fill(rows);
    tessal::bench::RowsViewBench bench;
    QQuickWindow* window = bench.create(rows, view, "qrc:/bench/TranscriptOpen.qml");
    if (!window) return 1;

    QElapsedTimer clock;
    qint64 opened = -1;
    qint64 lastFrame = -1;
    std::vector<double> scrollFrames;
    std::vector<double> scrollThreadFrames;
    double lastThread = 0;
    bool scrolling = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        if (!clock.isValid()) return;
        const qint64 now = clock.nsecsElapsed() / 1'000'000;
        const qint64 nanoseconds = clock.nsecsElapsed();
        auto* transcript = qvariant_cast<QQuickItem*>(window->property("transcript"));
        if (opened < 0 && transcript && transcript->property("atYEnd").toBool() &&
            transcript->property("count").toInt() >= 1000) {
            opened = now;
            QTimer::singleShot(300, [&, transcript] {
                scrolling = true;
                lastFrame = -1;
                transcript->setProperty("following", false);
            });
        }
        if (scrolling && transcript) {
            const double frame = lastFrame >= 0 ? static_cast<double>(nanoseconds - lastFrame) / 1e6 : 0;
            const double thread = threadMilliseconds();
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
                QTimer::singleShot(100, &application, &QCoreApplication::quit);
                return;
            }
            transcript->setProperty("contentY", std::max(top, y - 3.0 * std::max(frame, 1.0)));
        }
        window->update();
    });
    QTimer::singleShot(500, [&] {
        clock.start();
        window->setProperty("shown", true);
    });
    application.exec();
    std::printf("opened with the bottom in view: %lld ms after the selection\n", static_cast<long long>(opened));
    printFrames("wall time", scrollFrames);
    printFrames("main-thread time", scrollThreadFrames);
    return 0;
}
