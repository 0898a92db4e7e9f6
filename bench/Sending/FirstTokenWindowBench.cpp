// The first token as a user waits for it, in the real window: a Return key delivered to
// the window as the platform delivers a key (through the shortcut map to the workspace's
// composer field), through the send pipeline's send, the chat route and the local engine
// client, to the chat request's arrival at the scripted engine's socket; and the reply's
// first piece, from the moment the engine writes it, to the frame that shows it in the
// transcript: the first frame whose scene holds the reply's first line's text whole inside
// the view. The engine's own time between the two is left out. The window is paced as the application
// paces it (no variable of the platform's is set here). Each round sends one message into
// the same chat (of 1,000 messages, or as many as the third argument says: 0 is a new chat)
// and waits for the reply to end; the first round is also the session's first send (its
// first connection, its first rows).
// Budget: both halves together within 5 ms, the first send included. It also counts the
// frames drawn once the piece is in the transcript's rows that do not yet show its line
// (budget: none). Run by hand under a display from a Release build:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-release/bench/FirstTokenWindowBench [rounds] [first piece ms]
//   [messages]
// Under callgrind (`valgrind --tool=callgrind --collect-atstart=no`), only the instructions
// from each key to the frame that shows its piece are counted, one dump a send, which a
// loaded machine does not change.

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestsystem.h>
#include <valgrind/callgrind.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/MainExecutor.h"
#include "Support/AppViewBench.h"
#include "Support/SessionBus.h"
#include "Support/WorkspaceBench.h"
#include "Tessal/Transcript/TessalTaskClock.h"
#include "Tessal/Transcript/TessalTranscriptItems.h"
#include "TessalApp/AgentTools/TessalInstalledApplicationNames.h"
#include "TessalApp/Handoff/TessalChatHandoffIntent.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace {

using namespace tessal;
using SteadyTime = std::chrono::steady_clock;

double milliseconds(SteadyTime::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string line(const std::string& content, bool done) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

std::vector<Conversation> chatOf(int messages) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "A long chat";
    chat.mode = "Chat";
    chat.updatedAt = Date::now();
    for (int index = 0; index < messages; ++index)
        chat.messages.push_back(
            ChatMessage::make(index % 2 ? TessalChatMessageRole::assistant : TessalChatMessageRole::user,
                              "Message " + std::to_string(index) +
                                  ": a paragraph of about two hundred bytes, with **bold** text, "
                                  "`code` and a [link](https://example.com), as a chat holds them, "
                                  "repeated to fill the line."));
    return {chat};
}

void printSpread(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.2f ms, max %.2f ms over %zu\n", what, values[values.size() / 2], values.back(),
                values.size());
}

