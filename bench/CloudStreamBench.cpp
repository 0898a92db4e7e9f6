// The event readers of the two cloud streams on about 50 MB each of recorded-style
// answers (generated here): a Chat Completions stream through
// TessalCompatibleStreamReader and a Messages stream through TessalAnthropicStream,
// every event decoded into its record, against parsing the same event payloads with
// simdjson alone. The ratio of the two is the cost of the reader beyond the JSON.

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <string>
#include <string_view>
#include <vector>

#include "TessalModelData/Anthropic/TessalAnthropicStream.h"
#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"

namespace {

constexpr std::size_t kTargetBytes = 50 * 1000 * 1000;
constexpr std::size_t kChunkBytes = 16 * 1024;  // roughly what a socket read hands over
// Short pieces keep the whole answer under the 2 MiB answer limit.
const char* const kPieces[] = {"The", " ox", " a", ".", "\\n", " caf\\u00e9", " \\\"q\\\"", " 4", ","};
constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

struct Recording {
    std::string stream;
    std::vector<std::string> payloads;  // the data of every event, as the reader joins it
};

const Recording& compatibleRecording() {
    static const Recording recording = [] {
        Recording result;
        result.stream.reserve(kTargetBytes + 512);
        for (std::size_t index = 0; result.stream.size() < kTargetBytes; ++index) {
            std::string payload = R"({"id":"chatcmpl-9x2","object":"chat.completion.chunk","created":1767225600,)"
                                  R"("model":"deepseek-flash","system_fingerprint":"fp_1","choices":[{"index":0,"delta":{"content":")";
            payload += kPieces[index % kPieceCount];
            payload += R"("},"logprobs":null,"finish_reason":null}]})";
            result.stream += "data: " + payload + "\n\n";
            result.payloads.push_back(std::move(payload));
        }
        std::string last = R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}],"usage":{"prompt_tokens":9,"completion_tokens":1}})";
        result.stream += "data: " + last + "\n\ndata: [DONE]\n\n";
        result.payloads.push_back(std::move(last));
        return result;
    }();
    return recording;
}

const Recording& anthropicRecording() {
    static const Recording recording = [] {
        Recording result;
        auto add = [&](const std::string& type, std::string payload) {
            result.stream += "event: " + type + "\ndata: " + payload + "\n\n";
            result.payloads.push_back(std::move(payload));
        };
        result.stream.reserve(kTargetBytes + 512);
        add("message_start", R"({"type":"message_start","message":{"id":"msg_01","type":"message","role":"assistant","content":[],)"
                             R"("model":"claude-opus-5","stop_reason":null,"usage":{"input_tokens":25,"output_tokens":1}}})");
        add("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
        for (std::size_t index = 0; result.stream.size() < kTargetBytes; ++index) {
            if (index % 64 == 63) {
                add("ping", R"({"type": "ping"})");
                continue;
            }
            add("content_block_delta", std::string(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")") +
                                           kPieces[index % kPieceCount] + "\"}}");
        }
        add("content_block_stop", R"({"type":"content_block_stop","index":0})");
        add("message_delta", R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":15}})");
        add("message_stop", R"({"type":"message_stop"})");
        return result;
    }();
    return recording;
}

void SimdjsonOnly(benchmark::State& state, const Recording& recording) {
    simdjson::dom::parser parser;
    for (auto _ : state) {
        std::size_t objects = 0;
        for (const auto& payload : recording.payloads) {
            simdjson::dom::element root;
            if (parser.parse(payload.data(), payload.size()).get(root) == simdjson::SUCCESS && root.is_object()) ++objects;
        }
        benchmark::DoNotOptimize(objects);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recording.stream.size()));
}

void CompatibleSimdjsonOnly(benchmark::State& state) { SimdjsonOnly(state, compatibleRecording()); }
void AnthropicSimdjsonOnly(benchmark::State& state) { SimdjsonOnly(state, anthropicRecording()); }

void CompatibleReader(benchmark::State& state) {
    const std::string& bytes = compatibleRecording().stream;
    for (auto _ : state) {
        tessal::TessalCompatibleStreamReader reader(false, [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); });
        for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
            if (!reader.feed(std::string_view(bytes).substr(offset, kChunkBytes))) break;
        }
        if (!reader.done() || reader.eventCount() != compatibleRecording().payloads.size()) state.SkipWithError("incomplete");
        benchmark::DoNotOptimize(reader.answer().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void AnthropicReader(benchmark::State& state) {
    const std::string& bytes = anthropicRecording().stream;
    for (auto _ : state) {
        tessal::TessalAnthropicStream stream(std::string("claude-opus-5"), std::nullopt);
        for (std::size_t offset = 0; offset < bytes.size() && !stream.completed(); offset += kChunkBytes) {
            benchmark::DoNotOptimize(stream.append(std::string_view(bytes).substr(offset, kChunkBytes)).data());
        }
        stream.finish();
        if (!stream.completed()) state.SkipWithError("incomplete");
        benchmark::DoNotOptimize(stream.output().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(CompatibleSimdjsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(CompatibleReader)->Unit(benchmark::kMillisecond);
BENCHMARK(AnthropicSimdjsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(AnthropicReader)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
