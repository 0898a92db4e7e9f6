// The application model's sending road, model only (no views), on Qt's main thread:
//   - the overhead to the first token: from send() to the first streamed piece in the
//     selected chat's message list, minus the engine's own time from the chat request's
//     arrival to its first piece (aim: under 5 ms); reported apart, the engine client's
//     part (from its call to the request reaching the engine: the connection, the
//     check of the engine's listener and the model list) and the application's;
//   - the longest main-thread slice while a reply streams 200 pieces a second for
//     60 seconds into a chat of 1,000 messages, with a reader of the message list
//     attached (aim: under 16 ms);
//   - a history of 10,000 messages (15 MB): the main-thread part of a coalesced save
//     (aim: under 2 ms) and a synchronous save;
//   - 200 pieces a second into a chat with 20 queued messages: no change of the queue
//     list per piece batch, and the longest main-thread slice (aim: under 16 ms);
//   - moving a queued message one step, with its synchronous save, in a 2 MB and a
//     15 MB history (aim: under 16 ms at 2 MB);
//   - one level change of the effort slider dragged across (aim: under 2 ms);
//   - the main thread's time that the web-evidence step adds to a chat request with a
//     link (aim: under 5 ms).
// Run by hand from a Release build: build-release/bench/SendingBench.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Models/TessalEffortPresentation.h"
#include "TessalApp/Queue/TessalQueuedMessagesModel.h"
#include "TessalCore/Web/TessalWebAccessing.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace {

using namespace tessal;
using Clock = std::chrono::steady_clock;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "SendingBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// A private folder, removed with its contents.
struct TemporaryDirectory {
    TemporaryDirectory() {
        std::string name = (std::filesystem::temp_directory_path() / "tessal-bench-XXXXXX").string();
        path_ = mkdtemp(name.data());
    }
    ~TemporaryDirectory() {
        std::error_code ignored;  // a coalesced save may still be writing here
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path path_;
};

void runUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::chrono::nanoseconds threadCpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The main thread's closures, each timed.
class TimingExecutor : public MainExecutor {
public:
    explicit TimingExecutor(std::shared_ptr<MainExecutor> inner) : inner_(std::move(inner)) {}
    void post(std::function<void()> work) override {
        inner_->post([this, work = std::move(work)] {
            const bool before = generating && generating();
            const auto start = Clock::now();
            const auto cpuStart = threadCpu();
            work();
            const auto duration = Clock::now() - start;
            const auto cpu = threadCpu() - cpuStart;
            // The slice that ends the reply also saves the history at once.
            if (before && !generating()) {
                finishing = std::max(finishing, duration);
                finishingCpu = std::max(finishingCpu, cpu);
            } else {
                longest = std::max(longest, duration);
                longestCpu = std::max(longestCpu, cpu);
            }
            totalCpu += cpu;
        });
    }
    bool isCurrentThread() const override { return inner_->isCurrentThread(); }
    std::function<bool()> generating;
    Clock::duration longest{};
    // The same on the main thread's own processor time: without the time the machine
    // gave to other work meanwhile.
    std::chrono::nanoseconds longestCpu{};
    std::chrono::nanoseconds finishingCpu{};
    // Every closure's, summed.
    std::chrono::nanoseconds totalCpu{};
    Clock::duration finishing{};

private:
    std::shared_ptr<MainExecutor> inner_;
};

// Qt's timers, each continuation timed; `held` keeps them for a caller that runs them.
class TimingSleeper : public TessalAppSleeper {
public:
    explicit TimingSleeper(QObject* context) : inner_(TessalAppSleeper::timers(context)) {}
    void after(std::chrono::milliseconds delay, std::function<void()> then) override {
        if (hold) {
            held = std::move(then);
            return;
        }
        inner_->after(delay, [this, then = std::move(then)] {
            const auto start = Clock::now();
            then();
            longest = std::max(longest, Clock::now() - start);
        });
    }
    bool hold = false;
    std::function<void()> held;
    Clock::duration longest{};

private:
    std::shared_ptr<TessalAppSleeper> inner_;
};

// The engine client, with the time of its call and of its first piece.
class TimedClient : public ModelProvider {
public:
    explicit TimedClient(std::shared_ptr<OllamaClient> client) : client_(std::move(client)) {}
    std::vector<LocalModel> models() override { return client_->models(); }
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) override {
        called = Clock::now();
        bool first = true;
        return client_->chat(model, messages, systemPrompt, [&](std::string_view piece) {
            if (first) {
                first = false;
                firstPiece = Clock::now();
            }
            onToken(piece);
        });
    }
    LocalModel developmentModel(const std::string& model, bool automatic, AgentEffort effort) override {
        return client_->developmentModel(model, automatic, effort);
    }
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode) override {
        return client_->developmentStep(model, messages, effort, mode);
    }
    using ModelProvider::developmentStep;
    Clock::time_point called, firstPiece;

