// Decoding and re-encoding a conversation history of 10,000 chat messages with
// activity logs, against nlohmann's plain parse and dump of the same bytes.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/JsonCoding.h"

namespace {

using namespace tessal;

std::string makeHistory() {
    std::vector<ChatMessage> messages;
    messages.reserve(10'000);
    double clock = 787'017'600.0;
    for (int i = 0; i < 5'000; ++i) {
        messages.push_back(ChatMessage(Uuid::random(), TessalChatMessageRole::user,
                                       "Please look at Sources/Feature" + std::to_string(i) +
                                           ".swift and explain what the parser does with \"quoted\" input."));
        ResponseActivity activity(Date::fromReferenceSeconds(clock));
        for (int step = 0; step < 8; ++step) {
            clock += 0.375;
            activity.record(TessalActivityContent(ResponseActivityEntryKind::tool, "Reading file " + std::to_string(step),
                                                  "Sources/Feature" + std::to_string(i) + "/Part" +
                                                      std::to_string(step) + ".swift",
                                                  TessalActivityCategory::read),
                            Date::fromReferenceSeconds(clock));
        }
        activity.record("Response ready", std::nullopt, ResponseActivityEntryKind::status,
                        Date::fromReferenceSeconds(clock));
        activity.finish(ResponseActivity::State::completed, Date::fromReferenceSeconds(clock + 1));
        ChatMessage reply(Uuid::random(), TessalChatMessageRole::assistant,
                          "The parser reads the input line by line.\n\nIt keeps quoted text whole — "
                          "see `parseQuoted(_:)` — and reports an error at the first unmatched quote.",
                          activity);
        reply.suggestedQuestions = std::vector<std::string>{"Can you add a test?", "What about escapes?"};
        messages.push_back(std::move(reply));
    }
    Json history = Json::array();
    for (const auto& message : messages) history.push_back(Json(message));
    return json::writeCompact(history);
}

const std::string& history() {
    static const std::string bytes = makeHistory();
    return bytes;
}

// As the history file is read and written: the parsed tree is dropped once the
// messages are decoded, and the encoded tree once its bytes are written.
std::vector<ChatMessage> decodeHistory(const std::string& bytes) {
    const Json parsed = json::parse(bytes);
    std::vector<ChatMessage> messages;
    messages.reserve(parsed.size());
    for (const Json& element : parsed) messages.push_back(json::decode<ChatMessage>(element));
    return messages;
}

std::string encodeHistory(const std::vector<ChatMessage>& messages) {
    Json encoded = Json::array();
    encoded.get_ref<Json::array_t&>().reserve(messages.size());
    for (const auto& message : messages) encoded.push_back(Json(message));
    return json::writeCompact(encoded);
}

void BM_TessalDecodeEncodeHistory(benchmark::State& state) {
    const std::string& bytes = history();
    for (auto _ : state) {
        std::string out = encodeHistory(decodeHistory(bytes));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TessalDecodeEncodeHistory)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseDumpHistory(benchmark::State& state) {
    const std::string& bytes = history();
    for (auto _ : state) {
        nlohmann::json parsed = nlohmann::json::parse(bytes);
        std::string out = parsed.dump();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_NlohmannParseDumpHistory)->Unit(benchmark::kMillisecond);

// The stages of the round trip, to see where its time goes.
void BM_StageParse(benchmark::State& state) {
    const std::string& bytes = history();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(bytes));
}
BENCHMARK(BM_StageParse)->Unit(benchmark::kMillisecond);

void BM_StageDecode(benchmark::State& state) {
    const Json parsed = json::parse(history());
    for (auto _ : state) {
        std::vector<ChatMessage> messages;
        messages.reserve(parsed.size());
        for (const Json& element : parsed) messages.push_back(json::decode<ChatMessage>(element));
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(BM_StageDecode)->Unit(benchmark::kMillisecond);

void BM_StageEncode(benchmark::State& state) {
    std::vector<ChatMessage> messages;
    for (const Json& element : json::parse(history())) messages.push_back(json::decode<ChatMessage>(element));
    for (auto _ : state) {
        Json encoded = Json::array();
        for (const auto& message : messages) encoded.push_back(Json(message));
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(BM_StageEncode)->Unit(benchmark::kMillisecond);

void BM_StageWriteCompact(benchmark::State& state) {
    const Json parsed = json::parse(history());
    for (auto _ : state) benchmark::DoNotOptimize(json::writeCompact(parsed));
}
BENCHMARK(BM_StageWriteCompact)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
