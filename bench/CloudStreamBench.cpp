// The event readers of the three cloud streams on about 50 MB each of recorded-style
// answers (generated here): a Chat Completions stream through
// TessalCompatibleStreamReader, a Messages stream through TessalAnthropicStream and a
// Responses stream through TessalOpenAIResponsesStream, every event read as the client
// reads it, against parsing the same event payloads with simdjson alone. The ratio of
// the two is the cost of the reader beyond the JSON.
//
// The ratios come first: each reader and its simdjson anchor run one after the other,
// `--ratio_rounds=N` times (11 unless given; 0 skips them), on this thread's processor
// time; the minimum and the median of each side and their ratios are printed. Pin the
// run to one processor (taskset -c 3 ...). The benchmarks follow.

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

#include "TessalModelData/Anthropic/TessalAnthropicStream.h"
#include "TessalModelData/Compatible/TessalCompatibleStreamReader.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesStream.h"

namespace {

// Each recording's loop adds events until its stream holds at least this many bytes; the closing
// events come on top. The unit is decimal, to match the division by 1e6 in printRatios.
constexpr std::size_t kTargetBytes = 50 * 1000 * 1000;
constexpr std::size_t kChunkBytes = 16 * 1024;  // roughly what a socket read hands over
// Short pieces keep the whole answer under the 2 MiB answer limit.
const char* const kPieces[] = {"The", " ox", " a", ".", "\\n", " caf\\u00e9", " \\\"q\\\"", " 4", ","};
// The pieces go between the quotes of a JSON string as they stand, so each must already be
// escaped: "\\n" is a backslash and an n in the payload and one newline once decoded. One pass
// over the nine pieces is 30 bytes of JSON text and 23 bytes decoded. The Messages stream has the
// shortest events, about 118 bytes, so it carries some 420,000 pieces, or about 1.1 MB of answer.
// Longer pieces would raise that in proportion.
constexpr std::size_t kPieceCount = sizeof(kPieces) / sizeof(kPieces[0]);

// One generated answer in two forms: the framed bytes that a reader is fed and the bare JSON that
// simdjson parses. An event must go into both, or the two sides would no longer do the same JSON
// work.
struct Recording {
    std::string stream;
    std::vector<std::string> payloads;  // the data of every event, as the reader joins it
};

// Built on the first call and then shared by reference for the rest of the program. Callers fetch
// it before they start a clock, so that generating it is not timed.
const Recording& compatibleRecording() {
    static const Recording recording = [] {
        Recording result;
        // The loop can pass the target by one event of about 220 bytes, and the closing lines add
        // less than 150, so the extra 512 bytes save a reallocation of the whole stream at the
        // end.
        result.stream.reserve(kTargetBytes + 512);
        for (std::size_t index = 0; result.stream.size() < kTargetBytes; ++index) {
            std::string payload =
                R"({"id":"chatcmpl-9x2","object":"chat.completion.chunk","created":1767225600,)"
                R"("model":"deepseek-flash","system_fingerprint":"fp_1","choices":[{"index":0,"delta":{"content":")";
            payload += kPieces[index % kPieceCount];
            payload += R"("},"logprobs":null,"finish_reason":null}]})";
            // The stream takes its copy first, because the next line moves the payload away.
            result.stream += "data: " + payload + "\n\n";
            result.payloads.push_back(std::move(payload));
        }
        std::string last =
            R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}],"usage":{"prompt_tokens":9,"completion_tokens":1}})";
        // The [DONE] marker goes into the stream alone. It is not JSON, so simdjson has nothing to
        // parse there, and the event count that readCompatible expects does not include it.
        result.stream += "data: " + last + "\n\ndata: [DONE]\n\n";
        result.payloads.push_back(std::move(last));
        return result;
    }();
    return recording;
}

