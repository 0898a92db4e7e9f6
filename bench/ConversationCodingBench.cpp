// Loading and saving conversations.json as the history store does, at 1,000, 10,000 and
// 100,000 messages (about 1.5, 15 and 150 MB: chats of 200 messages, activity logs of
// about 8 entries on the replies, one message in 50 with a 20 KB image). Each run times
// the store and its anchor on the same bytes in turn, in one process: for a load,
// simdjson's DOM parse of the text with a parser that is reused; for a save, an atomic
// write of the bytes. HistoryLoadAgainstRead sets the load against simdjson reading the
// file before its parse, HistoryDecode times the reader alone on the text in memory and
// HistoryEncode the writer alone against the atomic write; HistorySaveOnNewThreads makes
// each save on a thread of its own, as the application's coalesced saves are. The
// counters give both sides' min and median and their ratios; the last lines give how
// each side grows with the size (a slope of 1 is linear).
// Aim: load within 2x of the parse and linear, save within 2x of the atomic write.
//
//   taskset -c 3 build/bench/ConversationCodingBench
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/AtomicFile.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

namespace {

using namespace tessal;
using Clock = std::chrono::steady_clock;

std::vector<Conversation> makeHistory(int chatCount) {
    std::vector<Conversation> chats;
    double clock = 787'017'600.0;
    int message = 0;
    for (int chat = 0; chat < chatCount; ++chat) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = "Chat about feature " + std::to_string(chat);
        conversation.updatedAt = Date::fromReferenceSeconds(clock + chat);
        for (int turn = 0; turn < 100; ++turn, message += 2) {
            ChatMessage question = ChatMessage::make(
                TessalChatMessageRole::user, "Please look at Sources/Feature" + std::to_string(message) +
                                                 ".swift and explain what the parser does with \"quoted\" input.");
            if (message % 50 == 0) {
                question.images = std::vector<TessalImageAttachment>{TessalImageAttachment(
                    Uuid::random(), "screen.png", "image/png", std::string(20 * 1024, static_cast<char>(message)))};
            }
            ResponseActivity activity(Date::fromReferenceSeconds(clock));
            for (int step = 0; step < 7; ++step) {
                // Steps with microseconds, as a real clock gives: dates of sixteen and
                // seventeen digits, which take the numbers' slower path.
                clock += 0.375 + 0.000001 * (message % 977) + 0.0000000137 * step;
                activity.record(
                    TessalActivityContent(
                        ResponseActivityEntryKind::tool, "Reading file " + std::to_string(step),
                        "Sources/Feature" + std::to_string(message) + "/Part" + std::to_string(step) + ".swift",
                        TessalActivityCategory::read),
                    Date::fromReferenceSeconds(clock));
            }
            activity.record("Response ready", std::nullopt, ResponseActivityEntryKind::status,
                            Date::fromReferenceSeconds(clock));
            activity.finish(ResponseActivity::State::completed, Date::fromReferenceSeconds(clock + 1));
            ChatMessage reply(Uuid::random(), TessalChatMessageRole::assistant,
                              "The parser reads the input line by line.\n\nIt keeps quoted text whole — see "
                              "`parseQuoted(_:)` — and reports an error at the first unmatched quote.",
                              activity);
            reply.suggestedQuestions = std::vector<std::string>{"Can you add a test?"};
            conversation.messages.push_back(std::move(question));
            conversation.messages.push_back(std::move(reply));
        }
        chats.push_back(std::move(conversation));
    }
    return chats;
}

struct History {
    std::filesystem::path folder;
    TessalConversationHistoryStore store;
    std::vector<Conversation> chats;
    std::string bytes;

    explicit History(int messages)
        : folder(std::filesystem::temp_directory_path() / ("tessal-history-bench-" + Uuid::random().text())),
          store{folder / "conversations.json"},
          chats(makeHistory(messages / 200)),
          bytes(ConversationHistoryCoding::encode(chats)) {
        store.load();
        atomic_file::write(store.historyURL, bytes);
    }
    ~History() { std::filesystem::remove_all(folder); }
};