private:
    std::shared_ptr<OllamaClient> client_;
};

// The built-in engine with one installed model, connected.
class BenchSelection : public TessalModelSelectionModel {
public:
    explicit BenchSelection(std::shared_ptr<ModelProvider> client)
        : TessalModelSelectionModel(Dependencies{nullptr, std::nullopt, std::move(client), {}}) {
        setIsConnected(true);
        setSelectedModel("qwen3");
        setModels({LocalModel{"qwen3"}});
    }
};

struct Bench {
    Bench() {
        application();
        executor = std::make_shared<TimingExecutor>(std::make_shared<QtMainExecutor>(&context));
        sleeper = std::make_shared<TimingSleeper>(&context);
    }
    std::unique_ptr<AppModel> makeModel(std::shared_ptr<ModelProvider> client) {
        auto selection = std::make_unique<BenchSelection>(std::move(client));
        AppModel::Ports ports{executor, sleeper, [] {}};
        auto model = std::make_unique<AppModel>(
            UserDefaults::inMemory(),
            TessalAppConversationDependencies{TessalConversationHistoryStore{folder.path() / "conversations.json"},
                                              std::make_unique<TessalNotificationsModel>(),
                                              std::make_unique<TessalVoiceModel>()},
            TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(folder.path() / "sidebar.json"),
                                           std::make_unique<MCPConnectionsModel>(),
                                           std::make_unique<TessalScheduledTasksModel>()},
            TessalAppModelDependencies{std::move(selection), std::make_unique<TessalModelDownloads>(),
                                       std::make_unique<TessalBalancesModel>(), nullptr,
                                       std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
            std::move(ports));
        model->conversations()->selectComposerMode("Chat");
        return model;
    }
    QObject context;
    TemporaryDirectory folder;
    std::shared_ptr<TimingExecutor> executor;
    std::shared_ptr<TimingSleeper> sleeper;
};

std::string line(const std::string& content, bool done) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// A reply of `pieces` pieces, one every `interval`. Like the engine's own server, the
// scripted one keeps a connection for any number of requests: cpp-httplib closes it after
// five, and each new connection pays the listener check again.
void serveReply(test::OllamaScriptedEngine& engine, int pieces, std::chrono::microseconds interval) {
    engine.setKeepAliveMaxCount(1'000'000);
    engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    engine.route("POST", "/api/chat", [pieces, interval](const httplib::Request&, httplib::Response& response) {
        auto next = std::make_shared<int>(0);
        response.set_chunked_content_provider("application/x-ndjson",
                                              [pieces, interval, next](std::size_t, httplib::DataSink& sink) {
                                                  if (*next < pieces) {
                                                      if (*next > 0) std::this_thread::sleep_for(interval);
                                                      const auto text = line("piece ", false);
                                                      ++*next;
                                                      return sink.write(text.data(), text.size());
                                                  }
                                                  const auto text = line("", true);
                                                  sink.write(text.data(), text.size());
                                                  sink.done();
                                                  return true;
                                              });
    });
}

Conversation chatOf(int messages, std::size_t bytesPerMessage) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "History";
    chat.mode = "Chat";
    for (int index = 0; index < messages; ++index)
        chat.messages.push_back(
            ChatMessage::make(index % 2 ? TessalChatMessageRole::assistant : TessalChatMessageRole::user,
                              std::string(bytesPerMessage, 'a' + index % 26)));
    return chat;
}

