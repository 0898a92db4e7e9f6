// The first token as a user waits for it, in the real window: a Return key delivered to
// the workspace's composer field, through the send pipeline's send, the chat route and the local
// engine client, to the chat request's arrival at the scripted engine's socket; and the
// reply's first piece, from the moment the engine writes it, to the frame that shows it
// in the transcript. The engine's own time between the two is left out. Each round sends
// one message into the same chat of 1,000 messages and waits for the reply to end; the
// first round is also the session's first send (its first connection, its first rows).
// Budget: both halves together within 5 ms, the first send included. Run by hand under a
// display (or with QT_QPA_PLATFORM=offscreen) from a Release build:
//   build-release/bench/FirstTokenWindowBench [rounds]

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
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/SessionBus.h"
#include "Tessal/Transcript/TessalTranscriptItems.h"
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

std::vector<Conversation> longChat() {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "A long chat";
    chat.mode = "Chat";
    chat.updatedAt = Date::now();
    for (int index = 0; index < 1'000; ++index)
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

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::runUnderSessionBus(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 21;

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
    engine.route("POST", "/api/chat", [&written](const httplib::Request&, httplib::Response& response) {
        auto next = std::make_shared<int>(0);
        response.set_chunked_content_provider(
            "application/x-ndjson", [&written, next](std::size_t, httplib::DataSink& sink) {
                const bool first = *next == 0;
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

    bench::BenchAppModel app(longChat());
    app.selection->setModels({LocalModel{"qwen3", 5}});
    app.selection->setBuiltinClient(std::make_shared<OllamaClient>(engine.baseURL()));
    app.selection->setIsConnected(true);
    app.selection->setSelectedModel("qwen3");
    app.model.conversationsModel()->selectComposerMode(QStringLiteral("Chat"));
    bench::BenchView view(app.model, 900, 800);
    QQuickItem* content = view.load("WorkspaceContent { width: 900; height: 800 }\n", "FirstToken");
    if (!content) {
        std::fprintf(stderr, "no workspace: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    view.window.show();
    view.window.requestActivate();
    auto* field = qobject_cast<QQuickItem*>(bench::findNamed(content, QStringLiteral("composerField")));
    if (!field) {
        std::fprintf(stderr, "no composer field\n");
        return 1;
    }

    // Whether the transcript's last row is the new reply (past the rows there before the
    // send), showing its first piece.
    QPointer<TessalTranscriptItems> items;
    int rowsBefore = 0;
    auto rowCount = [&] {
        if (!items) items = content->findChild<TessalTranscriptItems*>();
        return items ? items->rowCount() : 0;
    };
    auto replyShown = [&] {
        if (rowCount() <= rowsBefore) return false;
        const int last = items->rowCount() - 1;
        return items->data(items->index(last), TessalTranscriptItems::MessageRoleRole).toString() == "assistant" &&
               items->displayContentAt(last).startsWith(QStringLiteral("First"));
    };

    std::vector<double> toRequest;
    std::vector<double> toFrame;
    std::vector<double> engineOwn;
    SteadyTime::time_point pressed{};
    SteadyTime::time_point framed{};
    bool waitingForFrame = false;
    bool roundOpen = false;
    QObject::connect(&view.window, &QQuickWindow::frameSwapped, &view.window, [&] {
        if (!waitingForFrame || written.load() == 0 || !replyShown()) return;
        waitingForFrame = false;
        framed = SteadyTime::now();
    });

    int round = 0;
    std::function<void()> sendNext = [&] {
        // The chat opened, the draft typed, and the field holding the keyboard focus.
        app.model.composer()->setDraft("Hello there, a short question.");
        field->forceActiveFocus();
        arrived = 0;
        written = 0;
        rowsBefore = rowCount();
        waitingForFrame = true;
        roundOpen = true;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        pressed = SteadyTime::now();
        QCoreApplication::sendEvent(view.window.activeFocusItem() ? static_cast<QObject*>(&view.window) : field,
                                    &press);
        QCoreApplication::sendEvent(view.window.activeFocusItem() ? static_cast<QObject*>(&view.window) : field,
                                    &release);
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
        toRequest.push_back(milliseconds(arrival - pressed));
        toFrame.push_back(milliseconds(framed - write));
        engineOwn.push_back(milliseconds(write - arrival));
        if (++round == rounds) {
            QCoreApplication::quit();
            return;
        }
        // The reply's last frames and its follow-ups settle before the next send.
        QTimer::singleShot(150, &view.window, sendNext);
    });
    QTimer::singleShot(800, &view.window, [&] {
        app.model.conversationsModel()->selectConversation(
            QString::fromStdString(app.model.conversations().front().id.text()));
        QTimer::singleShot(400, &view.window, [&] {
            sendNext();
            poll.start(5);
        });
    });
    QTimer::singleShot(120'000, &application, [] { QCoreApplication::exit(1); });
    if (application.exec() != 0) {
        std::fprintf(stderr, "the rounds did not finish (%d of %d)\n", round, rounds);
        return 1;
    }

    std::printf("first send: Return to the request %.2f ms, first piece to its frame %.2f ms, together %.2f ms\n",
                toRequest.front(), toFrame.front(), toRequest.front() + toFrame.front());
    std::vector<double> together;
    for (std::size_t index = 0; index < toRequest.size(); ++index)
        together.push_back(toRequest[index] + toFrame[index]);
    printSpread("Return to the chat request at the engine",
                std::vector<double>(toRequest.begin() + 1, toRequest.end()));
    printSpread("first piece from the engine to its frame", std::vector<double>(toFrame.begin() + 1, toFrame.end()));
    printSpread("both together (budget 5 ms)", std::vector<double>(together.begin() + 1, together.end()));
    printSpread("the engine's own time, left out", engineOwn);
    return 0;
}
