// A send in a heavy chat as the user makes it, in the real window: the chat opened as the first
// chat after start, a question typed and sent with Return to a local model without vision, its
// reply streamed to its end, and a second and a third question the same way. Reports the process's resident
// memory with the chat open before the send and once each reply has ended (budget: back within
// 10 MB of the open chat's; 120 MB with one chat open), the time from Return to the chat request
// at the engine (images already read are not read again at the second send), from Return to the
// history file holding the question (budget: as soon as a reply's end is written), from the
// reply's end to the file holding the reply, and the main thread's longest event from Return to
// the reply's end (budget: 16 ms). The chat is the first argument:
//   images  300 messages, 100 questions with two pictures of text each (200 image rows)
//   blank   a greeting, and a question with one picture that holds no text
//   lines   20 replies of one 100 KB line each, and 50 code blocks among them (2.1 MB)
//   long    5,000 messages
// Run by hand under a display from a Release build:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build-rel/bench/ChatSendMemoryBench images
// Under CHAT_SEND_EXIT_AFTER=N it ends at once after send N, for a heap profiler (heaptrack).

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestsystem.h>
#include <malloc.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/BenchChats.h"
#include "Support/PngBytes.h"
#include "Support/ResidentMemory.h"
#include "Support/ScriptedQwen.h"
#include "Support/SessionBus.h"
#include "Support/WorkspaceBench.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace {

using namespace tessal;
using SteadyTime = std::chrono::steady_clock;

double milliseconds(SteadyTime::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Under CHAT_SEND_MAPS, the resident memory of each kind of mapping (the heap, anonymous
// memory, each library), the largest first, and after a send what grew since the open chat.
void printMappings(const char* when) {
    if (!qEnvironmentVariableIsSet("CHAT_SEND_MAPS")) return;
    std::ifstream maps("/proc/self/smaps");
    std::map<std::string, long> kilobytes;
    std::string line;
    std::string name;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:") {
            long size = 0;
            fields >> size;
            kilobytes[name] += size;
        } else if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string skip;
            for (int field = 0; field < 4; ++field) fields >> skip;
            name.clear();
            fields >> name;
            if (name.empty()) name = "[anonymous]";
        }
    }
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [mapping, size] : kilobytes) sorted.emplace_back(size, mapping);
    // Each anonymous mapping of more than a mebibyte on its own, with its size.
    if (qEnvironmentVariableIsSet("CHAT_SEND_ANONYMOUS")) {
        std::ifstream again("/proc/self/smaps");
        std::string range;
        bool anonymous = false;
        while (std::getline(again, line)) {
            std::istringstream fields(line);
            std::string first;
            fields >> first;
            if (first.find('-') != std::string::npos && first.back() != ':') {
                std::string skip;
                for (int field = 0; field < 4; ++field) fields >> skip;
                std::string mapped;
                fields >> mapped;
                anonymous = mapped.empty();
                range = first;
            } else if (first == "Rss:" && anonymous) {
                long size = 0;
                fields >> size;
                if (size > 1024) std::printf("    anonymous %s: %.1f MiB resident\n", range.c_str(), size / 1024.0);
            }
        }
    }
    std::sort(sorted.rbegin(), sorted.rend());
    // What grew since the open chat, each kind by itself: what the send left resident.
    static std::map<std::string, long> atOpen;
    if (atOpen.empty()) {
        atOpen = kilobytes;
    } else {
        std::vector<std::pair<long, std::string>> grown;
        for (const auto& [mapping, size] : kilobytes)
            if (const long more = size - (atOpen.contains(mapping) ? atOpen[mapping] : 0); more >= 100)
                grown.emplace_back(more, mapping);
        std::sort(grown.rbegin(), grown.rend());
        std::printf("grown since the open chat (each from 0.1 MiB):\n");
        for (const auto& [more, mapping] : grown) std::printf("  %+7.1f MiB %s\n", more / 1024.0, mapping.c_str());
    }
    const auto heap = mallinfo2();
    // The threads by name; after a send, those more than at the open chat.
    std::map<std::string, int> named;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        std::getline(comm, threadName);
        ++named[threadName];
    }
    int threads = 0;
    for (const auto& [threadName, count] : named) threads += count;
    static std::map<std::string, int> namedAtOpen;
    if (namedAtOpen.empty())
        namedAtOpen = named;
    else
        for (const auto& [threadName, count] : named)
            if (count > namedAtOpen[threadName])
                std::printf("  %d more thread(s) named \"%s\"\n", count - namedAtOpen[threadName], threadName.c_str());
    std::printf("mappings %s (allocated %.1f MiB, free in the heaps %.1f MiB, mapped blocks %.1f MiB, %d threads):\n",
                when, heap.uordblks / 1048576.0, heap.fordblks / 1048576.0, heap.hblkhd / 1048576.0, threads);
    for (std::size_t index = 0; index < std::min<std::size_t>(14, sorted.size()); ++index)
        std::printf("  %7.1f MiB %s\n", sorted[index].first / 1024.0, sorted[index].second.c_str());
}