// Under FIRST_TOKEN_TRACE, every event the main thread handles for longer than 50 µs is
// written to the round's timeline, with its receiver's class and its type.
struct TracingApplication : QGuiApplication {
    using QGuiApplication::QGuiApplication;
    std::function<void(double, double, int, const char*, int)> seen;
    int depth = 0;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!seen) return QGuiApplication::notify(receiver, event);
        // The receiver may be gone after its event (a deferred delete), the event too.
        const char* className = receiver->metaObject()->className();
        const int type = event->type();
        const auto start = SteadyTime::now();
        ++depth;
        const bool handled = QGuiApplication::notify(receiver, event);
        --depth;
        const auto end = SteadyTime::now();
        if (end - start > std::chrono::microseconds(50))
            seen(std::chrono::duration<double, std::milli>(start.time_since_epoch()).count(),
                 std::chrono::duration<double, std::milli>(end - start).count(), depth, className, type);
        return handled;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::runUnderSessionBus(argc, argv);
    TracingApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 21;
    // The engine's time to its first piece: none by default, so that the main thread's work
    // after the send lies on the road; a real model's (tens of milliseconds) leaves the main
    // thread idle by the time the piece comes.
    const auto firstPieceDelay = std::chrono::milliseconds(argc > 2 ? std::max(0, std::atoi(argv[2])) : 0);
    // The chat's messages before the first send: 0 is a new chat, where the first send
    // also makes the transcript's first rows of each kind.
    const int messagesInChat = argc > 3 ? std::max(0, std::atoi(argv[3])) : 1'000;

    // The engine: the model list, and a reply whose first piece is written at once; the
    // times of the chat request's arrival and of the first piece's write.
    test::OllamaScriptedEngine engine;
    engine.setKeepAliveMaxCount(1'000'000);
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    std::atomic<SteadyTime::rep> arrived{0};
    std::atomic<SteadyTime::rep> written{0};
    engine.setArrivalLogger([&](const test::RecordedHttpRequest& request) {
        // The reply's request; the follow-up questions' later one is not timed.
        SteadyTime::rep none = 0;
        if (request.path == "/api/chat")
            arrived.compare_exchange_strong(none, SteadyTime::now().time_since_epoch().count());
    });
    engine.route(
        "POST", "/api/chat", [&written, firstPieceDelay](const httplib::Request&, httplib::Response& response) {
            auto next = std::make_shared<int>(0);
            response.set_chunked_content_provider(
                "application/x-ndjson", [&written, next, firstPieceDelay](std::size_t, httplib::DataSink& sink) {
                    const bool first = *next == 0;
                    if (first && firstPieceDelay.count() > 0) std::this_thread::sleep_for(firstPieceDelay);
                    const auto text = line(first ? "First" : "", !first);
                    SteadyTime::rep none = 0;
                    if (first) written.compare_exchange_strong(none, SteadyTime::now().time_since_epoch().count());
                    ++*next;
                    sink.write(text.data(), text.size());
                    if (!first) sink.done();
                    return true;
                });
        });
    if (!engine.start()) {
        std::fprintf(stderr, "the scripted engine did not start\n");
        return 1;
    }

    bench::BenchAppModel app(chatOf(messagesInChat));
    // What the application's start prepares before anyone can send: off the main thread the
    // hand-off phrases every send checks and the installed applications' names, once the
    // start's events are done the task timestamps' formatters.
    startDetachedWork({}, [] { TessalChatHandoffIntent::prepare(); });
    startDetachedWork({}, [] { TessalInstalledApplicationNames::read(); });
    TessalTaskClock::prepare("en");
    bench::chatWith(app, {LocalModel{"qwen3", 5}}, std::make_shared<OllamaClient>(engine.baseURL()), "qwen3");
    bench::BenchView view(app.model, 900, 800);
    QQuickItem* content = bench::loadWorkspace(view, 900, 800, "FirstToken");
    if (!content) return 1;
    // The key goes to the active window's focus item, as the user's does.
    if (!bench::showActive(view)) return 1;
    QQuickItem* field = bench::composerField(content);
    if (!field) return 1;

    // Whether the scene about to be drawn shows the new reply's first line (a row past the
    // rows there before the send, holding the first piece) inside the transcript's view.
    // Asked while the frame's scene is synchronised, so that the frame that follows is the
    // one that paints it; the frame's own signal then only takes the time.
    QPointer<TessalTranscriptItems> items;
    QPointer<QQuickItem> transcript;
    int rowsBefore = 0;
    auto rowCount = [&] {
        if (!items) items = content->findChild<TessalTranscriptItems*>();
        return items ? items->rowCount() : 0;
    };
    auto replyInView = [&] {
        if (rowCount() <= rowsBefore) return false;
        if (!transcript)
            transcript = qobject_cast<QQuickItem*>(bench::findNamed(content, QStringLiteral("conversationTranscript")));
        auto* rows = transcript ? transcript->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!rows) return false;
        for (int row = items->rowCount() - 1; row >= rowsBefore; --row) {
            const QModelIndex index = items->index(row);
            // A line shows its text as plain text or as escaped spans, by its kind.
            const QString shown = items->data(index, TessalTranscriptItems::PlainTextRole).toString() +
                                  items->data(index, TessalTranscriptItems::HtmlRole).toString();
            if (items->data(index, TessalTranscriptItems::KindRole).toString() != QLatin1String("line") ||
                !shown.contains(QStringLiteral("First")))
                continue;
            for (QQuickItem* delegate : rows->childItems()) {
                if (delegate->property("index").toInt() != row || !delegate->isVisible() || delegate->height() <= 0)
                    continue;
                // The line's text itself, not its row (whose gap above may show while the
                // words lie below the view's bottom): its first line of text (20 pixels of
                // 14-pixel type) whole inside the view.
                QQuickItem* text = nullptr;
                for (QQuickItem* child : delegate->childItems())
                    if (auto* loaded = child->property("item").value<QQuickItem*>()) text = loaded;
                if (!text || text->height() <= 0) return false;
                const QRectF area = text->mapRectToItem(transcript, QRectF(0, 0, text->width(), text->height()));
                return area.top() >= 0 && area.top() + std::min<qreal>(area.height(), 20) <= transcript->height();
            }
            return false;
        }
        return false;
    };

    std::vector<double> toRequest;
    std::vector<double> toFrame;
    std::vector<double> engineOwn;
    SteadyTime::time_point pressed{};
    std::atomic<SteadyTime::rep> framed{0};
    // Written at the scene's synchronisation and read at the frame's end, which with a
    // threaded render loop is on the render thread.
    std::atomic<bool> waitingForFrame{false};
    std::atomic<bool> inSyncedScene{false};
    // The frames synchronised while the piece was already in the rows but not in view.
    std::vector<int> framesWithoutLine;
    int withoutLine = 0;
    bool roundOpen = false;
    auto pieceInRows = [&] {
        if (rowCount() <= rowsBefore) return false;
        for (int row = items->rowCount() - 1; row >= rowsBefore; --row) {
            const QModelIndex index = items->index(row);
            if (items->data(index, TessalTranscriptItems::KindRole).toString() == QLatin1String("line") &&
                (items->data(index, TessalTranscriptItems::PlainTextRole).toString() +
                 items->data(index, TessalTranscriptItems::HtmlRole).toString())
                    .contains(QStringLiteral("First")))
                return true;
        }
        return false;
    };
    QObject::connect(
        &view.window, &QQuickWindow::beforeSynchronizing, &view.window,
        [&] {
            if (!waitingForFrame || written.load() == 0) return;
            inSyncedScene = replyInView();
            if (!inSyncedScene && pieceInRows()) ++withoutLine;
        },
        Qt::DirectConnection);
    QObject::connect(
        &view.window, &QQuickWindow::frameSwapped, &view.window,
        [&] {
            if (!inSyncedScene.exchange(false) || !waitingForFrame) return;
            framed = SteadyTime::now().time_since_epoch().count();
            CALLGRIND_TOGGLE_COLLECT;
            waitingForFrame = false;
        },
        Qt::DirectConnection);

    // FIRST_TOKEN_TRACE=1 prints each round's timeline: the frames' phases, the rows'
    // changes and the engine's times, in milliseconds from the key, under the round's count
    // of frames without the line.
    const bool tracing = qEnvironmentVariableIsSet("FIRST_TOKEN_TRACE");
    std::vector<std::pair<double, std::string>> trace;
    auto note = [&](const char* what) {
        if (tracing && roundOpen) trace.emplace_back(milliseconds(SteadyTime::now() - pressed), what);
    };
    struct UpdateRequests : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::UpdateRequest) seen();
            return false;
        }
    } updateRequests;
    if (tracing) {
        application.seen = [&](double start, double took, int depth, const char* className, int type) {
            if (!roundOpen) return;
            const double at = start - std::chrono::duration<double, std::milli>(pressed.time_since_epoch()).count();
            std::string what = std::string(depth * 2, ' ') + "event " + std::to_string(type) + " to " + className;
            char took_[32];
            std::snprintf(took_, sizeof took_, " took %.2f ms", took);
            trace.emplace_back(at, what + took_);
        };
        updateRequests.seen = [&] { note("frame: update request"); };
        view.window.installEventFilter(&updateRequests);
        QObject::connect(&view.window, &QQuickWindow::afterAnimating, &view.window, [&] { note("frame: polished"); });
        QObject::connect(&view.window, &QQuickWindow::afterSynchronizing, &view.window, [&] { note("frame: synced"); });
        QObject::connect(&view.window, &QQuickWindow::frameSwapped, &view.window, [&] { note("frame: swapped"); });
        QTimer::singleShot(900, &view.window, [&] {
            auto* rows = content->findChild<TessalTranscriptItems*>();
            QObject::connect(rows, &QAbstractItemModel::rowsInserted, &view.window, [&] { note("rows inserted"); });
            QObject::connect(rows, &QAbstractItemModel::dataChanged, &view.window, [&] { note("rows changed"); });
        });
    }

    int round = 0;
    std::function<void()> sendNext = [&] {
        // The chat opened, the draft typed, and the field holding the keyboard focus.
        app.model.composer()->setDraft("Hello there, a short question.");
        field->forceActiveFocus();
        arrived = 0;
        written = 0;
        framed = 0;
        withoutLine = 0;
        rowsBefore = rowCount();
        waitingForFrame = true;
        roundOpen = true;
        // The key as the platform hands it over: through the window's shortcuts first, then
        // to the item with the keyboard focus.
        pressed = SteadyTime::now();
        CALLGRIND_TOGGLE_COLLECT;
        QTest::keyPress(&view.window, Qt::Key_Return);
        note("key handled");
        QTest::keyRelease(&view.window, Qt::Key_Return);
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!roundOpen || waitingForFrame || app.model.isGenerating()) return;
        roundOpen = false;
        if (arrived.load() == 0 || written.load() == 0) {
            std::fprintf(stderr, "round %d: the message was not sent\n", round);
            QCoreApplication::exit(1);
            return;
        }
        const SteadyTime::time_point arrival{SteadyTime::duration(arrived.load())};
        const SteadyTime::time_point write{SteadyTime::duration(written.load())};
        const SteadyTime::time_point frame{SteadyTime::duration(framed.load())};
        CALLGRIND_DUMP_STATS_AT(round == 0 ? "the first send" : "a later send");
        framesWithoutLine.push_back(withoutLine);
        toRequest.push_back(milliseconds(arrival - pressed));
        toFrame.push_back(milliseconds(frame - write));
        engineOwn.push_back(milliseconds(write - arrival));
        if (tracing) {
            trace.emplace_back(milliseconds(arrival - pressed), "engine: request arrived");
            trace.emplace_back(milliseconds(write - pressed), "engine: first piece written");
            trace.emplace_back(milliseconds(frame - pressed), "frame showing the piece swapped");
            std::stable_sort(trace.begin(), trace.end());
            std::printf("round %d at %.6f, %d frames without the line\n", round,
                        std::chrono::duration<double>(pressed.time_since_epoch()).count(), withoutLine);
            for (const auto& [at, what] : trace) std::printf("  %7.2f %s\n", at, what.c_str());
            trace.clear();
        }
        if (++round == rounds) {
            QCoreApplication::quit();
            return;
        }
        // The reply's last frames and its follow-ups settle before the next send.
        QTimer::singleShot(150, &view.window, sendNext);
    });
    QTimer::singleShot(800, &view.window, [&] {
        app.model.conversations()->selectConversation(
            QString::fromStdString(app.model.chatList()->chats().front().id.text()));
        // Once the chat's opening has settled (its rows beyond the screen built between the
        // frames), so that the first send pays only for its own work.
        QTimer::singleShot(RUNNING_ON_VALGRIND ? 20'000 : 400, &view.window, [&] {
            sendNext();
            poll.start(5);
        });
    });
    // Under valgrind everything takes some fifty times as long.
    QTimer::singleShot(RUNNING_ON_VALGRIND ? 3'600'000 : 120'000, &application, [] { QCoreApplication::exit(1); });
    if (application.exec() != 0) {
        std::fprintf(stderr, "the rounds did not finish (%d of %d)\n", round, rounds);
        return 1;
    }

    std::printf("the engine's first piece %s\n",
                firstPieceDelay.count() == 0
                    ? "at once"
                    : (std::to_string(firstPieceDelay.count()) + " ms after the request").c_str());
    std::printf(
        "the session's first send: Return to the request %.2f ms, first piece to its frame %.2f ms, together "
        "%.2f ms, %d frames without the line\nthe later sends:\n",
        toRequest.front(), toFrame.front(), toRequest.front() + toFrame.front(), framesWithoutLine.front());
    std::vector<double> together;
    for (std::size_t index = 0; index < toRequest.size(); ++index)
        together.push_back(toRequest[index] + toFrame[index]);
    printSpread("Return to the chat request at the engine",
                std::vector<double>(toRequest.begin() + 1, toRequest.end()));
    printSpread("first piece from the engine to its frame", std::vector<double>(toFrame.begin() + 1, toFrame.end()));
    printSpread("both together (budget 5 ms)", std::vector<double>(together.begin() + 1, together.end()));
    printSpread("the engine's own time, left out", engineOwn);
    const auto missed =
        std::count_if(framesWithoutLine.begin() + 1, framesWithoutLine.end(), [](int n) { return n > 0; });
    std::printf("later sends with a frame that did not show the line once it was in the rows: %td of %zu (budget 0)\n",
                missed, framesWithoutLine.size() - 1);
    return 0;
}
