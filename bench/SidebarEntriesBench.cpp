// The sidebar's entries over 10,000 chats, 200 projects and 100 folders five levels
// deep: a full build without a search, each keystroke of a search typed and cleared
// (the folded texts cached between builds, as the list keeps its builder), and the
// chat records taken when the chats' metadata changes. Then the same keystrokes in the
// application's sidebar view over an application model holding those chats: from the
// search text's change to the window's first frame after the list applied the build
// (budget 16 ms), with the software renderer. Run from a Release build (a display, or
// QT_QPA_PLATFORM=offscreen):
//   build-release/bench/SidebarEntriesBench

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Support/AppViewBench.h"
#include "Tessal/Sidebar/TessalSidebarEntriesModel.h"
#include "TessalApp/Sidebar/TessalSidebarEntries.h"

namespace tessal {
namespace {

struct Fixture {
    SidebarOrganization organization;
    std::vector<Conversation> conversations;
    std::vector<TessalSidebarChatRecord> records;

    Fixture() {
        std::vector<Uuid> folders;
        for (int top = 0; top < 20; ++top) {
            std::optional<Uuid> parent;
            for (int depth = 0; depth < 5; ++depth) {
                parent =
                    organization.createFolder("Folder " + std::to_string(top) + "." + std::to_string(depth), parent);
                folders.push_back(*parent);
            }
        }
        std::vector<std::string> projects;
        for (int i = 0; i < 200; ++i) {
            projects.push_back("/home/user/work/client" + std::to_string(i % 40) + "/project" + std::to_string(i));
            organization.updateProject(projects.back(), "Project " + std::to_string(i), {projects.back()});
            organization.setProjectExpanded(projects.back(), true);
            if (i % 4 == 0) organization.move(SidebarItem::project(projects.back()), folders[i % folders.size()]);
        }
        for (int i = 0; i < 10'000; ++i) {
            Conversation chat;
            chat.id = Uuid::random();
            chat.title = "Chat about topic " + std::to_string(i) + " and the café";
            if (i % 3 != 0) {
                chat.projectPath = projects[i % projects.size()];
                chat.workspacePath = chat.projectPath;
            }
            chat.messages.emplace_back(Uuid::random(), "user", std::string(200, 'x'));
            conversations.push_back(std::move(chat));
            organization.registerConversation(conversations.back().id);
            if (i % 50 == 0) organization.move(SidebarItem::conversation(conversations.back().id), folders[i % 100]);
            if (i % 500 == 0) organization.togglePin(SidebarItem::conversation(conversations.back().id));
        }
        for (const auto& chat : conversations) records.push_back(sidebarChatRecord(chat));
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void FullBuild(benchmark::State& state) {
    auto& f = fixture();
    TessalSidebarEntriesBuilder builder;
    std::size_t rows = 0;
    for (auto _ : state) {
        TessalSidebarSnapshot snapshot{f.organization, f.records, std::nullopt, {}, {}, "en"};
        rows = builder.build(snapshot).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(FullBuild)->Unit(benchmark::kMillisecond);

void SearchKeystrokes(benchmark::State& state) {
    auto& f = fixture();
    TessalSidebarEntriesBuilder builder;
    const std::string typed = "topic 12";
    for (auto _ : state) {
        // Typing, then clearing: one build per keystroke.
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            TessalSidebarSnapshot snapshot{f.organization, f.records, std::nullopt, typed.substr(0, length), {}, "en"};
            benchmark::DoNotOptimize(builder.build(snapshot).size());
        }
        TessalSidebarSnapshot cleared{f.organization, f.records, std::nullopt, {}, {}, "en"};
        benchmark::DoNotOptimize(builder.build(cleared).size());
    }
    state.counters["buildsPerIteration"] = static_cast<double>(typed.size() + 1);
}
BENCHMARK(SearchKeystrokes)->Unit(benchmark::kMillisecond);

// One keystroke's build after the one before it, as the list builds with its chats'
// revision: the broad queries list every chat, "topic 1" drops nine in ten of them, and
// "" ends the search.
void Keystroke(benchmark::State& state) {
    auto& f = fixture();
    TessalSidebarEntriesBuilder builder;
    static const char* const queries[] = {"t", "topic ", "topic 1", "topic 12", ""};
    const std::string query = queries[state.range(0)];
    const std::string before = query.empty() ? "topic 12" : query.substr(0, query.size() - 1);
    for (auto _ : state) {
        state.PauseTiming();
        TessalSidebarSnapshot previous{f.organization, f.records, std::nullopt, before, {}, "en", 1};
        benchmark::DoNotOptimize(builder.build(previous).size());
        state.ResumeTiming();
        TessalSidebarSnapshot snapshot{f.organization, f.records, std::nullopt, query, {}, "en", 1};
        benchmark::DoNotOptimize(builder.build(snapshot).size());
    }
    state.SetLabel("\"" + query + "\"");
}
BENCHMARK(Keystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void ChatRecords(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        std::vector<TessalSidebarChatRecord> records;
        records.reserve(f.conversations.size());
        for (const auto& chat : f.conversations) records.push_back(sidebarChatRecord(chat));
        benchmark::DoNotOptimize(records == f.records);
    }
}
BENCHMARK(ChatRecords)->Unit(benchmark::kMillisecond);

// The keystrokes of "topic 12" typed and cleared, `passes` times, in the sidebar view.
int searchInView(int passes) {
    auto& f = fixture();
    bench::BenchAppModel app(f.conversations);
    app.model.sidebar()->changeSidebar([&](SidebarOrganization& organization) { organization = f.organization; });
    bench::BenchView view(app.model, 300, 1000);
    QQuickWindow& window = view.window;
    auto* sidebar = view.load("SidebarView { width: 300; height: 1000 }\n", "SidebarSearch");
    auto* entries = sidebar ? sidebar->findChild<TessalSidebarEntriesModel*>() : nullptr;
    if (!entries) {
        std::fprintf(stderr, "no sidebar view: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    window.show();

    const std::string typed = "topic 12";
    std::vector<std::string> texts;
    for (std::size_t length = 1; length <= typed.size(); ++length) texts.push_back(typed.substr(0, length));
    texts.push_back({});
    std::vector<double> milliseconds;
    // The main thread's own time besides the wall clock's, which a busy machine stretches.
    std::vector<double> cpuMilliseconds;
    auto threadClock = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    };
    double cpuStart = 0;
    std::map<std::string, std::vector<double>> byText;  // main-thread times, by search text
    QElapsedTimer clock;
    bool built = false;
    bool measuring = false;
    std::size_t step = 0;
    auto keystroke = [&] {
        built = false;
        measuring = true;
        clock.start();
        cpuStart = threadClock();
        app.model.sidebar()->state()->setSidebarSearchText(texts[step % texts.size()]);
    };
    QObject::connect(entries, &TessalSidebarEntriesModel::built, &window, [&] { built = true; });
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (!measuring || !built) return;
        measuring = false;
        milliseconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        cpuMilliseconds.push_back(threadClock() - cpuStart);
        byText[texts[step % texts.size()]].push_back(cpuMilliseconds.back());
        if (++step >= texts.size() * static_cast<std::size_t>(passes)) {
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        QTimer::singleShot(40, qApp, keystroke);
    });
    QTimer::singleShot(1000, qApp, keystroke);
    QGuiApplication::exec();
    if (milliseconds.empty()) return 1;
    std::sort(milliseconds.begin(), milliseconds.end());
    std::sort(cpuMilliseconds.begin(), cpuMilliseconds.end());
    std::printf(
        "Sidebar search in the view, keystroke to frame over %zu keystrokes (%zu chats): median %.2f ms, "
        "p95 %.2f ms, max %.2f ms (budget 16 ms)\n",
        milliseconds.size(), f.conversations.size(), milliseconds[milliseconds.size() / 2],
        milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)], milliseconds.back());
    std::printf("  main thread's CPU time per keystroke: median %.2f ms, max %.2f ms\n",
                cpuMilliseconds[cpuMilliseconds.size() / 2], cpuMilliseconds.back());
    for (auto& [text, times] : byText) std::sort(times.begin(), times.end());
    std::printf("  slowest main-thread time by search text:");
    for (const auto& text : texts)
        std::printf(" \"%s\" %.1f ms%s", text.c_str(), byText[text].back(), &text == &texts.back() ? "\n" : ",");
    // Beside the slowest, which one busy moment sets, the median of each text's passes.
    std::printf("  median main-thread time by search text:");
    for (const auto& text : texts)
        std::printf(" \"%s\" %.1f ms%s", text.c_str(), byText[text][byText[text].size() / 2],
                    &text == &texts.back() ? "\n" : ",");
    return 0;
}

}  // namespace
}  // namespace tessal

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return tessal::searchInView(5);
}
