// Replies of one hostile line arriving in the transcript: 50,000 emphasis pairs (100 KB),
// 37,500 (75 KB), 75,000 "[", 1,000 pairs in 2,000 characters (too many spans for rich text), and the richest line
// still drawn as rich text (2,000 characters, 250 spans: the most marks a rich line has). Reports, per line, the main
// thread's time from the message row's change to the frame that shows it (model update, delegates, layout and drawing),
// then at the reply's end (its live flag alone changing) and at a later send into the chat (a user's message and a
// live reply added below), then while the view scrolls over the line, and the main thread's longest stall on each (a
// 4 ms timer's lateness, and the processor time of the longest event it handled, which a loaded machine does not
// inflate; budget 16 ms). Run by hand under a display (or with QT_QPA_PLATFORM=offscreen) from a Release build:
//   build-release/bench/HostileLineBench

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
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "Support/RowsViewBench.h"
#include "Support/StallProbe.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalViewContext.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

const char* const view = R"qml(
import QtQuick
import QtQuick.Controls.Basic
import Tessal

Window {
    width: 760
    height: 800
    visible: true
    color: "#181818"
    property alias transcript: transcript
    ConversationView {
        id: transcript
        anchors.fill: parent
        messages: chatRows
        conversationID: "C"
    }
}
)qml";

