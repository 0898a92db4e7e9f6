// A day of use in the real window, as memory sees it: five chats (one with 200 pictures, one of
// 1,000 messages, one of long code replies, two short ones) with a question sent with Return in
// each, switching chats between sends, then a side chat opened, asked once and closed, and the
// Models sheet opened and closed with Escape; one such cycle after another (6 by default: 30
// sends), the end measured 10 s after the last. Reports the resident memory after each cycle and
// at the end (budget: 120 MB with one chat open, and no growth from cycle to cycle), what the
// Models sheet and the side chat keep once closed, resident and still allocated in the heaps
// (budget: nothing), and, from the second cycle to the end, the growth of the main heap and of
// the worker threads' heaps (budget: nothing). Under DAY_HEAPS it also says what each close
// kept of each kind of memory, and at the end each heap's size and what lies free in it.
// Run by hand under a display from a Release build:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-rel/bench/DayOfUseMemoryBench [cycles]

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestsystem.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/StartHeap.h"
#include "Support/AppViewBench.h"
#include "Support/BenchChats.h"
#include "Support/PngBytes.h"
#include "Support/ResidentMemory.h"
#include "Support/ScriptedQwen.h"
#include "Support/SessionBus.h"
#include "Support/WorkspaceBench.h"
#include "Tessal/Shell/TessalWindowManager.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace {

using namespace tessal;
using SteadyTime = std::chrono::steady_clock;

// The resident memory of the main heap and of the worker threads' heaps, in MiB: glibc makes
// each thread heap an anonymous mapping aligned to 64 MiB (the main heap is "[heap]").
struct Heaps {
    double main = 0;
    double workers = 0;
    int workerHeaps = 0;
    double largestWorker = 0;
    // Other anonymous memory (the JavaScript heap, the renderer's buffers, mapped blocks).
    double otherAnonymous = 0;
    // What is allocated in every heap, resident or not.
    double allocated = 0;
};

Heaps heaps() {
    Heaps found;
    found.allocated = static_cast<double>(mallinfo2().uordblks) / 1048576.0;
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    enum { other, mainHeap, workerHeap, anonymous } kind = other;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string skip;
            for (int field = 0; field < 4; ++field) fields >> skip;
            std::string name;
            fields >> name;
            const unsigned long long start = std::stoull(first.substr(0, first.find('-')), nullptr, 16);
            kind = name == "[heap]"                             ? mainHeap
                   : name.empty() && start % (64ULL << 20) == 0 ? workerHeap
                   : name.empty()                               ? anonymous
                                                                : other;
        } else if (first == "Rss:" && kind != other) {
            long kilobytes = 0;
            fields >> kilobytes;
            if (kind == mainHeap) {
                found.main += kilobytes / 1024.0;
            } else if (kind == anonymous) {
                found.otherAnonymous += kilobytes / 1024.0;
            } else if (kilobytes > 0) {
                found.workers += kilobytes / 1024.0;
                ++found.workerHeaps;
                found.largestWorker = std::max(found.largestWorker, kilobytes / 1024.0);
            }
        }
    }
    return found;
}

std::string picture(int number) {
    QImage image(900, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRandomGenerator random(static_cast<quint32>(number));
    for (int y = 300; y < 380; y += 4)
        for (int x = 0; x < 900; x += 4)
            painter.fillRect(x, y, 4, 4,
                             QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(36);
    painter.setFont(font);
    painter.drawText(40, 90, QStringLiteral("Receipt %1 of the month").arg(number));
    painter.end();
    return bench::pngBytes(image);
}

Conversation imagesChat() {
    Conversation chat = bench::emptyChat("Receipts");
    for (int turn = 0; turn < 100; ++turn) {
        std::vector<TessalImageAttachment> images;
        for (int index = 0; index < 2; ++index)
            images.emplace_back(Uuid::random(), "receipt " + std::to_string(turn * 2 + index) + ".png", "image/png",
                                picture(turn * 2 + index));
        chat.messages.push_back(
            ChatMessage::make(TessalChatMessageRole::user, "What does this say? " + std::to_string(turn), images));
        chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant, "A receipt, paid."));
    }
    return chat;
}

// 30 code replies of 400 lines each.
Conversation codeChat() {
    Conversation chat = bench::emptyChat("Code");
    for (int reply = 0; reply < 30; ++reply) {
        std::string content = "Here it is:\n\n```cpp\n";
        for (int row = 0; row < 400; ++row)
            content += "int value" + std::to_string(row) + " = compute(" + std::to_string(reply) + ", " +
                       std::to_string(row) + ");\n";
        content += "```\n";
        bench::addExchange(chat, "Write the code " + std::to_string(reply), content);
    }
    return chat;
}

