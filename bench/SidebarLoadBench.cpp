// Loading sidebar.json at its 2 MiB budget: one chain of nested folders (every folder
// inside the one before it) and the same number of folders side by side, each read,
// decoded and validated in full as every load and every save does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TessalCore/Organisation/SidebarOrganizationStore.h"

namespace {

using tessal::SidebarOrganizationStore;

std::string folderID(std::size_t index) {
    char text[40];
    std::snprintf(text, sizeof text, "%08zX-0000-4000-8000-000000000000", index);
    return text;
}

// Folders while they fit the budget, every one expanded, then spaces up to it.
std::string document(bool chained) {
    const std::string head =
        R"({"allProjects":[],"archivedConversationIDs":[],"conversationIDs":[],"expandedFolders":[)";
    const std::string middle = R"(],"expandedProjects":[],"folders":[)";
    const std::string tail = R"(],"pinnedItems":[],"placements":[],"projectNames":[],"projectSources":[],"version":1})";
    std::string expanded;
    std::string folders;
    for (std::size_t index = 0;; ++index) {
        std::string folder = R"({"id":")" + folderID(index) + R"(","name":")" +
                             (chained ? std::string("a") : "f" + std::to_string(index)) + "\"";
        if (chained && index > 0) folder += R"(,"parentID":")" + folderID(index - 1) + "\"";
        folder += "}";
        std::string id = "\"" + folderID(index) + "\"";
        if (index > 0) {
            folder.insert(0, ",");
            id.insert(0, ",");
        }
        if (head.size() + expanded.size() + id.size() + middle.size() + folders.size() + folder.size() + tail.size() >
            SidebarOrganizationStore::maximumBytes) {
            break;
        }
        expanded += id;
        folders += folder;
    }
    std::string text = head + expanded + middle + folders + tail;
    text.append(SidebarOrganizationStore::maximumBytes - text.size(), ' ');
    return text;
}

void loadAtBudget(benchmark::State& state, bool chained) {
    char pattern[] = "/tmp/tessal-bench-XXXXXX";
    const std::filesystem::path base = ::mkdtemp(pattern);
    SidebarOrganizationStore store(base / "sidebar.json");
    std::ofstream(store.fileURL(), std::ios::binary) << document(chained);
    std::size_t folders = 0;
    for (auto _ : state) {
        auto organization = store.load();
        folders = organization ? organization->folders().size() : 0;
        benchmark::DoNotOptimize(folders);
    }
    state.counters["folders"] = static_cast<double>(folders);
    std::filesystem::remove_all(base);
}

void BM_LoadOneChainAtBudget(benchmark::State& state) { loadAtBudget(state, true); }
void BM_LoadSiblingsAtBudget(benchmark::State& state) { loadAtBudget(state, false); }

BENCHMARK(BM_LoadOneChainAtBudget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSiblingsAtBudget)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
