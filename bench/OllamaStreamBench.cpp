// Stream parsing of a recorded chat answer (about 50 MB of NDJSON, generated here)
// through the local engine client's line reader and chunk decoder, against splitting
// the same bytes on newlines with memchr.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>

#include "Platform/LineReader.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"

namespace {

constexpr std::size_t kTargetBytes = 50 * 1000 * 1000;
constexpr std::size_t kChunkBytes = 16 * 1024;  // roughly what a socket read hands over

const std::string& recordedStream() {
    static const std::string stream = [] {
        const char* pieces[] = {"The",  " quick", " brown", " fox",        " jumps",          " over", " the", " lazy",
                                " dog", ".",      "\\n",    " caf\\u00e9", " \\\"quoted\\\"", " 42",   ","};
        std::string bytes;
        bytes.reserve(kTargetBytes + 256);
        std::size_t index = 0;
        while (bytes.size() < kTargetBytes) {
            bytes += R"({"model":"qwen3:8b","created_at":"2025-06-01T12:00:00.)";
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
        tessal::LineReader reader;
        std::size_t lines = 0;
        for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
            reader.feed(std::string_view(bytes).substr(offset, kChunkBytes), [&](std::string_view) {
                ++lines;
                return true;
            });
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void ClientParser(benchmark::State& state) {
    const std::string& bytes = recordedStream();
    for (auto _ : state) {
        tessal::LineReader reader;
        std::string answer;
        for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
            reader.feed(std::string_view(bytes).substr(offset, kChunkBytes), [&](std::string_view line) {
                auto event = tessal::OllamaChatEvent::decode(line);
                if (event.message && event.message->content) answer += *event.message->content;
                return !(event.done && *event.done);
            });
        }
        benchmark::DoNotOptimize(answer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(MemchrSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(LineReaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientParser)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
