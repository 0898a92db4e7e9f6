/*
 * Drives model pulls against a scripted engine that answers the model list and streams
 * newline-separated JSON events. A pull first checks the name and the model list, then reads
 * events and passes progress to the callback until a final "success", or fails with a typed error.
 * The engine's replies have to be scripted before the pull, and its record of received requests
 * then shows how far the client got.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"

namespace tessal {
namespace {

using namespace test;

TEST_F(OllamaClientTest, PullReportsProgressUntilSuccess) {
    // An empty list means no installed model of that name is remote, so the pull may go ahead.
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    // Only the exact lowercase "success" ends the stream. "Success" is reported as ready, yet
    // reading goes on to the verifying event. The broken last line follows the real end, so the
    // pull would fail if the client still parsed it.
    engine.stream("/api/pull", {R"({"status":"pulling manifest"})"
                                "\n",
                                R"({"status":"pulling abc","completed":50,"total":200})"
                                "\n",
                                R"({"status":"Success"})"
                                "\n",
                                R"({"status":"verifying sha256 digest"})"
                                "\n",
                                R"({"status":"success"})"
                                "\n",
                                R"({"bogus)"
                                "\n"});
    std::vector<ModelPullProgress> progress;
    builtIn()->pull("qwen3", [&](const ModelPullProgress& item) { progress.push_back(item); });
    // Five of the six lines are reported; the closing success counts as progress too.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_EQ(progress[0].phase, TessalModelPullPhase::findingModelFiles);
    EXPECT_EQ(progress[1].phase, TessalModelPullPhase::downloadingModelFiles);
    EXPECT_EQ(progress[1].completed, 50);
    EXPECT_EQ(progress[1].total, 200);
    // An event without byte counts leaves them unset, so unknown progress is not confused with
    // zero.
    EXPECT_FALSE(progress[0].completed);
    EXPECT_EQ(progress[2].phase, TessalModelPullPhase::modelFilesReady);
    EXPECT_EQ(progress[3].phase, TessalModelPullPhase::checkingFiles);
    EXPECT_EQ(Json::parse(engine.received("/api/pull").at(0).body), (Json{{"model", "qwen3"}, {"stream", true}}));
    // One pull reads the model list twice in total.
    EXPECT_EQ(engine.received("/api/tags").size(), 2u);
}

TEST(OllamaPullStream, PullFailures) {
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        std::optional<LocalAIError> expected;  // none: the pull succeeds
        std::size_t progressCount;
    };
    // The progress count shows when each failure strikes. A stream ending after the manifest has
    // already reported one event, while an error, a missing status or the count 1.5 is rejected
    // before its event reaches the callback. An "error" key takes precedence over a status in the
    // same object. The blank chunk adds no progress, leaving 1 for the success.
    const std::vector<Case> cases{
        {"ends after manifest",
         {R"({"status":"pulling manifest"})"
          "\n"},
         LocalAIError::incompleteStream(),
         1},
        {"error wins over status",
         {R"({"status":"pulling","error":"disk full"})"
          "\n"},
         LocalAIError::invalidResponse("disk full"),
         0},
        {"empty object", {"{}\n"}, LocalAIError::invalidResponse(TessalModelDataText::missingDownloadStatus()), 0},
        {"fractional count",
         {R"({"status":"pulling","completed":1.5})"
          "\n"},
         LocalAIError::invalidResponse(TessalModelDataText::malformedStreamingData()),
         0},
        {"blank lines skipped",
         {"\n   \n", R"({"status":"success"})"
                     "\n"},
         std::nullopt,
         1},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A new engine for each case keeps its stream script and its connection apart from the
        // other cases.
        OllamaScriptedEngine peer;
        peer.answer("GET", "/api/tags", 200, R"({"models":[]})");
        peer.stream("/api/pull", item.chunks);
        peer.start();
        OllamaClient client(peer.baseURL());
        std::size_t count = 0;
        auto error = failureOf([&] { client.pull("qwen3", [&](const ModelPullProgress&) { ++count; }); });
        if (item.expected) {
            EXPECT_EQ(localError(error), *item.expected);
        } else {
            EXPECT_FALSE(error);
        }
        EXPECT_EQ(count, item.progressCount);
    }
}

TEST_F(OllamaClientTest, PullRefusesCloudNamesAndRemoteMatchesBeforeDownloading) {
    engine.answer("GET", "/api/tags", 200,
                  R"({"models":[{"name":"far:latest","remote_host":"https://example.invalid"}]})");
    // A working download is scripted on purpose: if a refusal were missing, the pull would succeed
    // and the test would notice.
    engine.stream("/api/pull", {R"({"status":"success"})"
                                "\n"});
    // "far" has no tag and matches the listed "far:latest", whose remote_host marks it as not
    // local. The next name is not listed at all and is refused for its cloud suffix; "bad name"
    // fails on its form because of the space.
    EXPECT_EQ(localError(failureOf([&] { builtIn()->pull("far", nullptr); })), LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(localError(failureOf([&] { builtIn()->pull("gpt-oss:20b-cloud", nullptr); })),
              LocalAIError::cloudModelNotAllowed());
    EXPECT_EQ(localError(failureOf([&] { builtIn()->pull("bad name", nullptr); })), LocalAIError::invalidModelName());
    EXPECT_TRUE(engine.received("/api/pull").empty());
}

// A configured connection reports a fixed text through ModelProviderError, unlike the directly
// built client above, which passes "disk full" on to the caller.
TEST_F(OllamaClientTest, PullErrorEventOfAConnectionHidesTheEngineText) {
    engine.answer("GET", "/api/tags", 200, R"({"models":[]})");
    engine.stream("/api/pull", {R"({"error":"internal detail"})"
                                "\n"});
    EXPECT_EQ(providerError(failureOf([&] { configured()->pull("qwen3", nullptr); })),
              ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError()));
}

}  // namespace
}  // namespace tessal