const Recording& anthropicRecording() {
    static const Recording recording = [] {
        Recording result;
        // Writes one event in both forms. The payload is taken by value, copied into the stream
        // and only then moved into the list.
        auto add = [&](const std::string& type, std::string payload) {
            result.stream += "event: " + type + "\ndata: " + payload + "\n\n";
            result.payloads.push_back(std::move(payload));
        };
        result.stream.reserve(kTargetBytes + 512);
        add("message_start",
            R"({"type":"message_start","message":{"id":"msg_01","type":"message","role":"assistant","content":[],)"
            R"("model":"claude-opus-5","stop_reason":null,"usage":{"input_tokens":25,"output_tokens":1}}})");
        add("content_block_start",
            R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})");
        for (std::size_t index = 0; result.stream.size() < kTargetBytes; ++index) {
            // Every 64th turn sends a ping instead of text, first at index 63. The turn's piece is
            // dropped, not postponed: index 63 would have given "The", and index 64 goes on with "
            // ox".
            if (index % 64 == 63) {
                add("ping", R"({"type": "ping"})");
                continue;
            }
            // The std::string is needed because the literal and the piece are both plain character
            // pointers, which + cannot join.
            add("content_block_delta",
                std::string(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")") +
                    kPieces[index % kPieceCount] + "\"}}");
        }
        add("content_block_stop", R"({"type":"content_block_stop","index":0})");
        add("message_delta",
            R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":15}})");
        add("message_stop", R"({"type":"message_stop"})");
        return result;
    }();
    return recording;
}

// Unlike the other two formats, this one repeats the whole answer at its end, so its last events
// are very large and a reader has to collect each of them over many chunks.
const Recording& responsesRecording() {
    static const Recording recording = [] {
        Recording result;
        auto add = [&](const std::string& type, std::string payload) {
            result.stream += "event: " + type + "\ndata: " + payload + "\n\n";
            result.payloads.push_back(std::move(payload));
        };
        // The answer as JSON string content (escapes kept), and its length once decoded.
        std::string escaped;
        // The closing events hold the escaped answer four times: in the text, in the part, in the
        // item and in the completed response. At about 207 bytes a delta the answer reaches some
        // 0.8 MB escaped, so the copies need about 3.2 MB beyond the target.
        result.stream.reserve(kTargetBytes + 4 * 1024 * 1024);
        add("response.created",
            R"({"type":"response.created","sequence_number":0,"response":{"id":"resp_01","object":"response",)"
            R"("created_at":1767225600,"status":"in_progress","model":"gpt-5.1","output":[],"usage":null}})");
        add("response.output_item.added",
            R"({"type":"response.output_item.added","sequence_number":1,"output_index":0,"item":{"id":"msg_01",)"
            R"("type":"message","status":"in_progress","content":[],"role":"assistant"}})");
        add("response.content_part.added",
            R"({"type":"response.content_part.added","sequence_number":2,"item_id":"msg_01","output_index":0,)"
            R"("content_index":0,"part":{"type":"output_text","annotations":[],"logprobs":[],"text":""}})");
        // The three events above used 0 to 2. The loop raises the number with each delta, so it
        // leaves the first free number for the closing events, which each take one with
        // sequence++.
        std::size_t sequence = 3;
        for (std::size_t index = 0; result.stream.size() < kTargetBytes; ++index, ++sequence) {
            const char* piece = kPieces[index % kPieceCount];
            // Collects exactly what the deltas carry, so that the full text in the closing events
            // agrees with them.
            escaped += piece;
            add("response.output_text.delta",
                R"({"type":"response.output_text.delta","sequence_number":)" + std::to_string(sequence) +
                    R"(,"item_id":"msg_01","output_index":0,"content_index":0,"delta":")" + piece +
                    R"(","logprobs":[],"obfuscation":"x9Qm"})");
        }
        // The part is nested in the item, and the item in the completed response, so they can be
        // built only once the loop has gathered the whole text.
        const std::string part = R"({"type":"output_text","annotations":[],"logprobs":[],"text":")" + escaped + "\"}";
        const std::string item =
            R"({"id":"msg_01","type":"message","status":"completed","content":[)" + part + R"(],"role":"assistant"})";
        add("response.output_text.done",
            R"({"type":"response.output_text.done","sequence_number":)" + std::to_string(sequence++) +
                R"(,"item_id":"msg_01","output_index":0,"content_index":0,"text":")" + escaped + R"(","logprobs":[]})");
        add("response.content_part.done",
            R"({"type":"response.content_part.done","sequence_number":)" + std::to_string(sequence++) +
                R"(,"item_id":"msg_01","output_index":0,"content_index":0,"part":)" + part + "}");
        add("response.output_item.done", R"({"type":"response.output_item.done","sequence_number":)" +
                                             std::to_string(sequence++) + R"(,"output_index":0,"item":)" + item + "}");
        add("response.completed",
            R"({"type":"response.completed","sequence_number":)" + std::to_string(sequence++) +
                R"(,"response":{"id":"resp_01","object":"response","created_at":1767225600,"status":"completed",)"
                R"("model":"gpt-5.1","output":[)" +
                item + R"(],"usage":{"input_tokens":25,"output_tokens":90000,"total_tokens":90025}}})");
        return result;
    }();
    return recording;
}

