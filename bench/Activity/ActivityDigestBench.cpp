// One reply's activity log of 120 entries (the log's cap) turned into what the views
// show: the digest with each tool group's sentence, and the entries the full trail lists
// (the plain pass and the trail's list rows). Each must stay within 0.2 ms. Run by hand
// from a Release build:
//   build-release/bench/ActivityDigestBench

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <string>
#include <variant>
#include <vector>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "TessalApp/Activity/TessalActivityPresentation.h"
#include "TessalApp/Activity/TessalActivityTrailModel.h"

namespace {

using tessal::ResponseActivity;
using Kind = tessal::ResponseActivityEntryKind;
using Category = tessal::TessalActivityCategory;

// Runs of five tool uses of mixed kinds between explanations, ending with the reply's
// own words as the last explanation.
ResponseActivity fullLog(ResponseActivity::State state) {
    const Category categories[] = {Category::read, Category::search, Category::command, Category::edit,
                                   Category::files};
    std::vector<ResponseActivity::Entry> entries;
    const auto start = tessal::Date::now();
    for (std::size_t index = 0; index < ResponseActivity::maximumEntries; ++index) {
        const bool explanation = index % 6 == 5;
        const std::string number = std::to_string(index);
        tessal::TessalActivityContent content =
            explanation ? tessal::TessalActivityContent(Kind::explanation, "Looking at step " + number,
                                                        "Step " + number + " shows **what** changed.", std::nullopt)
                        : tessal::TessalActivityContent(Kind::tool, "Read src/file" + number + ".cpp",
                                                        "src/file" + number + ".cpp", categories[index % 5]);
        entries.emplace_back(tessal::Uuid::random(), start.addingSeconds(static_cast<double>(index)),
                             std::move(content));
    }
    std::optional<tessal::Date> finished;
    if (state != ResponseActivity::State::working) finished = start.addingSeconds(200);
    return ResponseActivity::stored(start, finished, state, std::move(entries), std::nullopt);
}

const std::string reply = "Step 119 shows **what** changed. The rest of the answer follows here.";

void Digest(benchmark::State& state) {
    const ResponseActivity log = fullLog(ResponseActivity::State::working);
    for (auto _ : state) {
        tessal::TessalActivityPresentation presentation(log, reply, true);
        tessal::TessalActivityPhrases phrases;
        std::size_t letters = 0;
        for (const auto& block : presentation.blocks)
            if (const auto* group = std::get_if<tessal::TessalActivityToolGroup>(&block))
                letters += group->summary(phrases).size();
        benchmark::DoNotOptimize(letters);
    }
}
BENCHMARK(Digest)->Unit(benchmark::kMicrosecond);

void TrailEntries(benchmark::State& state) {
    const ResponseActivity log = fullLog(ResponseActivity::State::completed);
    for (auto _ : state) benchmark::DoNotOptimize(tessal::tessalActivityTrailEntries(log, std::string_view(reply)));
}
BENCHMARK(TrailEntries)->Unit(benchmark::kMicrosecond);

// The trail's rows for a new log each time (the working log gains an entry per event).
void TrailRows(benchmark::State& state) {
    const ResponseActivity first = fullLog(ResponseActivity::State::working);
    const ResponseActivity second = fullLog(ResponseActivity::State::completed);
    tessal::TessalActivityTrailModel rows;
    bool flip = false;
    for (auto _ : state) {
        rows.setActivity(flip ? first : second, reply);
        flip = !flip;
        benchmark::DoNotOptimize(rows.count());
    }
}
BENCHMARK(TrailRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
