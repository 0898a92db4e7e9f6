// A send made with the Return key in the real workspace while the transcript stands scrolled up (at the
// chat's top, and a few screens above the end) and, for comparison, at its end, in three heavy chats:
// 300 messages with 200 image rows; 20 replies of one 100 KB line and 50 code blocks each; 1,000
// messages (a third of the replies with code blocks, five of 40 KB). The engine holds its reply until
// the transcript has settled at the end, so that only the send and the view's way to the end are
// measured. Reports, per chat and place, the main thread's longest stall from the Return until the
// view stands at the end and has settled (a 4 ms timer's lateness; budget 16 ms), the processor time
// of the longest event it handled then (which a loaded machine does not inflate), and the time to the
// first frame with the end in view. Run by hand under a display from a Release build:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-rel/bench/ScrolledUpSendBench [rounds [title]]

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestsystem.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/BenchChats.h"
#include "Support/PngBytes.h"
#include "Support/RowsViewBench.h"
#include "Support/SessionBus.h"
#include "Support/StallProbe.h"
#include "Support/WorkspaceBench.h"

namespace {

using namespace tessal;

// The engine: the reply asked for once `hold` was called waits until `release`, then comes in one
// piece; other requests (the follow-up questions) are answered at once.
class HeldEngine : public bench::ListingEngine {
public:
    HeldEngine() : ListingEngine({LocalModel{"qwen3", 1}}) {}
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler& onToken) override {
        std::unique_lock lock(mutex_);
        if (held_) {
            held_ = false;
            released_.wait(lock, [this] { return go_; });
            go_ = false;
        }
        lock.unlock();
        onToken("Fine, noted.");
        return "Fine, noted.";
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
        go_ = false;
    }
    void release() {
        std::lock_guard lock(mutex_);
        go_ = true;
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool go_ = false;
};

std::string pngOf(int seed) {
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QPainter painter(&image);
    painter.drawText(40, 200, QStringLiteral("Screenshot %1").arg(seed));
    painter.end();
    return bench::pngBytes(image);
}

TessalImageAttachment imageOf(int seed) {
    return TessalImageAttachment{Uuid::random(), "screen-" + std::to_string(seed) + ".png", "image/png", pngOf(seed)};
}

// 300 messages; every question and every other reply with an image: 200 image rows.
Conversation imageChat() {
    Conversation chat = bench::emptyChat("Images");
    for (int exchange = 0; exchange < 150; ++exchange) {
        bench::addExchange(chat, "What does screen " + std::to_string(exchange) + " show?",
                           "It shows the settings page, number " + std::to_string(exchange) + ".");
        chat.messages[chat.messages.size() - 2].images = std::vector<TessalImageAttachment>{imageOf(exchange)};
        if (exchange % 2 == 0)
            chat.messages.back().capturedImages = std::vector<TessalImageAttachment>{imageOf(1000 + exchange)};
    }
    return chat;
}

// 20 replies, each 50 code blocks around one line of 100 KB.
Conversation longLineChat() {
    Conversation chat = bench::emptyChat("Long lines");
    for (int exchange = 0; exchange < 20; ++exchange) {
        std::string reply;
        for (int block = 0; block < 50; ++block) {
            if (block == 25) {
                std::string line;
                for (int word = 0; line.size() < 100'000; ++word) line += "word" + std::to_string(word) + " ";
                reply += line + "\n\n";
            }
            reply +=
                "```python\nprint(" + std::to_string(block) + ")\nvalue = " + std::to_string(exchange) + "\n```\n\n";
        }
        bench::addExchange(chat, "Question " + std::to_string(exchange), reply);
    }
    return chat;
}

void waitFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Figures {
    std::vector<double> stalls;
    std::vector<double> events;
    std::vector<double> toEnd;
};

void print(const char* chat, const char* place, const Figures& figures) {
    auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return std::pair{values[values.size() / 2], values.back()};
    };
    const auto [stallMedian, stallMax] = spread(figures.stalls);
    const auto [eventMedian, eventMax] = spread(figures.events);
    const auto [endMedian, endMax] = spread(figures.toEnd);
    std::printf(
        "%-20s %-16s longest stall: median %5.1f ms, max %5.1f ms; longest event (processor): median %5.1f ms, "
        "max %5.1f ms; Return to the end in view: median %5.1f ms, max %5.1f ms (%zu sends)\n",
        chat, place, stallMedian, stallMax, eventMedian, eventMax, endMedian, endMax, figures.stalls.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    bench::runUnderSessionBus(argc, argv);
    bench::TimedApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    auto engine = std::make_shared<HeldEngine>();
    bench::BenchAppModel app({imageChat(), longLineChat(), bench::thousandMessageChat("A thousand messages")});
    bench::chatWith(app, engine->listed, engine, "qwen3");
    bench::BenchView view(app.model, 900, 800);
    QQuickItem* content = bench::loadWorkspace(view, 900, 800, "ScrolledUpSend");
    if (!content || !bench::showActive(view)) return 1;
    QQuickItem* field = bench::composerField(content);
    if (!field) return 1;
    QPointer<QQuickItem> transcript;
    auto view_ = [&]() -> QQuickItem* {
        if (!transcript)
            transcript = qobject_cast<QQuickItem*>(bench::findNamed(content, QStringLiteral("conversationTranscript")));
        return transcript;
    };
    auto atEnd = [&] { return view_() && view_()->property("atYEnd").toBool(); };
    // The end on screen: the view at its end, and no still picture of where it stood over it.
    auto endShown = [&] { return atEnd() && !view_()->property("stilling").toBool(); };
    // Whether the frame about to be drawn shows the end: noted as its scene is synchronised.
    std::atomic<bool> waitingForEnd{false};
    std::atomic<bool> endSynced{false};
    QElapsedTimer sinceReturn;
    std::atomic<qint64> endShownAt{-1};
    QObject::connect(
        &view.window, &QQuickWindow::beforeSynchronizing, &view.window,
        [&] {
            if (waitingForEnd) endSynced = endShown();
        },
        Qt::DirectConnection);
    QObject::connect(
        &view.window, &QQuickWindow::frameSwapped, &view.window,
        [&] {
            if (waitingForEnd && endSynced.exchange(false)) {
                waitingForEnd = false;
                endShownAt = sinceReturn.nsecsElapsed();
            }
        },
        Qt::DirectConnection);

    bench::StallProbe probe;
    // SCROLLED_UP_TRACE=1 prints, after each send, the events of 4 ms or more from the Return on.
    const bool tracing = qEnvironmentVariableIsSet("SCROLLED_UP_TRACE");
    QElapsedTimer traceClock;
    traceClock.start();
    if (tracing) application.recordDeliveries(traceClock);
    std::size_t tracedUpTo = 0;
    // PERF_CONTROL names the control fifo of a `perf record -D -1 --control fifo:...`: the samples
    // are then taken only in the 200 ms after each Return.
    std::FILE* perfControl =
        qEnvironmentVariableIsSet("PERF_CONTROL") ? std::fopen(qgetenv("PERF_CONTROL").constData(), "w") : nullptr;
    // The phases of each frame: polished (animations run), synchronised, drawn.
    std::vector<std::pair<qint64, const char*>> phases;
    if (tracing) {
        const auto note = [&](const char* what) {
            return [&, what] { phases.emplace_back(traceClock.nsecsElapsed(), what); };
        };
        QObject::connect(&view.window, &QQuickWindow::afterAnimating, &view.window, note("animated"),
                         Qt::DirectConnection);
        QObject::connect(&view.window, &QQuickWindow::beforeSynchronizing, &view.window, note("polished"),
                         Qt::DirectConnection);
        QObject::connect(&view.window, &QQuickWindow::afterSynchronizing, &view.window, note("synced"),
                         Qt::DirectConnection);
        QObject::connect(&view.window, &QQuickWindow::frameSwapped, &view.window, note("swapped"),
                         Qt::DirectConnection);
    }
    const auto chats = app.model.chatList()->chats();
    const char* places[] = {"at the top", "screens up", "at the end"};
    // A second argument keeps only the chats whose title holds it.
    const std::string only = argc > 2 ? argv[2] : "";
    for (const auto& chat : chats) {
        if (chat.title.find(only) == std::string::npos) continue;
        std::vector<Figures> figures(std::size(places));
        app.model.conversations()->selectConversation(QString::fromStdString(chat.id.text()));
        if (!waitUntil([&] { return atEnd(); }, 20'000)) {
            std::fprintf(stderr, "%s did not open at its end\n", chat.title.c_str());
            return 1;
        }
        waitFor(600);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t place = 0; place < std::size(places); ++place) {
                QQuickItem* list = view_();
                // As a user's scroll leaves it: no longer following the end.
                if (place == 0) {
                    list->setProperty("following", false);
                    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
                } else if (place == 1) {
                    list->setProperty("following", false);
                    for (int step = 0; step < 40; ++step) {
                        const qreal y = list->property("contentY").toReal();
                        const qreal top = list->property("originY").toReal();
                        list->setProperty("contentY", std::max(top, y - list->height() / 8));
                        waitFor(16);
                    }
                }
                waitFor(500);
                if (place != 2 && atEnd()) {
                    std::fprintf(stderr, "%s: the view did not leave the end\n", chat.title.c_str());
                    return 1;
                }
                app.model.composer()->setDraft("One more question about this, please.");
                field->forceActiveFocus();
                waitFor(100);
                engine->hold();
                probe.take();
                application.takeLongestEvent();
                endShownAt = -1;
                endSynced = false;
                waitingForEnd = true;
                sinceReturn.start();
                const qint64 returnAt = traceClock.nsecsElapsed();
                QObject rowWatch;
                if (tracing) {
                    auto* rows = list->property("contentItem").value<QQuickItem*>();
                    auto known = std::make_shared<std::set<QQuickItem*>>();
                    for (QQuickItem* row : rows->childItems()) known->insert(row);
                    QObject::connect(rows, &QQuickItem::childrenChanged, &rowWatch, [&, rows, known] {
                        int added = 0;
                        for (QQuickItem* row : rows->childItems())
                            if (known->insert(row).second) ++added;
                        if (added)
                            phases.emplace_back(traceClock.nsecsElapsed(), added == 1 ? "row added" : "rows added");
                    });
                }
                if (perfControl) {
                    std::fputs("enable\n", perfControl);
                    std::fflush(perfControl);
                    QTimer::singleShot(200, [perfControl] {
                        std::fputs("disable\n", perfControl);
                        std::fflush(perfControl);
                    });
                }
                QTest::keyPress(&view.window, Qt::Key_Return);
                QTest::keyRelease(&view.window, Qt::Key_Return);
                if (!waitUntil([&] { return endShownAt >= 0; }, 20'000)) {
                    std::fprintf(stderr, "%s: the end never came into view after the send\n", chat.title.c_str());
                    return 1;
                }
                // The rows built ahead between the frames that follow count too.
                waitFor(400);
                Figures& these = figures[place];
                these.stalls.push_back(static_cast<double>(probe.take()));
                these.events.push_back(application.takeLongestEvent());
                these.toEnd.push_back(static_cast<double>(endShownAt) / 1e6);
                if (tracing) {
                    const auto& deliveries = application.deliveries();
                    std::printf("%s, %s, round %d:\n", chat.title.c_str(), places[place], round);
                    for (const auto& [at, what] : phases)
                        if (at >= returnAt && at - returnAt < 200'000'000)
                            std::printf("  at %6.1f ms: frame %s\n", static_cast<double>(at - returnAt) / 1e6, what);
                    phases.clear();
                    for (; tracedUpTo < deliveries.size(); ++tracedUpTo) {
                        const auto& delivery = deliveries[tracedUpTo];
                        if (delivery.start >= returnAt && delivery.wall >= 4)
                            std::printf("  at %6.1f ms: event %d to %s, %.1f ms (processor %.1f ms)\n",
                                        static_cast<double>(delivery.start - returnAt) / 1e6,
                                        static_cast<int>(delivery.type), delivery.receiver.constData(), delivery.wall,
                                        delivery.processor);
                    }
                }
                if (!atEnd()) {
                    std::fprintf(stderr, "%s: the view left the end after the send\n", chat.title.c_str());
                    return 1;
                }
                engine->release();
                if (!waitUntil([&] { return !app.model.isGenerating(); }, 20'000)) {
                    std::fprintf(stderr, "%s: the reply did not end\n", chat.title.c_str());
                    return 1;
                }
                waitFor(300);
            }
        }
        for (std::size_t place = 0; place < std::size(places); ++place)
            print(chat.title.c_str(), places[place], figures[place]);
    }
    return 0;
}
