/*
 * Streams a reply from a scripted HTTP engine through the real Ollama client and the foreground
 * run. Pieces go from the client to the run's token writer and on to a callback on the main
 * executor, while the whole text or the error comes back through a future. A test scripts the
 * stream and starts the engine before it asks for a reply. The list of received pieces belongs to
 * the main thread, so tests read it there.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Error.h"
#include "Platform/Json.h"
#include "TessalConversation/Runs/RunTestSupport.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace tessal {
namespace {

const std::string localEngineModels =
    R"({"models":[{"name":"qwen3:latest","size":5,"details":{"parameter_size":"8B","quantization_level":"Q4_K_M"}}]})";

// Builds one line of the stream, a JSON object ended by a line break. The content is pasted in
// unescaped, so it must hold no quotes, backslashes or line breaks.
std::string streamedPiece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// A chat reply from the real local-engine client, streamed by the foreground run to a
// main thread of its own.
class ForegroundRunWithLocalEngine : public testing::Test {
protected:
    void SetUp() override { engine.answer("GET", "/api/tags", 200, localEngineModels); }
    // The order matters: a held body is released first so that no worker stays stuck on it, the
    // run is shut down, its handles are waited for, and only then is the run destroyed, since
    // workers use it through a plain pointer.
    void TearDown() override {
        engine.release();
        const auto handles = test::onMain(*executor, [this] { return run->shutdown(); });
        for (const auto& handle : handles) {
            while (!handle.isDone()) std::this_thread::yield();
        }
        test::onMain(*executor, [this] { run.reset(); });
        engine.stop();
    }

    std::unique_ptr<OllamaClient> client() {
        auto local = std::make_unique<OllamaClient>(engine.baseURL());
        local->applyTestSeams({nullptr, {}, nullptr});
        return local;
    }

    // Starts a reply whose pieces land in `received` on the main thread.
    std::future<std::string> startReply(std::vector<std::string>& received) {
        // Shared because a promise cannot be copied and both nested lambdas hold it by value.
        auto promise = std::make_shared<std::promise<std::string>>();
        auto result = promise->get_future();
        // The worker uses this pointer and leaves the `run` member to the main thread, where
        // TearDown resets it.
        TessalForegroundRun* live = run.get();
        test::onMain(*executor, [&, promise, live] {
            run->begin(identity, std::nullopt);
            run->start(identity, TessalForegroundRunRoute::backgroundCapable(), [&, promise, live] {
                // Hands any failure to the future, so a cancellation is rethrown by the test's
                // get().
                try {
                    auto local = client();
                    promise->set_value(live->streamResponse(
                        identity, [&](std::string_view piece) { received.emplace_back(piece); },
                        [&](const TessalTokenWriter& writer) {
                            return local->chat("qwen3", {ChatMessage::make("user", "Hello")}, std::nullopt,
                                               [&](std::string_view piece) { writer.write(piece); });
                        }));
                } catch (...) {
                    promise->set_exception(std::current_exception());
                }
            });
        });
        return result;
    }

    test::OllamaScriptedEngine engine;
    std::shared_ptr<ThreadExecutor> executor = std::make_shared<ThreadExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    const TessalResponseIdentity identity = test::newIdentity();
};

TEST_F(ForegroundRunWithLocalEngine, EveryTokenArrivesInOrder) {
    std::vector<std::string> lines;
    std::string expected;
    for (int index = 0; index < 200; ++index) {
        lines.push_back(streamedPiece("t" + std::to_string(index) + " "));
        expected += "t" + std::to_string(index) + " ";
    }
    // The closing piece is empty, so it ends the stream without adding to the expected text.
    lines.push_back(streamedPiece("", true));
    engine.stream("/api/chat", lines);
    engine.start();

    std::vector<std::string> received;
    EXPECT_EQ(startReply(received).get(), expected);
    std::string joined;
    test::onMain(*executor, [&] {
        for (const auto& piece : received) joined += piece;
    });
    EXPECT_EQ(joined, expected);
}

TEST_F(ForegroundRunWithLocalEngine, AStopMidStreamEndsTheTransfer) {
    engine.stream("/api/chat", {streamedPiece("Hi"), streamedPiece(" there")}, true, 2);
    engine.start();

    std::vector<std::string> received;
    auto reply = startReply(received);
    while (test::onMain(*executor, [&] { return received.size(); }) < 2) std::this_thread::yield();
    // The stop comes after both pieces have arrived, which makes the final list exact: they stay,
    // and nothing follows.
    test::onMain(*executor, [&] { return run->stop(nullptr, nullptr); });
    // The engine is still holding the body open: only the cancellation can end the wait.
    EXPECT_THROW(reply.get(), CancellationError);
    EXPECT_EQ(test::onMain(*executor, [&] { return received; }), (std::vector<std::string>{"Hi", " there"}));
}

}  // namespace
}  // namespace tessal
