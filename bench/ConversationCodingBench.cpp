// Loading and saving conversations.json as the history store does, for a history of
// 10,000 messages in 50 chats (about 15 MB: activity logs of about 8 entries on the
// replies, one message in 50 with a 20 KB image), against simdjson's DOM parse of the
// same bytes and an atomic write of the same bytes. Aim: load within 2x of the parse,
// save within 2x of the plain atomic write.
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "Platform/AtomicFile.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

namespace {

using namespace tessal;

std::vector<Conversation> makeHistory() {
    std::vector<Conversation> chats;
    double clock = 787'017'600.0;
    int message = 0;
    for (int chat = 0; chat < 50; ++chat) {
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
                clock += 0.375;
                activity.record(TessalActivityContent(ResponseActivityEntryKind::tool, "Reading file " + std::to_string(step),
                                                      "Sources/Feature" + std::to_string(message) + "/Part" +
                                                          std::to_string(step) + ".swift",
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

struct Fixture {
    std::filesystem::path folder;
    TessalConversationHistoryStore store;
    std::vector<Conversation> chats;
    std::string bytes;

    Fixture()
        : folder(std::filesystem::temp_directory_path() / ("tessal-history-bench-" + Uuid::random().text())),
          store{folder / "conversations.json"},
          chats(makeHistory()),
          bytes(ConversationHistoryCoding::encode(chats)) {
        store.load();
        atomic_file::write(store.historyURL, bytes);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_HistoryLoad(benchmark::State& state) {
    Fixture& history = fixture();
    atomic_file::write(history.store.historyURL, history.bytes);
    for (auto _ : state) benchmark::DoNotOptimize(history.store.load());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history.bytes.size()));
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond);

void BM_SimdjsonDomParse(benchmark::State& state) {
    Fixture& history = fixture();
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(history.bytes);
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS) state.SkipWithError("not JSON");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history.bytes.size()));
}
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);

void BM_HistorySave(benchmark::State& state) {
    Fixture& history = fixture();
    for (auto _ : state) history.store.save(history.chats);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history.bytes.size()));
}
BENCHMARK(BM_HistorySave)->Unit(benchmark::kMillisecond);

void BM_AtomicWriteOfTheSameBytes(benchmark::State& state) {
    Fixture& history = fixture();
    for (auto _ : state) atomic_file::write(history.store.historyURL, history.bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * history.bytes.size()));
}
BENCHMARK(BM_AtomicWriteOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
