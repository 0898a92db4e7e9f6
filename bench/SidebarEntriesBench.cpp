// The sidebar's entries over 10,000 chats, 200 projects and 100 folders five levels
// deep: a full build without a search, each keystroke of a search typed and cleared
// (the folded texts cached between builds, as the list keeps its builder), and the
// chat records taken when the chats' metadata changes. Run from a Release build:
//   build-release/bench/SidebarEntriesBench

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TessalApp/Projects/TessalSidebarEntries.h"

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

}  // namespace
}  // namespace tessal

BENCHMARK_MAIN();
