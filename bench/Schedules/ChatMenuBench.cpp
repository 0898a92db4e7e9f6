// The chat header's menu as it is read at every send and every reply's end, on the main
// thread: `chatMenu` for a chat of 1,000 messages (five replies of 40 KB) and for one of
// 20 replies of a 100 KB line, both selected in turn, and `scheduleChat`, which builds the
// scheduling prompt when the user schedules. Reports the median and the longest of 200
// reads each (budget: none over 16 ms, and a read should cost a small share of a frame).
// Run by hand from a Release build: build-rel/bench/ChatMenuBench

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Support/BenchChats.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Schedules/TessalSchedulesModel.h"

namespace {

using namespace tessal;

std::string filled(std::size_t size, const char* word) {
    std::string text;
    for (int index = 0; text.size() < size; ++index) text += std::string(word) + std::to_string(index) + " ";
    return text;
}

Conversation longChat() {
    Conversation chat = bench::emptyChat("A long chat");
    const std::string big = filled(40'000, "word");
    for (int reply = 0; reply < 500; ++reply)
        bench::addExchange(chat, "Question " + std::to_string(reply) + ": how does it work?",
                           reply % 100 == 99 ? big : "A plain answer with **bold** for " + std::to_string(reply));
    return chat;
}

Conversation longLines() {
    Conversation chat = bench::emptyChat("Long reply lines");
    const std::string line = filled(100'000, "*ä*");
    for (int i = 0; i < 20; ++i) bench::addExchange(chat, "One more line, please.", line);
    return chat;
}

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.3f ms, max %.3f ms over %zu (budget 16 ms)\n", what, values[values.size() / 2],
                values.back(), values.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    const std::vector<Conversation> chats{longChat(), longLines()};
    bench::BenchAppModel app(chats, true);
    // Connected to an engine that lists a model, in the chats' own mode: quiet enough to schedule.
    app.listFromEngine(bench::generatedModels(1, 4'000'000'000, 0));
    app.model.conversations()->selectComposerMode(QStringLiteral("Chat"));
    auto* actions = app.model.conversations()->actions();
    for (const auto& chat : chats) {
        const QString id = QString::fromStdString(chat.id.text());
        app.model.conversations()->selectConversation(id);
        QCoreApplication::processEvents();
        bool schedulable = false;
        std::vector<double> reads;
        for (int round = 0; round < 200; ++round) {
            QElapsedTimer clock;
            clock.start();
            schedulable = actions->chatMenu(id).value(QStringLiteral("canSchedule")).toBool();
            reads.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("%s (can be scheduled: %s)\n", chat.title.c_str(), schedulable ? "yes" : "no");
        report("  chatMenu", reads);
        std::vector<double> schedules;
        int editors = 0;
        QObject::connect(app.model.schedules(), &TessalSchedulesModel::scheduledTaskEditorRequested, &application,
                         [&editors](QObject* editor) {
                             ++editors;
                             editor->deleteLater();
                         });
        for (int round = 0; round < 20; ++round) {
            QElapsedTimer clock;
            clock.start();
            app.model.schedules()->scheduleChat(id);
            schedules.push_back(clock.nsecsElapsed() / 1e6);
        }
        QCoreApplication::processEvents();
        std::printf("  scheduleChat opened %d editors\n", editors);
        report("  scheduleChat", schedules);
        QObject::disconnect(app.model.schedules(), &TessalSchedulesModel::scheduledTaskEditorRequested, &application,
                            nullptr);
    }
    return 0;
}
