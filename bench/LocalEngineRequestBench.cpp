// The local engine client's cost per request beyond the engine's answer: a model list
// from the scripted engine of the tests, with the real check of who owns the engine's
// listener, on a machine with few sockets and with 2,000 more listening (the kernel's
// socket tables grow with them). Then whole chat turns (the model list and a streamed
// reply) on one engine with 4,000 more listening, with the check and without it: kept
// connections pay the check once, so the two stay within half a millisecond a turn.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/SafeFile.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace {

// Loopback sockets listening on free ports, as many as asked and the limit allows.
std::vector<tessal::FileDescriptor> listeners(std::size_t count) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < count + 256) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, count + 256);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<tessal::FileDescriptor> sockets;
    for (std::size_t index = 0; index < count; ++index) {
        tessal::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!socket) break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
        if (::listen(socket.get(), 1) != 0) break;
        sockets.push_back(std::move(socket));
    }
    return sockets;
}

void ModelListRequest(benchmark::State& state) {
    auto others = listeners(static_cast<std::size_t>(state.range(0)));
    tessal::test::OllamaScriptedEngine engine;
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"qwen3:latest","size":5,"details":{"parameter_size":"8B"}}]})");
    // The engine's own server keeps a connection for any number of requests.
    engine.setKeepAliveMaxCount(1'000'000);
    engine.start();
    tessal::OllamaClient client(engine.baseURL());
    for (auto _ : state) benchmark::DoNotOptimize(client.models().size());
    state.counters["other_listeners"] = static_cast<double>(others.size());
}

// range(0): other listeners; range(1): 1 with the real listener check, 0 with none.
void ChatTurn(benchmark::State& state) {
    auto others = listeners(static_cast<std::size_t>(state.range(0)));
    tessal::test::OllamaScriptedEngine engine;
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"qwen3:latest","size":5,"details":{"parameter_size":"8B"}}]})");
    std::vector<std::string> reply;
    for (int piece = 0; piece < 20; ++piece)
        reply.push_back(R"({"message":{"role":"assistant","content":"word "},"done":false})"
                        "\n");
    reply.push_back(R"({"message":{"role":"assistant","content":""},"done":true})"
                    "\n");
    engine.stream("/api/chat", reply);
    engine.setKeepAliveMaxCount(1'000'000);
    std::mutex mutex;
    std::set<int> connections;
    engine.setArrivalLogger([&](const tessal::test::RecordedHttpRequest& request) {
        std::lock_guard lock(mutex);
        connections.insert(request.remotePort);
    });
    engine.start();
    tessal::OllamaClient client(engine.baseURL());
    if (state.range(1) == 0)
        client.applyTestSeams({[](std::uint16_t) { return tessal::OllamaListenerTrustResult::trusted; }, {}, nullptr});
    const std::vector<tessal::ChatMessage> messages{tessal::ChatMessage::make("user", "Hello")};
    for (auto _ : state) benchmark::DoNotOptimize(client.chat("qwen3", messages, std::nullopt, nullptr).size());
    state.counters["other_listeners"] = static_cast<double>(others.size());
    std::lock_guard lock(mutex);
    state.counters["connections"] = static_cast<double>(connections.size());
}

}  // namespace

BENCHMARK(ModelListRequest)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ChatTurn)
    ->Args({4000, 1})
    ->Args({4000, 0})
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