// The time from `change` to the next frame drawn, in milliseconds.
double untilNextFrame(QQuickWindow& window, const std::function<void()>& change) {
    bool drawn = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    QElapsedTimer clock;
    clock.start();
    change();
    window.update();
    while (!drawn) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// 0 for none: a line that fits on one screen gives no scrolling frames.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::TimedApplication application(argc, argv);
    // The renderer the application itself chooses on this machine.
    tessal::TessalRenderingBackend::applyAtStart();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    enum Role { IdRole = Qt::UserRole + 1, RoleRole, ContentRole, LiveRole, TitleRole, FilenameRole };
    QStandardItemModel rows;
    rows.setItemRoleNames({{IdRole, "messageID"},
                           {RoleRole, "role"},
                           {ContentRole, "content"},
                           {LiveRole, "isResponseActivityLive"},
                           {TitleRole, "latestActivityTitle"},
                           {FilenameRole, "developmentTaskFilename"}});
    for (const bool user : {true, false}) {
        auto* item = new QStandardItem;
        item->setData(user ? QStringLiteral("U") : QStringLiteral("A"), IdRole);
        item->setData(user ? QStringLiteral("user") : QStringLiteral("assistant"), RoleRole);
        item->setData(user ? QStringLiteral("Answer in one line.") : QStringLiteral("Sure."), ContentRole);
        item->setData(false, LiveRole);
        item->setData(QString(), TitleRole);
        item->setData(QString(), FilenameRole);
        rows.appendRow(item);
    }
    QStandardItem* reply = rows.item(1);
    tessal::bench::RowsViewBench bench;
    QQuickWindow* window = bench.create(rows, view, "qrc:/bench/HostileLine.qml");
    if (!window) return 1;
    auto* transcript = window->property("transcript").value<QQuickItem*>();
    untilNextFrame(*window, [] {});

    const struct {
        const char* name;
        QString line;
    } lines[] = {{"100 KB of *a", QStringLiteral("*a").repeated(50'000)},
                 {"75 KB of *a", QStringLiteral("*a").repeated(37'500)},
                 {"75,000 [", QStringLiteral("[").repeated(75'000)},
                 {"2,000 of *a", QStringLiteral("*a").repeated(1'000)},
                 // The richest line still shown as rich text: as long as one may be, with as many
                 // spans as its marks allow.
                 {"250 spans", QStringLiteral("*a*b").repeated(250) + QStringLiteral("c").repeated(1'000)}};
    constexpr int rounds = 5;
    tessal::bench::StallProbe probe;
    for (const auto& entry : lines) {
        const QString& line = entry.line;
        std::vector<double> arrivals;
        std::vector<double> scrolls;
        qint64 arrivalStall = 0;
        qint64 scrollStall = 0;
        double arrivalWork = 0;
        double scrollWork = 0;
        std::vector<double> ends;
        std::vector<double> sends;
        qint64 endStall = 0;
        qint64 sendStall = 0;
        double endWork = 0;
        double sendWork = 0;
        // A change, its frame and the frames after it until the rows beyond the screen are
        // built too: the time to its frame, and the longest stall and event over them all.
        auto measure = [&](const std::function<void()>& change, std::vector<double>& times, qint64& stall,
                           double& work) {
            probe.take();
            application.takeLongestEvent();
            double changeWork = 0;
            times.push_back(untilNextFrame(*window, [&] {
                const double start = tessal::bench::threadMilliseconds();
                change();
                changeWork = tessal::bench::threadMilliseconds() - start;
            }));
            for (int frame = 0; frame < 3; ++frame) untilNextFrame(*window, [] {});
            stall = std::max(stall, probe.take());
            work = std::max({work, changeWork, application.takeLongestEvent()});
        };
        for (int round = 0; round < rounds; ++round) {
            // The line arrives in a live reply, as its last piece does.
            untilNextFrame(*window, [&] {
                reply->setData(QStringLiteral("Sure."), ContentRole);
                reply->setData(true, LiveRole);
            });
            measure([&] { reply->setData(line, ContentRole); }, arrivals, arrivalStall, arrivalWork);
            // The reply ends: its live flag alone changes.
            measure([&] { reply->setData(false, LiveRole); }, ends, endStall, endWork);
            // A later send into the chat: the user's message and a live reply below the line.
            measure(
                [&] {
                    QList<QStandardItem*> added;
                    for (const bool user : {true, false}) {
                        auto* item = new QStandardItem;
                        item->setData(user ? QStringLiteral("U2") : QStringLiteral("A2"), IdRole);
                        item->setData(user ? QStringLiteral("user") : QStringLiteral("assistant"), RoleRole);
                        item->setData(user ? QStringLiteral("And now?") : QString(), ContentRole);
                        item->setData(!user, LiveRole);
                        item->setData(QString(), TitleRole);
                        item->setData(QString(), FilenameRole);
                        added.append(item);
                    }
                    rows.appendRow(added.front());
                    rows.appendRow(added.back());
                },
                sends, sendStall, sendWork);
            untilNextFrame(*window, [&] { rows.removeRows(2, 2); });
            // From the end of the line to its top, 200 pixels a frame. A user's scroll ends the
            // view's following of the end; setting the position does not, so the walk ends it too
            // (else the rows' layout below would keep pulling the view back to the end).
            QMetaObject::invokeMethod(transcript, "positionViewAtEnd");
            untilNextFrame(*window, [] {});
            transcript->setProperty("following", false);
            while (transcript->property("contentY").toReal() > transcript->property("originY").toReal()) {
                const qreal before = transcript->property("contentY").toReal();
                const qreal next = std::max(transcript->property("originY").toReal(), before - 200);
                scrolls.push_back(untilNextFrame(*window, [&] { transcript->setProperty("contentY", next); }));
                if (transcript->property("contentY").toReal() >= before) {
                    std::fprintf(stderr, "The view did not move up from %.0f.\n", before);
                    return 1;
                }
            }
            scrollStall = std::max(scrollStall, probe.take());
            scrollWork = std::max(scrollWork, application.takeLongestEvent());
        }
        std::printf(
            "%-14s arrival to frame: median %7.2f ms, max %7.2f ms, longest stall %3lld ms (processor %5.2f ms); "
            "scrolling frames: median %6.2f ms, max %7.2f ms (%zu frames), longest stall %3lld ms (processor %5.2f "
            "ms)\n",
            entry.name, median(arrivals), largest(arrivals), static_cast<long long>(arrivalStall), arrivalWork,
            median(scrolls), largest(scrolls), scrolls.size(), static_cast<long long>(scrollStall), scrollWork);
        std::printf(
            "%-14s reply's end to frame: median %7.2f ms, max %7.2f ms, longest stall %3lld ms (processor %5.2f ms); "
            "a later send to frame: median %6.2f ms, max %7.2f ms, longest stall %3lld ms (processor %5.2f ms)\n",
            "", median(ends), largest(ends), static_cast<long long>(endStall), endWork, median(sends), largest(sends),
            static_cast<long long>(sendStall), sendWork);
    }
    return 0;
}
