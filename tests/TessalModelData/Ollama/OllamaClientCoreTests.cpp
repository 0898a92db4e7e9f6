/*
 * Exercises the engine client's endpoint rule, error mapping, bearer header and constructor
 * checks. Tests that need an answer script an engine on loopback, call the client, and then
 * compare the thrown error or the requests the engine recorded. A client built from a URL reports
 * an HTTP error status as LocalAIError, one built from a connection profile as ModelProviderError,
 * while a refused connection is a LocalAIError for both.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using namespace test;

TEST(OllamaClientEndpoint, CanonicalEndpointFollowsTheBuiltInRule) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"http://localhost:11434/", "http://127.0.0.1:11434"},
        {"HTTP://LOCALHOST:11434", "http://127.0.0.1:11434"},
        {"http://127.0.0.1", "http://127.0.0.1"},
        {"https://127.0.0.1:11434", std::nullopt},
        {"http://[::1]:11434", std::nullopt},
        {"http://127.0.0.1:11434/api", std::nullopt},
        {"http://user@127.0.0.1:11434", std::nullopt},
        {"http://127.0.0.1:11434?x=1", std::nullopt},
        {"http://127.0.0.1:11434#top", std::nullopt},
        {"http://127.0.0.1:0", std::nullopt},
        {"http://192.168.1.2:11434", std::nullopt},
        {"127.0.0.1:11434", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.input);
        if (item.expected) {
            EXPECT_EQ(OllamaClient::canonicalEndpoint(item.input), *item.expected);
        } else {
            auto error = failureOf([&] { OllamaClient::canonicalEndpoint(item.input); });
            EXPECT_EQ(localError(error), LocalAIError::invalidEndpoint());
        }
    }
}

TEST(OllamaClientEndpoint, BadBaseURLFailsAtTheFirstRequestNotAtConstruction) {
    OllamaClient client("https://127.0.0.1:11434");
    // The constructor runs outside failureOf, so a constructor that threw would fail the test
    // instead of matching here.
    EXPECT_EQ(localError(failureOf([&] { client.models(); })), LocalAIError::invalidEndpoint());
}

TEST(OllamaClientErrors, ErrorDetailKeepsFiveHundredCharactersOfTheEngineText) {
    struct Case {
        std::string body;
        std::string detail;
    };
    // The first body holds 600 characters and must come back as 500. The others give an empty
    // detail: not JSON, an error that is no string, and no error key.
    const std::vector<Case> cases{
        {Json{{"error", std::string(600, 'x')}}.dump(), std::string(500, 'x')},
        {"not json", ""},
        {R"({"error":5})", ""},
        {R"({"message":"x"})", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.body);
        OllamaScriptedEngine peer;
        peer.answer("GET", "/api/tags", 404, item.body);
        peer.start();
        OllamaClient client(peer.baseURL());
        EXPECT_EQ(localError(failureOf([&] { client.models(); })), LocalAIError::httpError(404, item.detail));
    }
}

TEST_F(OllamaClientTest, BearerKeyIsSentOnlyWhenPresent) {
    engine.answer("GET", "/api/tags", 200, kOllamaTags);
    // Spaces around the key are trimmed before it goes into the header.
    configured(std::string("  secret-key  "))->models();
    configured()->models();
    auto requests = engine.received("/api/tags");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].authorization, "Bearer secret-key");
    EXPECT_FALSE(requests[1].hasAuthorization);
}

TEST_F(OllamaClientTest, ErrorStatusReadsTheEngineTextOrTheStatus) {
    engine.answer("GET", "/api/tags", 404, R"({"error":"model list is gone"})");
    engine.answer("GET", "/api/ps", 500, "<html>oops</html>");
    EXPECT_EQ(localError(failureOf([&] { builtIn()->models(); })), LocalAIError::httpError(404, "model list is gone"));
    EXPECT_EQ(localError(failureOf([&] { builtIn()->runningModels(); })), LocalAIError::httpError(500, ""));
    // The same 404 body as above, but a connection's error carries the status and not the engine's
    // text.
    EXPECT_EQ(providerError(failureOf([&] { configured()->models(); })), ModelProviderError::http(404));
}

TEST(OllamaClientConnection, RefusedConnectionIsConnectionFailedForBothKinds) {
    int port = test::freeLoopbackPort();
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    OllamaClient builtIn(url);
    EXPECT_EQ(localError(failureOf([&] { builtIn.models(); })), LocalAIError::connectionFailed());
    OllamaClient configured(ollamaConnectionTo(url), std::nullopt);
    EXPECT_EQ(localError(failureOf([&] { configured.models(); })), LocalAIError::connectionFailed());
}

TEST(OllamaClientConnection, ConnectionConstructorChecksKindAndKey) {
    auto wrongKind = ollamaConnectionTo("http://127.0.0.1:11434");
    wrongKind.kind = ModelProviderKind::anthropic;
    // Unlike a bad base URL, a wrong provider kind is refused at construction.
    EXPECT_EQ(providerError(failureOf([&] { OllamaClient client(wrongKind, std::nullopt); })),
              ModelProviderError::invalidEndpoint());
    // A line break in the key is refused, not trimmed like spaces. Comparing just the kind leaves
    // the message free to change.
    EXPECT_EQ(providerError(failureOf([&] {
                  OllamaClient client(ollamaConnectionTo("http://127.0.0.1:11434"), "key\n");
              })).kind(),
              ModelProviderError::Kind::invalidSettings);
}

}  // namespace
}  // namespace tessal