// Parses every payload of the recording; returns how many were objects.
std::size_t parseWithSimdjson(simdjson::dom::parser& parser, const Recording& recording) {
    // The caller's parser is reused, so its buffers are kept from one payload to the next. An
    // element is valid only until the parser's next parse, which is why root is examined at once.
    std::size_t objects = 0;
    for (const auto& payload : recording.payloads) {
        simdjson::dom::element root;
        if (parser.parse(payload.data(), payload.size()).get(root) == simdjson::SUCCESS && root.is_object()) ++objects;
    }
    return objects;
}

// Each reader takes the stream in socket-sized chunks, as its client hands them over,
// and tells whether it completed.
bool readCompatible() {
    const std::string& bytes = compatibleRecording().stream;
    // A new reader for every pass, since a reader holds the state of one answer. Its construction
    // is therefore part of the measured time.
    tessal::TessalCompatibleStreamReader reader(false,
                                                [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); });
    for (std::size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
        // substr cuts the last chunk to what is left. A false result ends the feeding, and the
        // checks after the loop decide whether the pass counts.
        if (!reader.feed(std::string_view(bytes).substr(offset, kChunkBytes))) break;
    }
    benchmark::DoNotOptimize(reader.answer().data());
    // Comparing the event count as well catches events that were lost or split, which a finished
    // stream alone would not show.
    return reader.done() && reader.eventCount() == compatibleRecording().payloads.size();
}

bool readAnthropic() {
    const std::string& bytes = anthropicRecording().stream;
    tessal::TessalAnthropicStream stream(std::string("claude-opus-5"), std::nullopt);
    auto onText = [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); };
    // The loop stops as soon as the stream reports completion, even if bytes remain. A stream that
    // never completes is fed to its end and then fails the check at the return.
    for (std::size_t offset = 0; offset < bytes.size() && !stream.completed(); offset += kChunkBytes) {
        stream.append(std::string_view(bytes).substr(offset, kChunkBytes), onText);
    }
    stream.finish(onText);
    benchmark::DoNotOptimize(stream.output().data());
    return stream.completed();
}

bool readResponses() {
    const std::string& bytes = responsesRecording().stream;
    tessal::TessalOpenAIResponsesStream stream;
    auto onText = [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); };
    // The same pattern as readAnthropic: chunks until completion, then finish, with completion as
    // the only test.
    for (std::size_t offset = 0; offset < bytes.size() && !stream.completed(); offset += kChunkBytes) {
        stream.consume(std::string_view(bytes).substr(offset, kChunkBytes), onText);
    }
    stream.finish(onText);
    benchmark::DoNotOptimize(stream.text().data());
    return stream.completed();
}

void SimdjsonOnly(benchmark::State& state, const Recording& recording) {
    simdjson::dom::parser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parseWithSimdjson(parser, recording));
    // Counts the framed stream's size although only the payloads are parsed. Reader uses the same
    // figure, so the two throughputs compare just as their times do.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recording.stream.size()));
}

void Reader(benchmark::State& state, bool (*read)(), const Recording& recording) {
    for (auto _ : state) {
        // An incomplete read is reported as an error, so that a reader that gave up early does not
        // pass for a fast one.
        if (!read()) state.SkipWithError("incomplete");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recording.stream.size()));
}