// A screenshot-like PNG of about 40 KB: two lines of text over a noisy band, or the band
// alone when `text` is empty.
std::string picture(const QString& text, quint32 seed) {
    QImage image(900, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QRandomGenerator random(seed);
    for (int y = 300; y < 380; y += 4)
        for (int x = 0; x < 900; x += 4)
            painter.fillRect(x, y, 4, 4,
                             QColor::fromRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
    if (!text.isEmpty()) {
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(36);
        painter.setFont(font);
        painter.drawText(40, 90, text);
        painter.drawText(40, 170, QStringLiteral("Total due 2048 paid"));
    }
    painter.end();
    return bench::pngBytes(image);
}

TessalImageAttachment pictureAttachment(const QString& text, quint32 seed) {
    return TessalImageAttachment(Uuid::random(), "screenshot " + std::to_string(seed) + ".png", "image/png",
                                 picture(text, seed));
}

Conversation imagesChat() {
    Conversation chat = bench::emptyChat("Receipts");
    for (int turn = 0; turn < 150; ++turn) {
        std::vector<TessalImageAttachment> images;
        if (turn % 3 != 2)
            for (int index = 0; index < 2; ++index)
                images.push_back(pictureAttachment(QStringLiteral("Receipt %1 of the month").arg(turn * 2 + index),
                                                   static_cast<quint32>(turn * 2 + index)));
        chat.messages.push_back(
            ChatMessage::make(TessalChatMessageRole::user, "What does this say? " + std::to_string(turn), images));
        chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant,
                                                  "It is a receipt, number " + std::to_string(turn) + ", paid."));
    }
    return chat;
}

Conversation blankChat() {
    Conversation chat = bench::greetingChat("A blank picture");
    chat.messages.push_back(
        ChatMessage::make(TessalChatMessageRole::user, "What is in this picture?", {pictureAttachment(QString(), 7)}));
    chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant, "No text was recognized in it."));
    return chat;
}

