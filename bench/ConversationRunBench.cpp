// The foreground run's overhead to the first token: from `start` to the first `receive`
// on a main thread of its own, streaming a reply from the real local-engine client
// against the scripted engine of the tests, minus the engine's own first-token time
// (from the client call to its first token callback) in the same run. Aim: under 5 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/MainExecutor.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace {

using namespace tessal;
using Clock = std::chrono::steady_clock;

// Builds one newline-terminated JSON line of a streamed reply: "token " with false gives a message
// whose content is "token " and whose done is false. The content goes in unescaped, so a quote or
// backslash in it would break the JSON.
std::string streamedPiece(const std::string& content, bool done) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

void BM_ForegroundRunFirstTokenOverhead(benchmark::State& state) {
    test::OllamaScriptedEngine engine;
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"qwen3:latest","size":5,"details":{"parameter_size":"8B"}}]})");
    std::vector<std::string> lines;
    // Twenty pieces and then an empty one marked done. Only the first is timed, but each iteration
    // still waits for the whole stream to end.
    for (int index = 0; index < 20; ++index) lines.push_back(streamedPiece("token ", false));
    lines.push_back(streamedPiece("", true));
    engine.stream("/api/chat", lines);
    engine.start();
    auto executor = std::make_shared<ThreadExecutor>();
    auto run = TessalForegroundRun::create(executor);
    // One client for every reply, as the application keeps one; its setup is not part of a reply.
    auto client = std::make_shared<OllamaClient>(engine.baseURL());
    client->applyTestSeams({nullptr, {}, nullptr});

    for (auto _ : state) {
        const TessalResponseIdentity identity{Uuid::random(), Uuid::random(), Uuid::random()};
        // Held by shared pointer because the callbacks copy their captures yet must all write to
        // the one set of times that is read after the waits.
        struct Times {
            Clock::time_point started, received, called, clientFirst;
            bool receivedOnce = false, clientOnce = false;
        };
        auto times = std::make_shared<Times>();
        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        // The streaming body captures this plain pointer, so it holds no share in the run's
        // ownership. It stays valid because `finished` is awaited before `run` is reset.
        TessalForegroundRun* live = run.get();
        executor->post([=] {
            run->begin(identity, std::nullopt);
            // Taken after `begin`, so the cost of `begin` is not in the figure.
            times->started = Clock::now();
            run->start(identity, TessalForegroundRunRoute::backgroundCapable(), [=] {
                try {
                    live->streamResponse(
                        identity,
                        [times](std::string_view) {
                            if (!times->receivedOnce) {
                                times->receivedOnce = true;
                                times->received = Clock::now();
                            }
                        },
                        [&](const TessalTokenWriter& writer) {
                            times->called = Clock::now();
                            return client->chat("qwen3", {ChatMessage::make("user", "Hello")}, std::nullopt,
                                                [&](std::string_view piece) {
                                                    if (!times->clientOnce) {
                                                        times->clientOnce = true;
                                                        // Stamped before the piece is written on, so the
                                                        // hand-over from the writer to `receive` counts as
                                                        // overhead.
                                                        times->clientFirst = Clock::now();
                                                    }
                                                    writer.write(piece);
                                                });
                        });
                } catch (...) {
                }
                // Reached after a failed stream too, since the catch swallows the exception;
                // without it `finished.wait()` would block forever.
                done->set_value();
            });
        });
        finished.wait();
        std::promise<void> completed;
        // Ends this generation before the next iteration begins another on the same run. Capturing
        // by reference works because the wait below outlasts the task.
        executor->post([&] {
            run->complete(identity.generationID);
            completed.set_value();
        });
        completed.get_future().wait();
        const auto total = times->received - times->started;
        const auto engineOwn = times->clientFirst - times->called;
        // If `receive` comes 7 ms after the start and the client's first piece 4 ms after its
        // call, 3 ms is reported, passed on in seconds.
        state.SetIterationTime(std::chrono::duration<double>(total - engineOwn).count());
    }
    std::promise<void> released;
    // Gives up this function's hold on the run on the executor's thread, where `begin`, `start`
    // and `complete` were also called.
    executor->post([&] {
        run.reset();
        released.set_value();
    });
    released.get_future().wait();
}
// Manual time makes the library use the values given to `SetIterationTime`, leaving out the rest
// of the stream and the completion.
BENCHMARK(BM_ForegroundRunFirstTokenOverhead)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
