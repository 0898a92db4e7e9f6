// Saving and reloading a task checkpoint near its 2,000,000-byte allowance (every list
// full, 128,000 bytes of guidance), against atomic_file::write and read of the same
// bytes; every recorded step of a run saves once, so the ratio is what a step costs.
// SaveAndReloadAgainstWriteAndRead times both in turn in one process and gives their
// min and median and the ratios. Aim: within 3x.
//
//   taskset -c 3 build/bench/TaskCheckpointBench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/Uuid.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"

namespace {

using namespace tessal;

// One path serves the task's identity, the store and validation, so the three agree on the
// project; change it here and nowhere else.
constexpr const char* kProject = "/home/ada/projects/parser";

// Gives 64 copies of `digit`, which is not checked to be a hex digit. Callers pass a different one
// for files, integrations and intents, so their values stay distinct.
std::string hex(char digit) { return std::string(64, digit); }

// Builds the task in memory alone, by filling each list with long filler strings. Ids come from
// `Uuid::random()`, so two calls give different tasks; the benchmarks share the one that `Fixture`
// keeps.
TessalDevelopmentTaskState fullTask() {
    TessalDevelopmentTaskState task(TessalDevelopmentTaskIdentity{Uuid::random(), kProject, std::string(4000, 'g'),
                                                                  Date::fromReferenceSeconds(787017600.5)});
    for (int index = 0; index < 12; ++index)
        task.plan.push_back({"Stage " + std::to_string(index) + std::string(400, 's')});
    // Time runs on through both loops. The 256 files add 0.125 s each (32 s) and the 64 rounds
    // below add three steps of 0.5 s (96 s), ending at 787017729.25. These steps are exact in
    // binary, so no rounding creeps in.
    double clock = 787017601.25;
    auto& evidence = task.progress.fileEvidence;
    for (int index = 0; index < 256; ++index) {
        // The index keeps each path different although the filler is the same.
        evidence.files.push_back({"Sources/Module" + std::to_string(index) + "/" + std::string(4000, 'f') + ".swift",
                                  hex('a'), TessalDevelopmentFileStatus::saved,
                                  Date::fromReferenceSeconds(clock += 0.125)});
    }
    for (int index = 0; index < 64; ++index) {
        task.progress.checks.push_back({"swift test --filter Case" + std::to_string(index) + std::string(1900, 'c'),
                                        {1, false},
                                        std::string(800, 'o'),
                                        Date::fromReferenceSeconds(clock += 0.5)});
        task.progress.integrations.push_back({{"mcp_tool_" + std::to_string(index), hex('b')},
                                              TessalDevelopmentIntegrationStatus::succeeded,
                                              std::string(1024, 'r'),
                                              Date::fromReferenceSeconds(clock += 0.5)});
        TessalProjectFileOperationImpact impact{{"old" + std::to_string(index), "new" + std::to_string(index)},
                                                {"old" + std::to_string(index) + "/" + std::string(4000, 'p'),
                                                 "new" + std::to_string(index) + "/" + std::string(1000, 'p')},
                                                true};
        evidence.operations.push_back({Uuid::random(), TessalProjectFileOperationKind::move,
                                       TessalDevelopmentFileOperationImpact::complete(impact),
                                       Date::fromReferenceSeconds(clock += 0.5)});
        // Takes the id of the operation pushed just above, so this must follow that push within
        // the same round; the shared `impact` gives both the same paths.
        evidence.intents.push_back({evidence.operations.back().id,
                                    {"move_item", hex('c')},
                                    impact.paths,
                                    TessalDevelopmentFileOperationDisposition::completed});
    }
    // 64 entries of 2,000 bytes make the 128,000 bytes of guidance; the decisions add 16 times
    // 1,024, or 16,384.
    task.progress.context.guidance.assign(64, std::string(2000, 'u'));
    task.progress.context.decisions.assign(16, std::string(1024, 'd'));
    task.progress.context.summary = std::string(1024, 'm');
    // `clock` now holds the last operation's time, so the task is updated no earlier than anything
    // recorded in it.
    task.lifecycle.updatedAt = Date::fromReferenceSeconds(clock);
    return task;
}

// Members are initialised in the order declared: `store` needs `folder`, and `bytes` encodes
// `task`, so keep that order. The destructor deletes the folder with all that the benchmarks wrote
// under it.
struct Fixture {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("TaskCheckpointBench-" + Uuid::random().text());
    TessalDevelopmentTaskStore store{folder / "CHAT", kProject};
    TessalDevelopmentTaskState task = fullTask();
    std::string bytes = TessalDevelopmentTaskArchive::encode(task);
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// Built on the first call and shared by the benchmarks that follow. Each calls it before its loop,
// so building and encoding the task are not timed.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void SaveAndLoadCheckpoint(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        f.store.save(f.task);
        benchmark::DoNotOptimize(f.store.load(f.task.id()));
    }
    state.counters["bytes"] = static_cast<double>(f.bytes.size());
}
BENCHMARK(SaveAndLoadCheckpoint)->Unit(benchmark::kMillisecond);

