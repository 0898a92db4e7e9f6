// Opens a chat of 1,000 messages (a third of the replies with code blocks, five replies
// of 40 KB) as the first chat of a new window: the application model loads it from its
// saved history, and the transcript (built by the workspace while its welcome showed)
// takes in the real messages model and builds its Markdown rows, as a click in the
// sidebar has it do. Reports the time the selection held the main thread, the time from
// the selection to the first frame with the bottom in view and to the last frame that
// still changed the view (budget: 200 ms), the frames drawn before the bottom was in view
// (none: the chat never shows its top first), the transcript's rows built on the way and
// those alive once settled, how often the view moved by more than ten screens on the way
// (once, to the end, is the least), and the process's resident memory before and after
// (budget: 120 MB with one open chat). `small` as the argument opens a short chat first,
// so that the long one is opened into a transcript that has shown another chat. Run by
// hand under a display from a Release build:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-rel/bench/TranscriptFirstOpenBench [small]

#include <QtTest/qtestsystem.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/BenchChats.h"
#include "Support/ResidentMemory.h"
#include "Support/WorkspaceBench.h"

namespace {

using namespace tessal;

// Counts the rows a list view hands out: every item its content item takes in, from the
// moment the workspace's Loader places the view (before the view completes).
class RowCounter : public QObject {
public:
    void watchLoaders(QQuickItem* root) {
        for (QQuickItem* child : root->childItems()) {
            if (child->inherits("QQuickLoader"))
                connect(child, &QQuickItem::childrenChanged, this, [this, child] { loaderChanged(child); });
            watchLoaders(child);
        }
    }

    QPointer<QQuickItem> view;
    int built = 0;
    qint64 lastChange = -1;
    QElapsedTimer* clock = nullptr;

    // Counts from now on what `listView`'s content item takes in.
    void watch(QQuickItem* listView) {
        view = listView;
        auto* rows = listView->property("contentItem").value<QQuickItem*>();
        seen_ = static_cast<int>(rows->childItems().size());
        connect(rows, &QQuickItem::childrenChanged, this, [this, rows] {
            const int now = static_cast<int>(rows->childItems().size());
            if (now > seen_) built += now - seen_;
            seen_ = now;
            changed();
            contentYChanged();
        });
        // The view's position, read at each row it takes in or lets go and at each move of
        // its content item.
        y_ = listView->property("contentY").toReal();
        connect(rows, &QQuickItem::yChanged, this, [this] { contentYChanged(); });
    }

    // Each move of the view further than ten screens: the placing at the end, and any
    // walk back towards the top and down again.
    int jumps = 0;
    // Something changed since the last frame.
    bool pending = false;

private:
    void contentYChanged() {
        const qreal y = view->property("contentY").toReal();
        if (std::abs(y - y_) > 10 * view->height()) ++jumps;
        if (y != y_) changed();
        y_ = y;
    }
    // Rows taken in or let go, or the view moved.
    void changed() {
        pending = true;
        if (clock) lastChange = clock->elapsed();
    }
    void loaderChanged(QQuickItem* loader) {
        for (QQuickItem* item : loader->childItems())
            if (item->inherits("QQuickListView") && item != view) watch(item);
    }
    int seen_ = 0;
    qreal y_ = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Frames drawn on the main thread, so that each one is seen and timed where it happens.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication application(argc, argv);
    const bool smallFirst = application.arguments().contains(QStringLiteral("small"));
    const Conversation chat = bench::thousandMessageChat("A long chat");
    const Conversation small = bench::greetingChat("A short chat");
    bench::BenchAppModel app(std::vector<Conversation>{chat, small});
    bench::BenchView view(app.model, 1200, 800);
    QQuickItem* content = bench::loadWorkspace(view, 1200, 800, "TranscriptFirstOpen");
    if (!content) return 1;
    view.window.show();
    if (!QTest::qWaitForWindowExposed(&view.window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    // The window as it stands after start, before any chat is opened.
    QTest::qWait(500);
    if (smallFirst) {
        app.model.conversations()->selectConversation(QString::fromStdString(small.id.text()));
        QTest::qWait(1000);
    }

    RowCounter counter;
    counter.watchLoaders(content);
    // The transcript exists already: the short chat's, or the one the workspace builds while
    // its welcome shows.
    if (auto* shown = qobject_cast<QQuickItem*>(bench::findNamed(content, QStringLiteral("conversationTranscript"))))
        counter.watch(shown);
    QElapsedTimer clock;
    counter.clock = &clock;
    const int builtBefore = counter.built;
    const double memoryBefore = bench::residentMiB();
    qint64 atEnd = -1;
    qint64 lastFrame = -1;
    int framesBeforeEnd = 0;
    QObject::connect(&view.window, &QQuickWindow::frameSwapped, &view.window, [&] {
        if (!clock.isValid()) return;
        const qint64 now = clock.elapsed();
        QQuickItem* transcript = counter.view;
        if (!transcript) return;
        if (atEnd < 0 && transcript->property("atYEnd").toBool() && transcript->property("count").toInt() > 1000)
            atEnd = now;
        else if (atEnd < 0)
            ++framesBeforeEnd;
        if (counter.pending) lastFrame = now;
        counter.pending = false;
    });

    clock.start();
    app.model.conversations()->selectConversation(QString::fromStdString(chat.id.text()));
    const qint64 selection = clock.elapsed();
    // Settled once nothing changed for 1.5 s.
    QTimer settle;
    QObject::connect(&settle, &QTimer::timeout, &application, [&] {
        if (atEnd >= 0 && clock.elapsed() - std::max(counter.lastChange, atEnd) > 1500) application.quit();
        if (clock.elapsed() > 120'000) application.quit();
    });
    settle.start(50);
    application.exec();

    QQuickItem* transcript = counter.view;
    int alive = 0;
    if (transcript)
        if (auto* rows = transcript->property("contentItem").value<QQuickItem*>())
            alive = static_cast<int>(rows->childItems().size());
    const double memoryAfter = bench::residentMiB();
    std::printf("%s: the selection held the main thread %lld ms\n",
                smallFirst ? "opened after a short chat" : "opened as the first chat",
                static_cast<long long>(selection));
    std::printf(
        "first frame with the bottom in view %lld ms after the selection, last frame that changed the view %lld "
        "ms (budget 200 ms)\n",
        static_cast<long long>(atEnd), static_cast<long long>(lastFrame));
    std::printf("frames drawn with the transcript not yet at its end: %d\n", framesBeforeEnd);
    std::printf("rows built %d, alive once settled %d; the view moved by more than ten screens %d times\n",
                counter.built - builtBefore, alive, counter.jumps);
    std::printf("resident memory %.1f MiB before, %.1f MiB after (budget 120 MB)\n", memoryBefore, memoryAfter);
    return atEnd < 0 ? 1 : 0;
}
