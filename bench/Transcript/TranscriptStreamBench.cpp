// Streams a 40 KB reply at 200 pieces per second into the transcript and
// reports, per batch, the model update with the views' synchronous relayout, how many
// line rows changed, and the longest main-thread stall (a 4 ms timer's lateness, which
// includes the frames drawn on the main thread). Run by hand under a display (or with
// QT_QPA_PLATFORM=offscreen) from a Release build:
//   build-release/bench/TranscriptStreamBench

#include <QtQml/qqmlextensionplugin.h>

#include <QAbstractItemModel>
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
#include <chrono>
#include <cstdio>
#include <vector>

#include "Tessal/Shell/TessalViewContext.h"
#include "Tessal/Transcript/TessalTranscriptItems.h"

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
    property alias items: transcript.model
    ConversationView {
        id: transcript
        anchors.fill: parent
        messages: chatRows
        conversationID: "C"
        latestResponseLive: true
    }
}
)qml";

QString reply() {
    QString text = QStringLiteral("## A long answer\n\n");
    int word = 0;
    while (text.size() < 40'000) {
        if (word % 150 == 149)
            text +=
                QStringLiteral("\n\n```cpp\nint main() { return %1; }\n```\n\n- a bullet with **bold** and `code`\n")
                    .arg(word);
        text += QStringLiteral("word%1").arg(word);
        text += (word % 12 == 11) ? QStringLiteral("\n") : QStringLiteral(" ");
        ++word;
    }
    return text;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A question and the reply that streams into it.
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
        item->setData(user ? QStringLiteral("Explain it at length, please.") : QString(), ContentRole);
        item->setData(!user, LiveRole);
        item->setData(user ? QString() : QStringLiteral("Thinking"), TitleRole);
        item->setData(QString(), FilenameRole);
        rows.appendRow(item);
    }
    QStandardItem* streamed = rows.item(1);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty(QStringLiteral("chatRows"), &rows);
    // The views' `App`, without a model or a language: texts fall back to English.
    tessal::TessalViewContext context(nullptr, nullptr);
    context.install(engine);
    QQmlComponent component(&engine);
    component.setData(view, QUrl(QStringLiteral("qrc:/bench/TranscriptStream.qml")));
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* items = qvariant_cast<tessal::TessalTranscriptItems*>(window->property("items"));
    if (!items) {
        std::fprintf(stderr, "no transcript rows\n");
        return 1;
    }

    const QString text = reply();
    constexpr int pieceSize = 20;
    constexpr int piecesPerSecond = 200;
    std::vector<double> updates;
    int changedRows = 0;
    int insertedRows = 0;
    qsizetype position = 0;
    QObject::connect(items, &QAbstractItemModel::dataChanged, [&](const QModelIndex& first, const QModelIndex& last) {
        changedRows += last.row() - first.row() + 1;
    });
    QObject::connect(items, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { insertedRows += last - first + 1; });

    QElapsedTimer clock;
    clock.start();
    qint64 lastProbe = 0;
    qint64 longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastProbe > 0 && position > 0) longestStall = std::max(longestStall, now - lastProbe - 4);
        lastProbe = now;
    });
    probe.start(4);

    QTimer pieces;
    pieces.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pieces, &QTimer::timeout, [&] {
        if (position >= text.size()) {
            pieces.stop();
            QTimer::singleShot(200, &application, &QCoreApplication::quit);
            return;
        }
        position = std::min(text.size(), position + pieceSize);
        QElapsedTimer update;
        update.start();
        streamed->setData(text.left(position), ContentRole);
        updates.push_back(static_cast<double>(update.nsecsElapsed()) / 1e6);
    });
    // Let the window show first.
    QTimer::singleShot(500, [&] { pieces.start(1000 / piecesPerSecond); });
    application.exec();

    std::sort(updates.begin(), updates.end());
    double total = 0;
    for (double value : updates) total += value;
    std::printf("batches: %zu, reply: %lld characters\n", updates.size(), static_cast<long long>(text.size()));
    std::printf(
        "model update with synchronous relayout per batch: mean %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        total / static_cast<double>(updates.size()), updates[updates.size() / 2], updates[updates.size() * 99 / 100],
        updates.back());
    std::printf("rows changed: %d (%.2f per batch); rows inserted: %d; delegates alive at the end: %d\n", changedRows,
                static_cast<double>(changedRows) / static_cast<double>(updates.size()), insertedRows,
                window->findChild<QQuickItem*>(QStringLiteral("conversationTranscript"))
                    ? static_cast<int>(window->findChild<QQuickItem*>(QStringLiteral("conversationTranscript"))
                                           ->property("contentItem")
                                           .value<QQuickItem*>()
                                           ->childItems()
                                           .size())
                    : -1);
    std::printf("longest main-thread stall while streaming: %lld ms\n", static_cast<long long>(longestStall));
    return 0;
}