History& history(int messages) {
    static std::map<int, std::unique_ptr<History>> histories;
    auto& entry = histories[messages];
    if (!entry) entry = std::make_unique<History>(messages);
    return *entry;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Sides {
    std::vector<double> measured;
    std::vector<double> anchor;
};

double minimum(std::vector<double> values) { return *std::min_element(values.begin(), values.end()); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Per path and size: the min and median of both sides, for the slopes at the end.
std::map<std::string, std::map<int, std::pair<double, double>>> results;

void report(benchmark::State& state, const std::string& path, const Sides& sides, std::size_t bytes) {
    if (sides.measured.empty()) return;
    const double measuredMin = minimum(sides.measured), measuredMedian = median(sides.measured);
    const double anchorMin = minimum(sides.anchor), anchorMedian = median(sides.anchor);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["ms_min"] = measuredMin * 1e3;
    state.counters["ms_median"] = measuredMedian * 1e3;
    state.counters["anchor_ms_min"] = anchorMin * 1e3;
    state.counters["anchor_ms_median"] = anchorMedian * 1e3;
    state.counters["ratio_min"] = measuredMin / anchorMin;
    state.counters["ratio_median"] = measuredMedian / anchorMedian;
    const int messages = static_cast<int>(state.range(0));
    results[path][messages] = {measuredMedian, anchorMedian};
}

// Times `measured` and `anchor` in turn, which goes first alternating: `measured` returns
// what it made, freed outside the timed part; `anchor` returns the seconds it took.
template <class Measured, class Anchor>
Sides inTurns(benchmark::State& state, Measured&& measured, Anchor&& anchor) {
    Sides sides;
    bool anchorFirst = true;
    for (auto _ : state) {
        if (anchorFirst) sides.anchor.push_back(anchor());
        const auto start = Clock::now();
        auto made = measured();
        const double elapsed = seconds(start);
        benchmark::DoNotOptimize(made);
        sides.measured.push_back(elapsed);
        made = {};
        if (!anchorFirst) sides.anchor.push_back(anchor());
        anchorFirst = !anchorFirst;
        state.SetIterationTime(elapsed);
    }
    return sides;
}

// The seconds `work` takes.
template <class Work>
double timed(Work&& work) {
    const auto start = Clock::now();
    work();
    return seconds(start);
}

// simdjson's parse of the history's text with a reused parser.
struct Parse {
    simdjson::dom::parser parser;
    simdjson::padded_string padded;
    simdjson::dom::element root;

    Parse(benchmark::State& state, const std::string& bytes) : padded(bytes) { (*this)(state); }
    void operator()(benchmark::State& state) {
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("not JSON");
        benchmark::DoNotOptimize(root);
    }
};

// The store's load against simdjson parsing the same text.
void HistoryLoad(benchmark::State& state) {
    History& fixture = history(static_cast<int>(state.range(0)));
    Parse parse(state, fixture.bytes);
    benchmark::DoNotOptimize(fixture.store.load());
    const auto sides = inTurns(
        state, [&] { return fixture.store.load(); }, [&] { return timed([&] { parse(state); }); });
    report(state, "load", sides, fixture.bytes.size());
}

// The store's load against simdjson reading the same file before its parse, as the store
// must (into a new buffer each time, as simdjson's own load does).
void HistoryLoadAgainstRead(benchmark::State& state) {
    History& fixture = history(static_cast<int>(state.range(0)));
    simdjson::dom::parser parser;
    const auto path = fixture.store.historyURL.string();
    benchmark::DoNotOptimize(fixture.store.load());
    const auto sides = inTurns(
        state, [&] { return fixture.store.load(); },
        [&] {
            return timed([&] {
                simdjson::padded_string read;
                simdjson::dom::element root;
                if (simdjson::padded_string::load(path).get(read) != simdjson::SUCCESS ||
                    parser.parse(read).get(root) != simdjson::SUCCESS)
                    state.SkipWithError("not read");
                benchmark::DoNotOptimize(root);
            });
        });
    report(state, "load against read", sides, fixture.bytes.size());
}

// The reader alone: the history decoded from the same padded text in memory that
// simdjson parses; the load above adds the file's read and the sort.
void HistoryDecode(benchmark::State& state) {
    History& fixture = history(static_cast<int>(state.range(0)));
    Parse parse(state, fixture.bytes);
    const std::string_view text(parse.padded.data(), parse.padded.size());
    benchmark::DoNotOptimize(ConversationHistoryCoding::decodePadded(text));
    const auto sides = inTurns(
        state, [&] { return ConversationHistoryCoding::decodePadded(text); },
        [&] { return timed([&] { parse(state); }); });
    report(state, "decode", sides, fixture.bytes.size());
}

// The store's save against an atomic write of the same bytes to a file beside it.
void HistorySave(benchmark::State& state) {
    History& fixture = history(static_cast<int>(state.range(0)));
    const auto plain = fixture.folder / "plain.json";
    const auto sides = inTurns(
        state,
        [&] {
            fixture.store.save(fixture.chats);
            return 0;
        },
        [&] { return timed([&] { atomic_file::write(plain, fixture.bytes); }); });
    report(state, "save", sides, fixture.bytes.size());
}

// The same with each save on a thread of its own, as the application's coalesced saves
// are made.
void HistorySaveOnNewThreads(benchmark::State& state) {
    History& fixture = history(static_cast<int>(state.range(0)));
    const auto plain = fixture.folder / "plain.json";
    const auto sides = inTurns(
        state,
        [&] {
            std::thread([&] { fixture.store.save(fixture.chats); }).join();
            return 0;
        },
        [&] { return timed([&] { atomic_file::write(plain, fixture.bytes); }); });
    report(state, "save on new threads", sides, fixture.bytes.size());
}

// The writer alone, into a kept buffer as the store's save, against the same atomic
// write: the save is both, so within 2x needs the writer within the write.
void HistoryEncode(benchmark::State& state) {
    History& fixture = history(static_cast<int>(state.range(0)));
    const auto plain = fixture.folder / "plain.json";
    std::string text;
    const auto sides = inTurns(
        state,
        [&] {
            text.clear();
            ConversationHistoryCoding::encode(fixture.chats, text);
            return text.size();
        },
        [&] { return timed([&] { atomic_file::write(plain, fixture.bytes); }); });
    if (text != fixture.bytes) state.SkipWithError("different bytes");
    report(state, "encode", sides, fixture.bytes.size());
}

BENCHMARK(HistoryLoad)->Arg(1'000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryLoad)->Arg(10'000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryLoad)->Arg(100'000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryLoadAgainstRead)->Arg(1'000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryLoadAgainstRead)->Arg(10'000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryDecode)->Arg(1'000)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryDecode)->Arg(10'000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryDecode)->Arg(100'000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryEncode)->Arg(1'000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryEncode)->Arg(10'000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryEncode)->Arg(100'000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySave)->Arg(1'000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySave)->Arg(10'000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySave)->Arg(100'000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySaveOnNewThreads)->Arg(1'000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySaveOnNewThreads)->Arg(10'000)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(HistorySaveOnNewThreads)->Arg(100'000)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// How each side grows from the smallest to the largest size measured: the exponent of
// time against size (1 is linear), from the medians.
void printSlopes() {
    for (const auto& [path, sizes] : results) {
        if (sizes.size() < 2) continue;
        const auto& [smallest, first] = *sizes.begin();
        const auto& [largest, last] = *sizes.rbegin();
        const double scale = std::log(static_cast<double>(largest) / smallest);
        std::printf("%s: slope %.2f (anchor %.2f) from %d to %d messages\n", path.c_str(),
                    std::log(last.first / first.first) / scale, std::log(last.second / first.second) / scale, smallest,
                    largest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSlopes();
    benchmark::Shutdown();
    return 0;
}
