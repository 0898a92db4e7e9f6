/*
 * Splits an error check in two: failureOf catches whatever a call throws, and localError or
 * providerError rethrows it to pick out the type and returns a value that EXPECT_EQ can compare.
 * The fixture starts its engine in SetUp, and its helpers build clients from that engine's base
 * URL, so they belong in the test body, where answers are scripted too.
 */
#pragma once

// What the local engine client's tests share: reading the failure of a call, a
// connection profile to the scripted engine, the lines the engine streams, and a
// fixture that starts one scripted engine per test.

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"

namespace tessal::test {

inline const std::string kOllamaTags =
    R"({"models":[{"name":"qwen3:latest","size":5,"details":{"parameter_size":"8B","quantization_level":"Q4_K_M"}}]})";

// One line of a streamed chat answer.
inline std::string chatLine(const std::string& content, bool done = false) {
    Json line = {{"model", "qwen3"}, {"message", {{"role", "assistant"}, {"content", content}}}, {"done", done}};
    // The stream is split at newlines, so the line break is part of the event.
    return line.dump() + "\n";
}

// Catches every type, not just std::exception. A null result means the body returned normally,
// which the two readers below report as a test failure.
template <typename Body>
std::exception_ptr failureOf(Body&& body) {
    try {
        body();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

inline LocalAIError localError(const std::exception_ptr& error) {
    try {
        // std::rethrow_exception must not be given a null pointer, so a call that did not throw is
        // reported here.
        if (!error) {
            ADD_FAILURE() << "no failure";
        } else {
            std::rethrow_exception(error);
        }
    } catch (const LocalAIError& local) {
        return local;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a LocalAIError: " << other.what();
    }
    // ADD_FAILURE does not stop the test, so a value is still needed here; the test is already
    // marked as failed.
    return LocalAIError::workspace("none");
}

inline ModelProviderError providerError(const std::exception_ptr& error) {
    try {
        if (!error) {
            ADD_FAILURE() << "no failure";
        } else {
            std::rethrow_exception(error);
        }
    } catch (const ModelProviderError& provider) {
        return provider;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not a ModelProviderError: " << other.what();
    }
    return ModelProviderError::invalidSettings("none");
}

inline ModelConnectionProfile ollamaConnectionTo(const std::string& endpoint) {
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = "Engine";
    profile.kind = ModelProviderKind::ollama;
    profile.endpoint = endpoint;
    return profile;
}

inline std::vector<ChatMessage> helloConversation() { return {ChatMessage::make("user", "Hello")}; }

// The model name a show request asks about.
inline std::string shownModel(const std::string& body) { return Json::parse(body).at("model").get<std::string>(); }

class OllamaClientTest : public ::testing::Test {
protected:
    void SetUp() override { engine.start(); }

    std::unique_ptr<OllamaClient> builtIn(OllamaClient::Timeouts timeouts = {}) {
        auto client = std::make_unique<OllamaClient>(engine.baseURL());
        // The null entry is the place for a replacement listener check; just the time limits are
        // set here.
        client->applyTestSeams({nullptr, timeouts});
        return client;
    }

    std::unique_ptr<OllamaClient> configured(const std::optional<std::string>& key = std::nullopt) {
        return std::make_unique<OllamaClient>(ollamaConnectionTo(engine.baseURL()), key);
    }

    std::unique_ptr<OllamaClient> configuredWith(const ModelSettings& settings) {
        auto profile = ollamaConnectionTo(engine.baseURL());
        // Settings go into the profile before the client is built from it.
        profile.settings = settings;
        return std::make_unique<OllamaClient>(profile, std::nullopt);
    }

    // The JSON body of the last chat request the engine received.
    Json lastChatBody() {
        auto sent = engine.received("/api/chat");
        // Calling back() on an empty vector is undefined, so a missing request becomes a recorded
        // failure and a null Json.
        if (sent.empty()) {
            ADD_FAILURE() << "no chat request";
            return Json();
        }
        return Json::parse(sent.back().body);
    }

    // googletest builds a new fixture object for every test, so scripted answers and recorded
    // requests do not carry over.
    OllamaScriptedEngine engine;
};

}  // namespace tessal::test
