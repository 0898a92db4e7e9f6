// Streams a 40 KB reply at 200 pieces per second through the application's own sending
// road (the engine client's pieces, the model's token batching, the message list's
// coalesced update) into the real transcript of the workspace, with the software
// renderer, and reports: how long each piece takes from the engine to the screen (the
// frame that first shows it), whether the first piece is on screen in the frame after it
// reached the message list, and the longest main-thread stall (a 4 ms timer's lateness).
// Budgets: the first piece in the next frame, and no stall over 16 ms. Run by hand under a display (or with
// QT_QPA_PLATFORM=offscreen) from a Release build:
//   build-release/bench/TranscriptStreamBench

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/SessionBus.h"
#include "Support/WorkspaceBench.h"
#include "Tessal/Transcript/TessalTranscriptItems.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

namespace {

using namespace tessal;
using SteadyTime = std::chrono::steady_clock;

std::string reply() {
    std::string text = "## A long answer\n\n";
    int word = 0;
    while (text.size() < 40'000) {
        if (word % 150 == 149)
            text += "\n\n```cpp\nint main() { return " + std::to_string(word) +
                    "; }\n```\n\n- a bullet with **bold** and `code`\n";
        text += "word" + std::to_string(word);
        text += (word % 12 == 11) ? "\n" : " ";
        ++word;
    }
    return text;
}

// The engine: the reply in pieces of 20 bytes, one every 5 ms, each piece's time noted
// as it is handed to the client's token handler.
class StreamingEngine : public bench::ListingEngine {
public:
    explicit StreamingEngine(std::string text) : ListingEngine({LocalModel{"qwen3", 1}}), text_(std::move(text)) {}

    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler& onToken) override {
        // Only the reply is timed; a later request (the follow-up questions) is not.
        const bool timed = !replied_.exchange(true);
        auto next = SteadyTime::now();
        for (std::size_t position = 0; position < text_.size(); position += pieceSize) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(5);
            if (timed) {
                std::lock_guard lock(mutex);
                written.push_back({std::min(text_.size(), position + pieceSize), SteadyTime::now()});
            }
            onToken(std::string_view(text_).substr(position, pieceSize));
        }
        return text_;
    }

    static constexpr std::size_t pieceSize = 20;
    struct Piece {
        std::size_t end;  // bytes of the reply up to the end of this piece
        SteadyTime::time_point at;
    };
    std::mutex mutex;
    std::vector<Piece> written;

private:
    std::string text_;
    std::atomic<bool> replied_{false};
};

double milliseconds(SteadyTime::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void printSpread(const char* what, std::vector<double> values) {
    if (values.empty()) {
        std::printf("%s: none\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    double total = 0;
    for (double value : values) total += value;
    std::printf("%s: mean %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms over %zu\n", what,
                total / static_cast<double>(values.size()), values[values.size() / 2],
                values[std::min(values.size() - 1, values.size() * 99 / 100)], values.back(), values.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::runUnderSessionBus(argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    const std::string text = reply();
    auto engine = std::make_shared<StreamingEngine>(text);

    bench::BenchAppModel app;
    bench::chatWith(app, engine->listed, engine, "qwen3");
    bench::BenchView view(app.model, 900, 800);
    QQuickItem* content = bench::loadWorkspace(view, 900, 800, "TranscriptStream");
    if (!content) return 1;
    view.window.show();

    // When the reply's first piece reached the message list.
    auto* messages = app.model.conversations()->messages();
    SteadyTime::time_point firstInList{};
    bool firstInNextFrame = false;
    bool firstFrameSeen = false;
    QObject::connect(messages, &QAbstractItemModel::dataChanged, &view.window,
                     [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         if (!roles.contains(TessalConversationMessagesModel::ContentRole)) return;
                         if (firstInList == SteadyTime::time_point{}) firstInList = SteadyTime::now();
                     });

    // What the transcript shows of the reply at each frame.
    QPointer<TessalTranscriptItems> items;
    std::size_t shown = 0;
    std::size_t nextPiece = 0;
    std::vector<double> toScreen;
    auto shownLength = [&] {
        if (!items) items = content->findChild<TessalTranscriptItems*>();
        if (!items || items->rowCount() == 0) return std::size_t{0};
        const int last = items->rowCount() - 1;
        if (items->data(items->index(last), TessalTranscriptItems::MessageRoleRole).toString() != "assistant")
            return std::size_t{0};
        return static_cast<std::size_t>(items->displayContentAt(last).toUtf8().size());
    };
    QObject::connect(&view.window, &QQuickWindow::frameSwapped, &view.window, [&] {
        const auto now = SteadyTime::now();
        shown = std::max(shown, shownLength());
        if (firstInList != SteadyTime::time_point{} && !firstFrameSeen) {
            firstFrameSeen = true;
            firstInNextFrame = shown > 0;
        }
        std::lock_guard lock(engine->mutex);
        for (; nextPiece < engine->written.size() && engine->written[nextPiece].end <= shown; ++nextPiece)
            toScreen.push_back(milliseconds(now - engine->written[nextPiece].at));
    });

    QElapsedTimer clock;
    clock.start();
    qint64 lastProbe = 0;
    qint64 longestStall = 0;
    qint64 longestStallAt = 0;
    std::size_t piecesBeforeLongestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastProbe > 0 && app.model.isGenerating() && now - lastProbe - 4 > longestStall) {
            longestStall = now - lastProbe - 4;
            longestStallAt = now;
            std::lock_guard lock(engine->mutex);
            piecesBeforeLongestStall = engine->written.size();
        }
        lastProbe = now;
    });
    probe.start(4);

    QTimer::singleShot(500, &view.window, [&] {
        app.model.composer()->setDraft("Explain it at length, please.");
        app.model.sending()->send();
    });
    bool started = false;
    QTimer finished;
    QObject::connect(&finished, &QTimer::timeout, [&] {
        if (app.model.isGenerating()) started = true;
        if (started && !app.model.isGenerating()) {
            finished.stop();
            // The last frames.
            QTimer::singleShot(300, qApp, &QCoreApplication::quit);
        }
    });
    finished.start(50);
    QTimer::singleShot(60'000, &application, [] { QCoreApplication::exit(1); });
    if (application.exec() != 0) {
        std::fprintf(stderr, "the reply did not finish on screen (%zu of %zu bytes shown)\n", shown, text.size());
        return 1;
    }

    std::printf("reply: %zu bytes in %zu pieces; %zu bytes and %zu pieces seen on screen\n", text.size(),
                engine->written.size(), shown, toScreen.size());
    std::printf("first piece on screen in the frame after it reached the message list: %s\n",
                firstInNextFrame ? "yes" : "NO");
    printSpread("piece from the engine to the screen", toScreen);
    std::printf(
        "longest main-thread stall while streaming: %lld ms, ending %lld ms after the send, %zu pieces written by "
        "then\n",
        static_cast<long long>(longestStall), static_cast<long long>(longestStallAt - 500), piecesBeforeLongestStall);
    return 0;
}
