// Streams a 40 KB reply at 200 pieces per second into the transcript's Markdown view and
// reports, per batch, the model update with the views' synchronous relayout, how many
// line rows changed, and the longest main-thread stall (a 4 ms timer's lateness, which
// includes the frames drawn on the main thread). Run by hand under a display (or with
// QT_QPA_PLATFORM=offscreen) from a Release build:
//   build-release/bench/TranscriptStreamBench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <QtQml/qqmlextensionplugin.h>

#include "Tessal/Shell/TessalViewContext.h"
#include "Tessal/Transcript/TessalMarkdownDocument.h"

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
    property alias document: document
    MarkdownDocument { id: document }
    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: markdown.height + 40
        MarkdownContent {
            id: markdown
            x: 60
            y: 20
            width: 640
            document: document
        }
        onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
    }
}
)qml";

QString reply()
{
    QString text = QStringLiteral("## A long answer\n\n");
    int word = 0;
    while (text.size() < 40'000) {
        if (word % 150 == 149)
            text += QStringLiteral("\n\n```cpp\nint main() { return %1; }\n```\n\n- a bullet with **bold** and `code`\n").arg(word);
        text += QStringLiteral("word%1").arg(word);
        text += (word % 12 == 11) ? QStringLiteral("\n") : QStringLiteral(" ");
        ++word;
    }
    return text;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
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
    auto* document = qvariant_cast<tessal::TessalMarkdownDocument*>(window->property("document"));

    const QString text = reply();
    constexpr int pieceSize = 20;
    constexpr int piecesPerSecond = 200;
    std::vector<double> updates;
    int changedLineRows = 0;
    int changedSegmentRows = 0;
    qsizetype position = 0;

    // Counts row changes of every line model that exists (the last one streams).
    QObject::connect(document->segments(), &QAbstractItemModel::dataChanged, [&] { ++changedSegmentRows; });
    QObject::connect(document->segments(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) {
            auto* lines = qvariant_cast<QObject*>(
                document->segments()->data(document->segments()->index(row), tessal::TessalMarkdownSegments::LinesRole));
            if (auto* model = qobject_cast<QAbstractItemModel*>(lines))
                QObject::connect(model, &QAbstractItemModel::dataChanged, [&] { ++changedLineRows; });
        }
    });

    QElapsedTimer clock;
    clock.start();
    qint64 lastProbe = 0;
    qint64 longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastProbe > 0 && position > 0)
            longestStall = std::max(longestStall, now - lastProbe - 4);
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
        document->setContent(text.left(position));
        updates.push_back(static_cast<double>(update.nsecsElapsed()) / 1e6);
    });
    // Let the window show first.
    QTimer::singleShot(500, [&] { pieces.start(1000 / piecesPerSecond); });
    application.exec();

    std::sort(updates.begin(), updates.end());
    double total = 0;
    for (double value : updates)
        total += value;
    std::printf("batches: %zu, reply: %lld characters\n", updates.size(), static_cast<long long>(text.size()));
    std::printf("model update with synchronous relayout per batch: mean %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                total / static_cast<double>(updates.size()), updates[updates.size() / 2],
                updates[updates.size() * 99 / 100], updates.back());
    std::printf("line rows changed: %d (%.2f per batch); segment rows changed: %d\n", changedLineRows,
                static_cast<double>(changedLineRows) / static_cast<double>(updates.size()), changedSegmentRows);
    std::printf("longest main-thread stall while streaming: %lld ms\n", static_cast<long long>(longestStall));
    return 0;
}