void WriteAndReadSameBytes(benchmark::State& state) {
    auto& f = fixture();
    // A sibling of the store's "CHAT" folder, so the plain file stays apart from the store's and
    // is removed with them.
    const auto path = f.folder / "plain" / "checkpoint.json";
    for (auto _ : state) {
        atomic_file::write(path, f.bytes);
        benchmark::DoNotOptimize(atomic_file::read(path, 2'000'000));
    }
    state.counters["bytes"] = static_cast<double>(f.bytes.size());
}
BENCHMARK(WriteAndReadSameBytes)->Unit(benchmark::kMillisecond);

// Takes a copy, so sorting leaves the caller's samples in order. `values` must not be empty. An
// even count averages the middle two: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The store's save and reload and the plain write and read, in turn (which goes first
// alternates), each timed on its own.
void SaveAndReloadAgainstWriteAndRead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto& f = fixture();
    const auto path = f.folder / "plain" / "checkpoint.json";
    std::vector<double> measured;
    std::vector<double> anchor;
    auto elapsed = [](Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); };
    bool anchorFirst = true;
    for (auto _ : state) {
        auto plain = [&] {
            const auto start = Clock::now();
            atomic_file::write(path, f.bytes);
            benchmark::DoNotOptimize(atomic_file::read(path, 2'000'000));
            // The elapsed time is read before the vector grows, so a reallocation is not counted.
            anchor.push_back(elapsed(start));
        };
        // Swapping the order each round shares out whatever the first of the pair leaves behind,
        // such as warm caches; over 40 rounds each goes first 20 times.
        if (anchorFirst) plain();
        const auto start = Clock::now();
        f.store.save(f.task);
        benchmark::DoNotOptimize(f.store.load(f.task.id()));
        measured.push_back(elapsed(start));
        if (!anchorFirst) plain();
        anchorFirst = !anchorFirst;
        // Reports the store's share alone as the iteration's time, in seconds; the plain write and
        // read reach the results only through the counters.
        state.SetIterationTime(measured.back());
    }
    const double measuredMin = *std::min_element(measured.begin(), measured.end());
    const double anchorMin = *std::min_element(anchor.begin(), anchor.end());
    state.counters["ms_min"] = measuredMin * 1e3;
    state.counters["ms_median"] = median(measured) * 1e3;
    state.counters["anchor_ms_min"] = anchorMin * 1e3;
    state.counters["anchor_ms_median"] = median(anchor) * 1e3;
    // The two minima may come from different rounds. With 6 ms against 2 ms the ratio is 3, the
    // edge of the aim.
    state.counters["ratio_min"] = measuredMin / anchorMin;
    state.counters["ratio_median"] = median(measured) / median(anchor);
    state.counters["bytes"] = static_cast<double>(f.bytes.size());
}
// `UseManualTime` makes the library use the times set in the loop. The fixed count gives both
// vectors 40 samples, so neither is empty when the minima are taken.
BENCHMARK(SaveAndReloadAgainstWriteAndRead)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// The parts of one save and load, to see where a step's time goes.
void EncodeCheckpoint(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(TessalDevelopmentTaskArchive::encode(f.task));
}
BENCHMARK(EncodeCheckpoint)->Unit(benchmark::kMillisecond);

void DecodeCheckpoint(benchmark::State& state) {
    auto& f = fixture();
    // Decodes the bytes encoded once in the fixture, so neither encoding nor the disk is in this
    // figure.
    for (auto _ : state) benchmark::DoNotOptimize(TessalDevelopmentTaskArchive::decode(f.bytes));
}
BENCHMARK(DecodeCheckpoint)->Unit(benchmark::kMillisecond);

void ValidateCheckpoint(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) f.task.validate(kProject);
}
BENCHMARK(ValidateCheckpoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