void waitFor(const std::function<bool()>& done, int timeoutMs = 60'000) {
    const auto until = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && SteadyTime::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QQuickWindow* topLevelNamed(const QString& name) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == name && window->isVisible()) return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::runUnderSessionBus(argc, argv);
    QGuiApplication application(argc, argv);
    const int cycles = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;

    test::OllamaScriptedEngine engine;
    engine.setKeepAliveMaxCount(1'000'000);
    // Every request holds the chat's history: kept, they would grow the process at each send.
    engine.setKeepsRequestBodies(false);
    const std::string capabilities = R"(["completion","tools"])";
    bench::answerQwenModel(engine, capabilities);
    // A question asking for code gets 300 lines of it, the others a short answer.
    engine.route("POST", "/api/chat", [](const httplib::Request& request, httplib::Response& response) {
        const bool code = request.body.find("Write the code") != std::string::npos;
        auto next = std::make_shared<int>(0);
        response.set_chunked_content_provider(
            "application/x-ndjson", [next, code](std::size_t, httplib::DataSink& sink) {
                const int pieces = code ? 60 : 20;
                const bool last = *next == pieces;
                std::string piece = "more words of the answer ";
                if (code && *next == 0) piece = "```cpp\\n";
                if (code && *next > 0)
                    for (int row = 0; row < 5; ++row)
                        piece += "int value" + std::to_string(*next * 5 + row) + " = compute(1, 2);\\n";
                const std::string text = bench::qwenChatLine(piece, last);
                ++*next;
                sink.write(text.data(), text.size());
                if (last) sink.done();
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                return true;
            });
    });
    if (!engine.start()) {
        std::fprintf(stderr, "the scripted engine did not start\n");
        return 1;
    }

    std::vector<Conversation> chats{imagesChat(), bench::thousandMessageChat("A thousand messages"), codeChat(),
                                    bench::greetingChat("A short chat"), bench::greetingChat("Another short chat")};
    std::vector<QString> ids;
    for (const auto& chat : chats) ids.push_back(QString::fromStdString(chat.id.text()));
    bench::BenchAppModel app(chats);
    chats.clear();
    bench::chatWith(app, {LocalModel{"qwen3", 5}}, std::make_shared<OllamaClient>(engine.baseURL()), "qwen3");
    bench::BenchView view(app.model, 1200, 800);
    TessalWindowManager windows(view.engine);
    view.context.setWindows(&windows);
    // The main window's page with its sheets, as the application shows it.
    QQuickItem* content = view.load("ContentView { width: 1200; height: 800 }", "DayOfUse");
    if (!content) {
        std::fprintf(stderr, "no content view: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    if (!bench::showActive(view)) return 1;
    QQuickItem* field = bench::composerField(content);
    if (!field) return 1;
    QTest::qWait(500);
    // As the application's start ends.
    start_heap::endReserve();

    auto send = [&](int chat, const std::string& question) {
        app.model.conversations()->selectConversation(ids[chat]);
        QTest::qWait(300);
        app.model.composer()->setDraft(question);
        field->forceActiveFocus();
        QTest::keyPress(&view.window, Qt::Key_Return);
        QTest::keyRelease(&view.window, Qt::Key_Return);
        waitFor([&] { return app.model.isGenerating(); }, 5'000);
        waitFor([&] { return !app.model.isGenerating(); });
        QTest::qWait(200);
    };
    // What closing the window left, 3 s after.
    auto settled = [&] {
        QTest::qWait(3000);
        return bench::residentMiB();
    };
    // What is still allocated in the heaps goes to `allocated`; under DAY_HEAPS each part.
    auto kept = [&](const char* what, const Heaps& before, const Heaps& after, std::vector<double>& allocated) {
        allocated.push_back(after.allocated - before.allocated);
        if (qEnvironmentVariableIsSet("DAY_HEAPS"))
            std::printf(
                "  %s kept: allocated %+.1f MiB; main heap %+.1f MiB, worker heaps %+.1f MiB, other anonymous %+.1f "
                "MiB; %d windows, %d objects under the engine\n",
                what, after.allocated - before.allocated, after.main - before.main, after.workers - before.workers,
                after.otherAnonymous - before.otherAnonymous, int(QGuiApplication::allWindows().size()),
                int(view.engine.findChildren<QObject*>().size()));
    };
    std::vector<double> sheetKept;
    std::vector<double> sideChatKept;
    std::vector<double> sheetAllocated;
    std::vector<double> sideChatAllocated;
    auto sideChat = [&] {
        const double before = settled();
        const Heaps heapsBefore = heaps();
        const QString created = app.model.sideChats()->windows()->newSideChat(ids[3]);
        if (created.isEmpty()) {
            std::fprintf(stderr, "no side chat\n");
            sideChatKept.push_back(0);
            sideChatAllocated.push_back(0);
            return;
        }
        windows.openConversation(created);
        waitFor([] { return topLevelNamed(QStringLiteral("conversationWindow")) != nullptr; }, 5'000);
        QTest::qWait(500);
        if (auto* session =
                qobject_cast<TessalSideChatSession*>(app.model.sideChats()->windows()->sessionFor(created))) {
            session->setDraftText(QStringLiteral("A question on the side"));
            session->send();
            waitFor([&] { return session->isGenerating(); }, 5'000);
            waitFor([&] { return !session->isGenerating(); });
        }
        QTest::qWait(300);
        if (QQuickWindow* window = topLevelNamed(QStringLiteral("conversationWindow")))
            window->close();
        else
            std::fprintf(stderr, "the side chat did not open\n");
        sideChatKept.push_back(settled() - before);
        kept("the side chat", heapsBefore, heaps(), sideChatAllocated);
    };
    auto modelsSheet = [&] {
        const double before = settled();
        const Heaps heapsBefore = heaps();
        app.model.navigation()->setShowSetup(true);
        waitFor([] { return topLevelNamed(QStringLiteral("setupSheetWindow")) != nullptr; }, 5'000);
        QTest::qWait(800);
        if (!topLevelNamed(QStringLiteral("setupSheetWindow"))) std::fprintf(stderr, "the Models sheet did not open\n");
        if (QQuickWindow* sheet = topLevelNamed(QStringLiteral("setupSheetWindow"))) {
            sheet->requestActivate();
            QTest::qWaitForWindowActive(sheet, 1000);
            QTest::keyClick(sheet, Qt::Key_Escape);
            QTest::qWait(300);
            if (sheet == topLevelNamed(QStringLiteral("setupSheetWindow"))) sheet->close();
        }
        view.window.requestActivate();
        sheetKept.push_back(settled() - before);
        kept("the Models sheet", heapsBefore, heaps(), sheetAllocated);
    };

    std::printf("resident memory at the start %.1f MiB\n", bench::residentMiB());
    Heaps second;
    int sent = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (cycle == 2) second = heaps();
        for (int chat = 0; chat < 5; ++chat)
            send(chat, (chat == 2 ? "Write the code for part " : "Question ") + std::to_string(++sent));
        sideChat();
        send(1, "Question " + std::to_string(++sent) + " after the side chat");
        modelsSheet();
        const Heaps now = heaps();
        std::printf(
            "cycle %d (%d sends): resident %.1f MiB, allocated %.1f MiB; main heap %.1f MiB, %d worker heaps "
            "%.1f MiB; the closed side chat kept %+.1f MiB, the closed Models sheet %+.1f MiB\n",
            cycle, sent, bench::residentMiB(), now.allocated, now.main, now.workerHeaps, now.workers,
            sideChatKept.back(), sheetKept.back());
        std::fflush(stdout);
    }
    QTest::qWait(10'000);
    const Heaps end = heaps();
    auto range = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        char text[64];
        std::snprintf(text, sizeof text, "%+.1f to %+.1f MiB", values.front(), values.back());
        return std::string(text);
    };
    std::printf("end, 10 s after the last send: resident %.1f MiB\n", bench::residentMiB());
    std::printf(
        "kept by the Models sheet once closed: %s resident, %s allocated; by a closed side chat: %s resident, %s "
        "allocated\n",
        range(sheetKept).c_str(), range(sheetAllocated).c_str(), range(sideChatKept).c_str(),
        range(sideChatAllocated).c_str());
    std::printf(
        "from the second cycle to the end: main heap %+.1f MiB, worker heaps %+.1f MiB (%d heaps, the largest "
        "%.1f MiB resident)\n",
        end.main - second.main, end.workers - second.workers, end.workerHeaps, end.largestWorker);
    // Under DAY_HEAPS, each heap of more than a mebibyte: its size and what lies free in it.
    if (qEnvironmentVariableIsSet("DAY_HEAPS")) {
        char* text = nullptr;
        std::size_t length = 0;
        if (FILE* stream = open_memstream(&text, &length)) {
            malloc_info(0, stream);
            std::fclose(stream);
            std::istringstream lines(std::string(text, length));
            std::free(text);
            std::string line;
            std::string heap;
            long freeBytes = 0;
            while (std::getline(lines, line)) {
                auto value = [&line](const char* key) {
                    const auto at = line.find(key);
                    return at == std::string::npos ? 0L : std::atol(line.c_str() + at + std::strlen(key));
                };
                if (line.find("<heap nr=") != std::string::npos) {
                    heap = std::to_string(value("nr=\""));
                    freeBytes = 0;
                } else if (line.find("<total type=") != std::string::npos && !heap.empty()) {
                    freeBytes += value("size=\"");
                } else if (line.find("<system type=\"current\"") != std::string::npos && !heap.empty()) {
                    if (const long current = value("size=\""); current > (1L << 20))
                        std::printf("  heap %s: %.1f MiB, %.1f MiB of it free\n", heap.c_str(), current / 1048576.0,
                                    freeBytes / 1048576.0);
                    heap.clear();
                }
            }
        }
    }
    return 0;
}
