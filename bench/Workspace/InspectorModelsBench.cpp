// The inspector's models without their views: a 20,000-line diff split into rows with
// their colours (the changes view opens with this), and the file filter with the rows'
// update per keystroke over 500 and 10,000 files. Run by hand from a Release build:
//   build-release/bench/InspectorModelsBench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "Tessal/Workspace/TessalDiffLines.h"
#include "Tessal/Workspace/TessalProjectFileRows.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"

namespace {

QString bigDiff(int lines) {
    QString diff = QStringLiteral("--- a/big.cpp\n+++ b/big.cpp\n@@ -1,%1 +1,%1 @@\n").arg(lines);
    for (int line = 0; line < lines; ++line)
        diff += (line % 3 == 0   ? QStringLiteral("-")
                 : line % 3 == 1 ? QStringLiteral("+")
                                 : QStringLiteral(" ")) +
                QStringLiteral("    const auto value%1 = compute(%1, \"some text on the line\");\n").arg(line);
    return diff;
}

void OpenDiff(benchmark::State& state) {
    const QString diff = bigDiff(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tessal::workspace::TessalDiffLines rows;
        rows.setDiff(diff);
        benchmark::DoNotOptimize(rows.count());
    }
}
BENCHMARK(OpenDiff)->Arg(20'000)->Unit(benchmark::kMillisecond);

void FilterKeystroke(benchmark::State& state) {
    tessal::TessalWorkspaceInspectorState inspector;
    for (int file = 0; file < state.range(0); ++file)
        inspector.developmentFiles.push_back(
            {"src/module" + std::to_string(file % 40) + "/Read" + std::to_string(file) + "Me.cpp", 100});
    tessal::workspace::TessalProjectFileRows rows;
    rows.setFiles(inspector.filteredDevelopmentFiles(""));
    // Typing "read1" one key at a time, then clearing it.
    const std::vector<std::string> queries = {"r", "re", "rea", "read", "read1", ""};
    std::size_t next = 0;
    for (auto _ : state) {
        rows.setFiles(inspector.filteredDevelopmentFiles(queries[next]));
        next = (next + 1) % queries.size();
    }
}
BENCHMARK(FilterKeystroke)->Arg(500)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