Conversation linesChat() {
    Conversation chat = bench::emptyChat("Long lines");
    for (int reply = 0; reply < 20; ++reply) {
        std::string line;
        for (int word = 0; line.size() < 100'000; ++word) line += "token" + std::to_string(word) + " ";
        std::string content = line;
        for (int block = 0; block < (reply % 2 ? 3 : 2); ++block)
            content += "\n\n```cpp\nint value" + std::to_string(block) + " = " + std::to_string(reply) + ";\n```";
        bench::addExchange(chat, "Question " + std::to_string(reply), content);
    }
    return chat;
}

Conversation longChat() {
    Conversation chat = bench::emptyChat("A long chat");
    for (int reply = 0; reply < 2'500; ++reply)
        bench::addExchange(chat, "Question " + std::to_string(reply) + ": how does this part work?",
                           reply % 3 == 0 ? "## Answer\n\n```cpp\nint main() { return " + std::to_string(reply) +
                                                "; }\n```\n\n- one\n- two"
                                          : "A plain answer with **bold**, `code` and a [link](https://example.org).");
    return chat;
}

// Watches the history file on its own thread: the first time it holds `marker` after `since`.
class FileWatch {
public:
    explicit FileWatch(std::filesystem::path file) : file_(std::move(file)) {
        thread_ = std::thread([this] { run(); });
    }
    ~FileWatch() {
        stop_ = true;
        thread_.join();
    }
    void look(std::string marker) {
        std::lock_guard lock(mutex_);
        marker_ = std::move(marker);
        found_ = {};
        lastSeen_ = {};
    }
    std::optional<SteadyTime::time_point> found() {
        std::lock_guard lock(mutex_);
        return found_;
    }

private:
    void run() {
        while (!stop_) {
            std::string marker;
            {
                std::lock_guard lock(mutex_);
                if (!found_) marker = marker_;
            }
            struct stat info {};
            if (!marker.empty() && ::stat(file_.c_str(), &info) == 0) {
                const std::pair<ino_t, long long> seen{info.st_ino,
                                                       info.st_mtim.tv_nsec + info.st_mtim.tv_sec * 1'000'000'000LL};
                if (seen != lastSeen_) {
                    const auto at = SteadyTime::now();
                    const bool holds = fileHolds(marker);
                    std::lock_guard lock(mutex_);
                    lastSeen_ = seen;
                    if (marker == marker_ && holds) found_ = at;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    // Read through a mapping of the file, which leaves nothing resident once unmapped: a copy
    // in this thread's heap (the history's size) would stay and be counted as the program's.
    bool fileHolds(const std::string& marker) const {
        QFile file(QString::fromStdString(file_.string()));
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
        const uchar* mapped = file.map(0, file.size());
        if (!mapped) return false;
        const std::string_view text(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(file.size()));
        const bool holds = text.find(marker) != std::string_view::npos;
        file.unmap(const_cast<uchar*>(mapped));
        return holds;
    }

    std::filesystem::path file_;
    std::mutex mutex_;
    std::string marker_;
    std::optional<SteadyTime::time_point> found_;
    std::pair<ino_t, long long> lastSeen_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Every event the main thread handles: the longest while `watching`.
struct TimingApplication : QGuiApplication {
    using QGuiApplication::QGuiApplication;
    bool watching = false;
    double longest = 0;
    int depth = 0;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!watching || depth > 0) return QGuiApplication::notify(receiver, event);
        const auto start = SteadyTime::now();
        ++depth;
        const bool handled = QGuiApplication::notify(receiver, event);
        --depth;
        longest = std::max(longest, milliseconds(SteadyTime::now() - start));
        return handled;
    }
};

std::string after(const std::optional<SteadyTime::time_point>& at, SteadyTime::time_point since) {
    if (!at) return "never";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", milliseconds(*at - since));
    return text;
}

void waitFor(const std::function<bool()>& done, int timeoutMs = 120'000) {
    const auto until = SteadyTime::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && SteadyTime::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char* argv[]) {
    tessal::bench::runUnderSessionBus(argc, argv);
    TimingApplication application(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "images";

    test::OllamaScriptedEngine engine;
    engine.setKeepAliveMaxCount(1'000'000);
    // A model that reads text only: its list entry names its capabilities. Under
    // CHAT_SEND_VISION it sees images, so that no text is recognised.
    const std::string capabilities = qEnvironmentVariableIsSet("CHAT_SEND_VISION")
                                         ? R"(["completion","tools","vision"])"
                                         : R"(["completion","tools"])";
    bench::answerQwenModel(engine, capabilities);
    std::atomic<SteadyTime::rep> arrived{0};
    engine.setArrivalLogger([&](const test::RecordedHttpRequest& request) {
        SteadyTime::rep none = 0;
        if (request.path == "/api/chat")
            arrived.compare_exchange_strong(none, SteadyTime::now().time_since_epoch().count());
    });
    // Each chat request's reply names its number; the send's own reply is its first request.
    std::atomic<int> reply{0};
    std::atomic<int> sendsReply{0};
    engine.route("POST", "/api/chat", [&reply, &sendsReply](const httplib::Request&, httplib::Response& response) {
        auto next = std::make_shared<int>(0);
        const int number = ++reply;
        int none = 0;
        sendsReply.compare_exchange_strong(none, number);
        response.set_chunked_content_provider(
            "application/x-ndjson", [next, number](std::size_t, httplib::DataSink& sink) {
                const bool last = *next == 20;
                const std::string piece =
                    *next == 0 ? "Reply" + std::to_string(number) + "end " : "more words of the answer ";
                const std::string text = bench::qwenChatLine(piece, last);
                ++*next;
                sink.write(text.data(), text.size());
                if (last) sink.done();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return true;
            });
    });
    if (!engine.start()) {
        std::fprintf(stderr, "the scripted engine did not start\n");
        return 1;
    }

    Uuid chatID;
    auto history = [&] {
        Conversation chat = which == "blank"   ? blankChat()
                            : which == "lines" ? linesChat()
                            : which == "long"  ? longChat()
                                               : imagesChat();
        chatID = chat.id;
        return std::vector<Conversation>{chat, bench::greetingChat("A short chat")};
    };
    bench::BenchAppModel app(history());
    bench::chatWith(app, {LocalModel{"qwen3", 5}}, std::make_shared<OllamaClient>(engine.baseURL()), "qwen3");
    const auto historyFile = std::filesystem::path(app.folder.path().toStdString()) / "c.json";
    bench::BenchView view(app.model, 1200, 800);
    QQuickItem* content = bench::loadWorkspace(view, 1200, 800, "ChatSendMemory");
    if (!content) return 1;
    if (!bench::showActive(view)) return 1;
    QQuickItem* field = bench::composerField(content);
    if (!field) return 1;
    QTest::qWait(500);
    app.model.conversations()->selectConversation(QString::fromStdString(chatID.text()));
    QTest::qWait(3000);
    const double open = bench::residentMiB();
    std::printf("chat \"%s\": resident memory with the chat open %.1f MiB\n", which.c_str(), open);
    printMappings("with the chat open");
    // The copy of the chat's messages that a send hands to its worker, made on the main thread.
    if (const auto* chat = app.model.selectedConversation()) {
        const auto start = SteadyTime::now();
        const std::vector<ChatMessage> copy = chat->messages;
        const double shared = milliseconds(SteadyTime::now() - start);
        // What it cost when every copy carried its pictures' bytes.
        const auto again = SteadyTime::now();
        std::vector<std::string> pictures;
        for (const auto& message : chat->messages)
            if (message.images)
                for (const auto& image : *message.images) pictures.push_back(image.data.str());
        const double bytes = milliseconds(SteadyTime::now() - again);
        std::printf(
            "the send's copy of the chat's %zu messages: %.2f ms on the main thread (its %zu pictures' bytes copied "
            "apart: %.2f ms more)\n",
            copy.size(), shared, pictures.size(), bytes);
    }

    FileWatch watch(historyFile);
    for (int send = 1; send <= 3; ++send) {
        const std::string question = "Question number " + std::to_string(send) + " of the bench, kept on disk";
        app.model.composer()->setDraft(question);
        field->forceActiveFocus();
        watch.look(question);
        arrived = 0;
        sendsReply = 0;
        application.longest = 0;
        application.watching = true;
        const auto pressed = SteadyTime::now();
        QTest::keyPress(&view.window, Qt::Key_Return);
        QTest::keyRelease(&view.window, Qt::Key_Return);
        waitFor([&] { return watch.found().has_value() && (arrived.load() != 0 || !app.model.isGenerating()); });
        const auto questionSaved = watch.found();
        waitFor([&] { return !app.model.isGenerating(); });
        const auto ended = SteadyTime::now();
        application.watching = false;
        const double longest = application.longest;
        std::optional<SteadyTime::time_point> replySaved;
        if (sendsReply.load() != 0) {
            watch.look("Reply" + std::to_string(sendsReply.load()) + "end more words");
            waitFor([&] { return watch.found().has_value(); }, 10'000);
            replySaved = watch.found();
        }
        QTest::qWait(1000);
        const double oneSecond = bench::residentMiB();
        QTest::qWait(4000);
        const double fiveSeconds = bench::residentMiB();
        std::printf(
            "send %d: Return to the chat request %.1f ms (-1: none was sent), Return to the question in the history "
            "file %s, the "
            "reply's end to the reply in the file %s; longest main-thread event %.1f ms; resident memory 1 s after "
            "the reply %.1f MiB, 5 s after %.1f MiB (%+.1f MiB from the open chat)\n",
            send,
            arrived.load() ? milliseconds(SteadyTime::time_point(SteadyTime::duration(arrived.load())) - pressed)
                           : -1.0,
            after(questionSaved, pressed).c_str(), after(replySaved, ended).c_str(), longest, oneSecond, fiveSeconds,
            fiveSeconds - open);
        printMappings("after the reply");
        // Under CHAT_SEND_EXIT_AFTER, the process ends here without freeing anything, so that a
        // heap profiler lists what is held now as left at the end.
        if (qEnvironmentVariableIntValue("CHAT_SEND_EXIT_AFTER") == send) {
            std::fflush(stdout);
            std::_Exit(0);
        }
        // What is left once the heaps' free pages are handed back: the rest is held.
        if (qEnvironmentVariableIsSet("CHAT_SEND_MAPS")) {
            malloc_trim(0);
            std::printf(
                "after a trim of every heap: %.1f MiB (%+.1f MiB from the open chat); the saves' kept text "
                "%.1f MiB\n",
                bench::residentMiB(), bench::residentMiB() - open,
                TessalConversationHistoryStore::keptSaveBytes() / 1048576.0);
        }
    }
    return 0;
}