void BM_SendFirstTokenOverhead(benchmark::State& state) {
    Bench bench;
    test::OllamaScriptedEngine engine;
    serveReply(engine, 5, std::chrono::microseconds(0));
    std::atomic<Clock::rep> chatArrived{0};
    engine.setArrivalLogger([&](const test::RecordedHttpRequest& request) {
        if (request.path == "/api/chat") chatArrived = Clock::now().time_since_epoch().count();
    });
    engine.start();
    auto ollama = std::make_shared<OllamaClient>(engine.baseURL());
    auto client = std::make_shared<TimedClient>(ollama);
    auto model = bench.makeModel(client);
    Clock::time_point firstRow;
    bool seen = false;
    // The flush of streamed text names the content role; activity lines name none.
    QObject::connect(model->conversations()->messages(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         if (!seen && roles.contains(TessalConversationMessagesModel::ContentRole)) {
                             seen = true;
                             firstRow = Clock::now();
                         }
                     });
    double overheadTotal = 0;
    double sendTotal = 0;
    double clientTotal = 0;
    // Every send but the first goes into the same chat: a new chat's first send also
    // registers it in the sidebar, whose file is written at once.
    for (auto _ : state) {
        model->composer()->setDraft("Hello there");
        seen = false;
        const auto sent = Clock::now();
        model->sending()->send();
        sendTotal += std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        runUntil([&] { return seen; });
        const Clock::time_point arrived{Clock::duration(chatArrived.load())};
        const auto overhead = (firstRow - sent) - (client->firstPiece - arrived);
        overheadTotal += std::chrono::duration<double, std::milli>(overhead).count();
        clientTotal += std::chrono::duration<double, std::milli>(arrived - client->called).count();
        state.SetIterationTime(std::chrono::duration<double>(overhead).count());
        runUntil([&] { return !model->isGenerating(); });
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["overhead_ms"] = overheadTotal / iterations;
    // Of which the engine client's, before its request reached the engine, and the rest
    // the application's.
    state.counters["client_ms"] = clientTotal / iterations;
    state.counters["app_ms"] = (overheadTotal - clientTotal) / iterations;
    // Of which the synchronous send (its history save included).
    state.counters["send_call_ms"] = sendTotal / iterations;
}
// What the synchronous part of a send spends on each step.
void BM_SendCallParts(benchmark::State& state) {
    Bench bench;
    auto model = bench.makeModel(nullptr);
    for (auto _ : state) {
        model->composer()->setDraft("Hello there");
        auto submission = model->sending()->prepareConversationSubmission();
        auto started = model->sending()->beginConversationResponse(*submission);
        state.PauseTiming();
        model->sending()->stopGeneration();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SendCallParts)->Iterations(200)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_SendFirstTokenOverhead)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The web as an instant stand-in: every page reads at once as 3 KB of text.
class InstantWeb : public TessalWebAccessing {
public:
    std::vector<TessalWebSource> search(std::string_view) const override { return {}; }
    TessalWebPage read(std::string_view url) const override {
        return {
            {"Article", std::string(url), "An article"}, std::string(3'000, 'w'), std::chrono::system_clock::now(), {}};
    }
};

// The main thread's processor time for a whole chat request (the send and every slice
// until the reply ends), with a link read as web evidence and without, taking turns;
// the difference is the web-evidence step's share (aim: 5 ms or less).
void BM_WebEvidenceMainThread(benchmark::State& state) {
    Bench bench;
    test::OllamaScriptedEngine engine;
    serveReply(engine, 5, std::chrono::microseconds(0));
    engine.start();
    auto ollama = std::make_shared<OllamaClient>(engine.baseURL());
    ollama->applyTestSeams({nullptr, {}, nullptr});
    auto model = bench.makeModel(ollama);
    model->setWebAccess(std::make_shared<InstantWeb>());
    double withEvidence = 0;
    double without = 0;
    for (auto _ : state) {
        for (const bool link : {false, true}) {
            model->composer()->setDraft(link ? "Hello there https://example.com/article" : "Hello there");
            bench.executor->totalCpu = {};
            const auto started = threadCpu();
            model->sending()->send();
            const auto sendCpu = threadCpu() - started;
            runUntil([&] { return !model->isGenerating(); });
            const double milliseconds =
                std::chrono::duration<double, std::milli>(sendCpu + bench.executor->totalCpu).count();
            (link ? withEvidence : without) += milliseconds;
        }
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["with_evidence_ms"] = withEvidence / iterations;
    state.counters["without_ms"] = without / iterations;
    state.counters["web_step_main_ms"] = (withEvidence - without) / iterations;
}
BENCHMARK(BM_WebEvidenceMainThread)->Iterations(50)->Unit(benchmark::kMillisecond);

// A model whose history is `chat`, selected, and whose engine streams 200 pieces a
// second for `seconds`.
std::unique_ptr<AppModel> streamingInto(Bench& bench, test::OllamaScriptedEngine& engine, Conversation chat,
                                        int seconds) {
    TessalConversationHistoryStore{bench.folder.path() / "conversations.json"}.save({std::move(chat)});
    serveReply(engine, 200 * seconds, std::chrono::microseconds(5'000));
    engine.start();
    auto ollama = std::make_shared<OllamaClient>(engine.baseURL());
    ollama->applyTestSeams({nullptr, {}, nullptr});
    auto model = bench.makeModel(ollama);
    model->selectChatID(model->chatList()->chats().front().id, false);
    return model;
}

void BM_LongestSliceWhileStreaming(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    Bench bench;
    test::OllamaScriptedEngine engine;
    auto model = streamingInto(bench, engine, chatOf(1'000, 400), seconds);
    // A reader of the changed rows, as a view reads them.
    std::size_t read = 0;
    QObject::connect(model->conversations()->messages(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex&) {
                         read += first.data(TessalConversationMessagesModel::ContentRole).toString().size();
                     });
    bench.executor->generating = [&model] { return model->isGenerating(); };
    for (auto _ : state) {
        bench.executor->longest = {};
        bench.sleeper->longest = {};
        model->composer()->setDraft("Stream for a while");
        model->sending()->send();
        runUntil([&] { return !model->isGenerating(); });
    }
    state.counters["longest_slice_ms"] =
        std::chrono::duration<double, std::milli>(std::max(bench.executor->longest, bench.sleeper->longest)).count();
    state.counters["longest_posted_ms"] = std::chrono::duration<double, std::milli>(bench.executor->longest).count();
    state.counters["longest_posted_cpu_ms"] =
        std::chrono::duration<double, std::milli>(bench.executor->longestCpu).count();
    state.counters["longest_timer_ms"] = std::chrono::duration<double, std::milli>(bench.sleeper->longest).count();
    state.counters["final_slice_ms"] = std::chrono::duration<double, std::milli>(bench.executor->finishing).count();
    state.counters["final_slice_cpu_ms"] =
        std::chrono::duration<double, std::milli>(bench.executor->finishingCpu).count();
    state.counters["chars_read"] = static_cast<double>(read);
}
BENCHMARK(BM_LongestSliceWhileStreaming)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HistorySaves(benchmark::State& state) {
    Bench bench;
    std::vector<Conversation> chats;
    for (int index = 0; index < 100; ++index) chats.push_back(chatOf(100, 1'500));
    TessalConversationHistoryStore{bench.folder.path() / "conversations.json"}.save(chats);
    auto model = bench.makeModel(nullptr);
    // The model reads the file again on a worker for its first snapshots; give it time.
    const auto seeded = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < seeded) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    bench.sleeper->hold = true;
    // The first coalesced save after the start copies no chat any more.
    model->requestHistorySave();
    const auto coldStart = Clock::now();
    bench.sleeper->held();
    state.counters["coalesced_first_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - coldStart).count();
    // Later ones copy only the chats written since; here a reply's chat.
    const Uuid written = model->chatList()->chats().front().id;
    double coalescedMs = 0;
    std::vector<double> atOnce;
    for (auto _ : state) {
        model->sending()->recordActivity("Working", std::nullopt, written,
                                         model->chatList()->chats().front().messages.back().id);
        const auto start = Clock::now();
        bench.sleeper->held();
        const auto coalesced = Clock::now() - start;
        coalescedMs = std::max(coalescedMs, std::chrono::duration<double, std::milli>(coalesced).count());
        const auto atOnceStart = Clock::now();
        model->saveHistory();
        atOnce.push_back(std::chrono::duration<double, std::milli>(Clock::now() - atOnceStart).count());
        state.SetIterationTime(std::chrono::duration<double>(coalesced).count());
    }
    state.counters["coalesced_main_ms_max"] = coalescedMs;
    // A save at once, as a side chat, a rename or a deletion makes: the main thread takes its snapshot.
    std::sort(atOnce.begin(), atOnce.end());
    state.counters["at_once_main_ms_median"] = atOnce[atOnce.size() / 2];
    state.counters["at_once_main_ms_max"] = atOnce.back();
}
BENCHMARK(BM_HistorySaves)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// `chat` with `count` queued messages.
Conversation withQueue(Conversation chat, int count) {
    chat.queuedMessages.emplace();
    for (int index = 0; index < count; ++index)
        chat.queuedMessages->push_back(
            TessalQueuedMessage{Uuid::random(), "Queued follow-up " + std::to_string(index)});
    return chat;
}

void BM_StreamingWithQueuedMessages(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    Bench bench;
    test::OllamaScriptedEngine engine;
    auto model = streamingInto(bench, engine, withQueue(chatOf(200, 400), 20), seconds);
    // Every change a queue row's bindings would see.
    QAbstractItemModel* queue = model->queue()->messages();
    std::size_t queueChanges = 0;
    const auto count = [&queueChanges] { ++queueChanges; };
    QObject::connect(queue, &QAbstractItemModel::dataChanged, count);
    QObject::connect(queue, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(queue, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(queue, &QAbstractItemModel::rowsMoved, count);
    QObject::connect(queue, &QAbstractItemModel::modelReset, count);
    std::size_t gateChanges = 0;
    QObject::connect(model->conversations(), &TessalConversationsModel::canSendChanged,
                     [&gateChanges] { ++gateChanges; });
    std::size_t batches = 0;
    QObject::connect(model->conversations()->messages(), &QAbstractItemModel::dataChanged, [&batches] { ++batches; });
    bench.executor->generating = [&model] { return model->isGenerating(); };
    std::size_t changesWhileStreaming = 0;
    for (auto _ : state) {
        bench.executor->longest = {};
        model->composer()->setDraft("Stream for a while");
        model->sending()->send();
        runUntil([&] { return batches > 0; });
        queueChanges = 0;
        gateChanges = 0;
        batches = 0;
        runUntil([&] { return !model->isGenerating(); });
        changesWhileStreaming = queueChanges;
        // The next queued message would go out by itself; this measures one reply.
        model->sending()->stopGeneration();
    }
    state.counters["piece_batches"] = static_cast<double>(batches);
    state.counters["queue_changes"] = static_cast<double>(changesWhileStreaming);
    state.counters["send_gate_changes"] = static_cast<double>(gateChanges);
    state.counters["longest_posted_ms"] = std::chrono::duration<double, std::milli>(bench.executor->longest).count();
    state.counters["longest_posted_cpu_ms"] =
        std::chrono::duration<double, std::milli>(bench.executor->longestCpu).count();
}
BENCHMARK(BM_StreamingWithQueuedMessages)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

// Moves the queue's first message one step down and back, each with its synchronous save.
void BM_QueueMoveWithSave(benchmark::State& state) {
    const int megabytes = static_cast<int>(state.range(0));
    Bench bench;
    std::vector<Conversation> chats{withQueue(chatOf(200, 400), 4)};
    // The rest of the history: chats of 100 messages of 1,500 bytes, about 150 KB each.
    for (int index = 0; index < megabytes * 1'000 / 150; ++index) chats.push_back(chatOf(100, 1'500));
    TessalConversationHistoryStore{bench.folder.path() / "conversations.json"}.save(chats);
    auto model = bench.makeModel(nullptr);
    const Uuid chat = model->chatList()->chats().front().id;
    model->selectChatID(chat, false);
    double longest = 0;
    for (auto _ : state) {
        const auto queue = *model->selectedConversation()->queuedMessages;
        const auto start = Clock::now();
        if (!model->queue()->moveQueuedMessage(queue[0].id, queue[1].id, chat))
            state.SkipWithError("the move was refused");
        const auto elapsed = Clock::now() - start;
        longest = std::max(longest, std::chrono::duration<double, std::milli>(elapsed).count());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    state.counters["longest_ms"] = longest;
    state.counters["history_bytes"] =
        static_cast<double>(std::filesystem::file_size(bench.folder.path() / "conversations.json"));
}
BENCHMARK(BM_QueueMoveWithSave)->Arg(2)->Arg(15)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// A drag across the slider: each pointer move maps to a place and, on a new level,
// selects it.
void BM_EffortDragLevelChange(benchmark::State& state) {
    Bench bench;
    auto model = bench.makeModel(nullptr);
    model->conversations()->selectComposerMode("Agent");
    TessalEffortSliderGeometry geometry{228, 1};
    double longest = 0;
    int changes = 0;
    for (auto _ : state) {
        for (double x = 0; x <= 228; x += 2) {
            const auto start = Clock::now();
            const auto level = TessalEffortPresentation::manualEffort(geometry.positionAt(x));
            if (level != model->composer()->effort()) {
                model->models()->composerControls()->selectDevelopmentEffort(level);
                ++changes;
                longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        }
        model->models()->composerControls()->selectDevelopmentEffort(AgentEffort::automatic);
    }
    state.counters["longest_level_change_ms"] = longest;
    state.counters["level_changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_EffortDragLevelChange)->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