// BENCHMARK needs functions that take only the state, so these wrappers supply the rest. The
// recording is an argument and is thus ready before the timed loop begins.
void CompatibleSimdjsonOnly(benchmark::State& state) { SimdjsonOnly(state, compatibleRecording()); }
void CompatibleReader(benchmark::State& state) { Reader(state, readCompatible, compatibleRecording()); }
void AnthropicSimdjsonOnly(benchmark::State& state) { SimdjsonOnly(state, anthropicRecording()); }
void AnthropicReader(benchmark::State& state) { Reader(state, readAnthropic, anthropicRecording()); }
void ResponsesSimdjsonOnly(benchmark::State& state) { SimdjsonOnly(state, responsesRecording()); }
void ResponsesReader(benchmark::State& state) { Reader(state, readResponses, responsesRecording()); }

// Processor time of the calling thread alone: waiting for the processor is left out, and so would
// be any work done on another thread.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsOf(const std::function<void()>& work) {
    double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// Takes a copy to sort, so the caller's samples keep their order. An even count averages the
// middle two: 1, 2, 3, 10 gives 2.5. The values must not be empty, since middle - 1 would wrap
// around.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs each reader and its anchor in turn and prints min and median of both sides.
void printRatios(int rounds) {
    struct Pair {
        const char* name;
        const Recording& recording;
        bool (*read)();
    };
    // Filling this table builds all three recordings, so none is generated inside a timed section.
    const Pair pairs[] = {{"Chat Completions", compatibleRecording(), readCompatible},
                          {"Anthropic Messages", anthropicRecording(), readAnthropic},
                          {"Responses", responsesRecording(), readResponses}};
    simdjson::dom::parser parser;
    std::printf("%-20s %9s %20s %20s %15s\n", "stream", "MB", "simdjson min / med", "reader min / med",
                "ratio min / med");
    for (const Pair& pair : pairs) {
        std::vector<double> anchor;
        std::vector<double> reader;
        bool complete = true;
        for (int round = 0; round < rounds; ++round) {
            anchor.push_back(secondsOf([&] { benchmark::DoNotOptimize(parseWithSimdjson(parser, pair.recording)); }));
            // The read stands before complete on purpose: the other way round, one failure would
            // short-circuit the later reads and their times would drop to almost nothing.
            reader.push_back(secondsOf([&] { complete = pair.read() && complete; }));
        }
        // The minimum needs at least one round, which main ensures by calling this only for a
        // positive count.
        double anchorMin = *std::min_element(anchor.begin(), anchor.end());
        double readerMin = *std::min_element(reader.begin(), reader.end());
        // Each ratio divides one summary by the other, not round by round: reader 30 ms against
        // anchor 20 ms prints 1.50x.
        std::printf("%-20s %9.1f %9.1f / %6.1f ms %9.1f / %6.1f ms %6.2fx / %5.2fx%s\n", pair.name,
                    static_cast<double>(pair.recording.stream.size()) / 1e6, anchorMin * 1e3, median(anchor) * 1e3,
                    readerMin * 1e3, median(reader) * 1e3, readerMin / anchorMin, median(reader) / median(anchor),
                    complete ? "" : "  (a reader did not complete)");
    }
}

}  // namespace

// Each anchor is registered just before its reader, so the two stand next to each other in the
// results.
BENCHMARK(CompatibleSimdjsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(CompatibleReader)->Unit(benchmark::kMillisecond);
BENCHMARK(AnthropicSimdjsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(AnthropicReader)->Unit(benchmark::kMillisecond);
BENCHMARK(ResponsesSimdjsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ResponsesReader)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    int rounds = 11;
    std::vector<char*> rest;
    constexpr std::string_view option = "--ratio_rounds=";
    // Starts at 0 so that the program's name stays first in the list, where benchmark::Initialize
    // expects it. Only this program's own option is held back.
    for (int index = 0; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument.substr(0, option.size()) == option) {
            // atoi gives 0 for text that is not a number, so such a value skips the ratios just as
            // 0 does.
            rounds = std::atoi(argv[index] + option.size());
        } else {
            rest.push_back(argv[index]);
        }
    }
    // Runs before the library reads its flags, so a benchmark filter does not affect the ratios.
    if (rounds > 0) printRatios(rounds);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
