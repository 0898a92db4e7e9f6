// Stream parsing of a recorded chat answer (about 50 MB of NDJSON, generated here)
// through the local engine client's line reader and chunk decoder, against splitting
// the same bytes on newlines with memchr and against simdjson parsing the same lines.
//
// The ratio comes first: the client's reading and simdjson's parse of every line run one
// after the other, `--ratio_rounds=N` times (11 unless given; 0 skips them), on this
// thread's processor time; the minimum and the median of each side and their ratio are
// printed. Aim: within 1.5x. Pin the run to one processor (taskset -c 3 ...).

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/LineReader.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"

namespace {

constexpr std::size_t kTargetBytes = 50 * 1000 * 1000;
constexpr std::size_t kChunkBytes = 16 * 1024;  // roughly what a socket read hands over

// Generated on the first call and kept for the whole run, so that every measurement reads the same
// bytes and views into them stay valid.
const std::string& recordedStream() {
    static const std::string stream = [] {
        // The doubled backslashes leave JSON escapes in the stream: "\\n" is written as a
        // backslash and an n. No line therefore holds a raw newline that would split it, and the
        // decoder has escapes to undo in three of the fifteen pieces.
        const char* pieces[] = {"The",  " quick", " brown", " fox",        " jumps",          " over", " the", " lazy",
                                " dog", ".",      "\\n",    " caf\\u00e9", " \\\"quoted\\\"", " 42",   ","};
        std::string bytes;
        // The spare 256 bytes hold the line that crosses the target and the closing line, so the
        // string does not grow again while it is filled.
        bytes.reserve(kTargetBytes + 256);
        std::size_t index = 0;
        while (bytes.size() < kTargetBytes) {
            bytes += R"({"model":"qwen3:8b","created_at":"2025-06-01T12:00:00.)";
            // The sum stays between 100000 and 999999, so the fraction has six digits on every
            // line.
            bytes += std::to_string(100000 + index % 900000);
            bytes += R"(Z","message":{"role":"assistant","content":")";
            bytes += pieces[index % (sizeof(pieces) / sizeof(pieces[0]))];
            bytes += R"("},"done":false})";
            bytes += '\n';
            ++index;
        }
        bytes += R"({"model":"qwen3:8b","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop"})";
        bytes += '\n';
        return bytes;
    }();
    return stream;
}

// The floor for the comparison: newlines are found but nothing is joined or copied. A line cut by
// a chunk's end is counted once, in the chunk that holds its newline.
void MemchrSplit(benchmark::State& state) {
    const std::string& bytes = recordedStream();
    for (auto _ : state) {
        std::size_t lines = 0;
        for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
            const char* chunk = bytes.data() + offset;
            std::size_t size = std::min(kChunkBytes, bytes.size() - offset);
            const char* end = chunk + size;
            for (const char* at = chunk; at < end;) {
                const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
                // What remains is the start of a line whose newline comes in a later chunk.
                if (found == nullptr) break;
                ++lines;
                at = static_cast<const char*>(found) + 1;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void LineReaderOnly(benchmark::State& state) {
    const std::string& bytes = recordedStream();
    for (auto _ : state) {
        // A new reader for each pass, so that nothing held from one pass reaches the next.
        tessal::LineReader reader;
        std::size_t lines = 0;
        for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
            // substr shortens the last chunk to the bytes that are left.
            reader.feed(std::string_view(bytes).substr(offset, kChunkBytes), [&](std::string_view) {
                ++lines;
                return true;
            });
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The lines of the recording, for the anchor.
const std::vector<std::string_view>& recordedLines() {
    static const std::vector<std::string_view> lines = [] {
        std::vector<std::string_view> result;
        const std::string_view bytes = recordedStream();
        for (std::size_t start = 0; start < bytes.size();) {
            // The recording ends in a newline, so find always succeeds. Without that last newline,
            // end would be npos, end + 1 would wrap to 0 and the loop would start over for ever.
            const std::size_t end = bytes.find('\n', start);
            result.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }();
    return lines;
}

// The client's reading of the whole stream in socket-sized chunks: its line reader, its
// decoder of each line and the answer it joins.
std::size_t readAsTheClient() {
    const std::string& bytes = recordedStream();
    tessal::LineReader reader;
    std::string answer;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
        reader.feed(std::string_view(bytes).substr(offset, kChunkBytes), [&](std::string_view line) {
            auto event = tessal::OllamaChatEvent::decodePadded(line);
            if (event.message && event.message->content) answer += *event.message->content;
            // False asks the reader to stop. Only the recording's last line has done set to true,
            // so the whole stream is still read.
            return !(event.done && *event.done);
        });
    }
    benchmark::DoNotOptimize(answer.data());
    return answer.size();
}

// simdjson's parse of every line; returns how many were objects.
std::size_t parseWithSimdjson(simdjson::dom::parser& parser) {
    std::size_t objects = 0;
    for (const std::string_view line : recordedLines()) {
        simdjson::dom::element root;
        // These views promise no padding after the line, so this overload may copy it into a
        // padded buffer of simdjson's own; such a copy counts in the measured time. The root
        // belongs to the parser and is valid only until its next parse, so it is checked at once.
        if (parser.parse(line.data(), line.size()).get(root) == simdjson::SUCCESS && root.is_object()) ++objects;
    }
    return objects;
}

void ClientParser(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(readAsTheClient());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recordedStream().size()));
}

void SimdjsonLines(benchmark::State& state) {
    // One parser serves all lines and iterations, so its buffers are reused and not allocated for
    // each line.
    simdjson::dom::parser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parseWithSimdjson(parser));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recordedStream().size()));
}

// Processor time of the calling thread alone: waiting and other processes do not count, and
// neither would work handed to another thread.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// Sorts its own copy, so the caller's rounds keep their order. An even count averages the middle
// two: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Needs at least one round, since the minimum and the median are read from the lists without a
// check; main calls it only for a positive count.
void printRatio(int rounds) {
    simdjson::dom::parser parser;
    std::vector<double> anchor;
    std::vector<double> client;
    // The two sides take turns, so a slow change in the processor's speed falls on both and
    // distorts their ratio less.
    for (int round = 0; round < rounds; ++round) {
        anchor.push_back(secondsOf([&] { benchmark::DoNotOptimize(parseWithSimdjson(parser)); }));
        client.push_back(secondsOf([&] { benchmark::DoNotOptimize(readAsTheClient()); }));
    }
    const double anchorMin = *std::min_element(anchor.begin(), anchor.end());
    const double clientMin = *std::min_element(client.begin(), client.end());
    std::printf("%9s %20s %20s %15s\n", "MB", "simdjson min / med", "client min / med", "ratio min / med");
    // The second ratio divides the two medians; it is not the median of each round's ratio.
    // Medians of 50 ms for simdjson and 75 ms for the client print 1.50x.
    std::printf("%9.1f %9.1f / %6.1f ms %9.1f / %6.1f ms %6.2fx / %5.2fx\n",
                static_cast<double>(recordedStream().size()) / 1e6, anchorMin * 1e3, median(anchor) * 1e3,
                clientMin * 1e3, median(client) * 1e3, clientMin / anchorMin, median(client) / median(anchor));
}

}  // namespace

BENCHMARK(MemchrSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(LineReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientParser)->Unit(benchmark::kMillisecond);
BENCHMARK(SimdjsonLines)->Unit(benchmark::kMillisecond);

// Written out in place of BENCHMARK_MAIN so that the ratio's own option is taken out before the
// library reads the arguments, and the ratio is printed ahead of the benchmarks.
int main(int argc, char** argv) {
    int rounds = 11;
    std::vector<char*> rest;
    constexpr std::string_view option = "--ratio_rounds=";
    // Starts at 0 to keep the program's name first in rest, where Initialize expects it.
    for (int index = 0; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument.substr(0, option.size()) == option) {
            // "--ratio_rounds=5" gives 5. Text that is no number gives 0, which skips the ratio as
            // a plain 0 does; if the option is repeated, the last one counts.
            rounds = std::atoi(argv[index] + option.size());
        } else {
            rest.push_back(argv[index]);
        }
    }
    if (rounds > 0) printRatio(rounds);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
