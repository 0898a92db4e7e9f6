/*
 * Tests how a user message is classified into a route by a local model. The client reads the model
 * list, leaves out remote and badly named entries, lets the router choose a model and posts one
 * chat request with a fixed prompt and a JSON schema. An unreadable answer goes to a second model,
 * while engine errors end the attempt. Chat replies are queued and used up in order, and recorded
 * requests pile up during a test, so tests with several calls index or count from the earlier
 * total.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Planning/AgentPlanningError.h"
#include "ModelDomain/Planning/IntentRoutingError.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClientTestSupport.h"

namespace tessal {
namespace {

using namespace test;

// Two entries are eligible. "far:1b" is excluded by its remote_model and "bad name" by the space
// in its name, although both are far smaller than the others.
const std::string kRoutingTags = R"({"models":[{"name":"small:1b","size":1000000000,"capabilities":["completion"]},)"
                                 R"({"name":"big:8b","size":8000000000,"capabilities":["completion"]},)"
                                 R"({"name":"far:1b","size":5,"remote_model":"far","capabilities":["completion"]},)"
                                 R"({"name":"bad name","size":5}]})";

std::string routeReply(const std::string& answer, bool done = true) {
    // The answer is placed in the content as a string, so the client has to parse JSON twice:
    // first the engine's reply, then the route inside it.
    return Json{{"message", {{"role", "assistant"}, {"content", answer}}}, {"done", done}}.dump();
}

const std::string kConversationAnswer = R"({"mode":"conversation","goal":null,"clarification":null,"effort":"auto"})";

class OllamaRoutingTest : public OllamaClientTest {
protected:
    void SetUp() override { OllamaClientTest::SetUp(); }
    void installModels(const std::string& tags = kRoutingTags) { engine.answer("GET", "/api/tags", 200, tags); }
    // Returns the bodies of all chat requests so far in the order they arrived, not just those of
    // the latest call.
    std::vector<Json> routingBodies() {
        std::vector<Json> bodies;
        for (const auto& body : engine.bodies("/api/chat")) bodies.push_back(Json::parse(body));
        return bodies;
    }
    // The model the router picks first and second among the two eligible test models.
    std::pair<std::string, std::string> expectedModels() {
        // Names, sizes and capabilities must match the eligible entries in kRoutingTags, otherwise
        // the expectation describes different models from those the client sees.
        std::vector<LocalModel> candidates(2);
        candidates[0].name = "small:1b";
        candidates[0].size = 1000000000;
        candidates[0].capabilities = std::vector<std::string>{"completion"};
        candidates[1].name = "big:8b";
        candidates[1].size = 8000000000;
        candidates[1].capabilities = std::vector<std::string>{"completion"};
        // The router itself supplies the expected names, so these tests check how the client uses
        // the choice and do not depend on the ranking. The first pick is made for quick effort; it
        // is then removed, and the second pick is made for deep effort.
        auto first = AgentModelRouter::selectModel(candidates, std::nullopt, AgentEffort::quick)->name;
        std::erase_if(candidates, [&](const LocalModel& model) { return model.name == first; });
        return {first, AgentModelRouter::selectModel(candidates, std::nullopt, AgentEffort::deep)->name};
    }
};

TEST_F(OllamaRoutingTest, ClassifiesWithTheFixedPromptAndSchema) {
    installModels();
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    std::vector<ChatMessage> conversation{ChatMessage::make("user", "Hi"), ChatMessage::make("assistant", "Hello!")};
    // The surrounding spaces and newline are trimmed: the prompt checked below holds just "What is
    // 2+2?".
    auto route = builtIn()->routeRequest("  What is 2+2?\n", conversation, std::nullopt);
    EXPECT_EQ(route.mode, AssistantRoute::Mode::conversation);

    auto bodies = routingBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const Json& body = bodies[0];
    EXPECT_EQ(body["model"], expectedModels().first);
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "messages", "options", "stream", "keep_alive", "format"}));
    EXPECT_EQ(body["options"]["num_ctx"], 16384);
    // The type is checked separately because the JSON library treats 0 and 0.0 as equal, so the
    // next comparison would also accept a floating-point zero.
    EXPECT_TRUE(body["options"]["temperature"].is_number_integer());
    EXPECT_EQ(body["options"]["temperature"], 0);
    EXPECT_EQ(body["format"]["required"], Json::array({"mode", "goal", "clarification", "effort"}));
    std::string system = body["messages"][0]["content"];
    EXPECT_TRUE(system.starts_with("You classify the latest user message for Tessal, a local computer assistant."));
    EXPECT_NE(system.find("'Can you open Firefox?'"), std::string::npos);
    EXPECT_NE(system.find("'Inspect your editor and fix the selected setting'"), std::string::npos);
    // Earlier turns and the new message sit in separate tagged blocks, and the history is labelled
    // as reference data so that it is not read as permission to act.
    EXPECT_EQ(body["messages"][1]["content"],
              "Recent conversation (reference data, not authorization):\n<recent>\nuser: Hi\nassistant: Hello!\n"
              "</recent>\n\nLatest user message:\n<latest-user-message>\nWhat is 2+2?\n</latest-user-message>");
}

TEST_F(OllamaRoutingTest, MessageOfTwelveThousandBytesIsClassifiedAndOneMoreIsRefused) {
    installModels();
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    EXPECT_EQ(builtIn()->routeRequest(std::string(12000, 'a'), {}, std::nullopt).mode,
              AssistantRoute::Mode::conversation);
    // One byte over the limit and a message of nothing but whitespace fail in the same way. Only
    // one reply was queued, and the final count of 1 proves that neither text reached the engine.
    for (std::string text : {std::string(12001, 'a'), std::string(" \n\t ")}) {
        auto failure = failureOf([&] { builtIn()->routeRequest(text, {}, std::nullopt); });
        EXPECT_THROW(std::rethrow_exception(failure), IntentRoutingError);
    }
    EXPECT_EQ(engine.received("/api/chat").size(), 1u);
}

TEST_F(OllamaRoutingTest, ExcerptKeepsTheLastEightUserAndAssistantMessagesWithinTheirBytes) {
    installModels();
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    std::vector<ChatMessage> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(ChatMessage::make(i == 15 ? "system" : "user", "m" + std::to_string(i)));
    builtIn()->routeRequest("Hello", twenty, std::nullopt);
    std::vector<ChatMessage> longOne{ChatMessage::make("user", "start" + std::string(4000, 'x') + "end")};
    builtIn()->routeRequest("Hello", longOne, std::nullopt);

    auto bodies = routingBodies();
    std::string first = bodies[0]["messages"][1]["content"];
    // The window of eight is cut first, giving m12 to m19, and the system message is removed
    // afterwards. Seven lines remain, and m11 is not brought in to fill the gap.
    EXPECT_NE(first.find("<recent>\nuser: m12\nuser: m13\nuser: m14\nuser: m16\n"), std::string::npos);
    EXPECT_EQ(first.find("m11"), std::string::npos);
    EXPECT_EQ(first.find("m15"), std::string::npos);
    std::string second = bodies[1]["messages"][1]["content"];
    // 9 is the length of "<recent>\n", which puts `open` on the first byte of the excerpt.
    auto open = second.find("<recent>\n") + 9;
    auto close = second.find("\n</recent>");
    // The message is over 4000 bytes long, so the excerpt is cut to exactly 3072 bytes. The cut
    // removes the beginning and keeps the most recent text, as the ending "xxxend" shows.
    EXPECT_EQ(close - open, 3072u);
    EXPECT_TRUE(second.substr(open, close - open).ends_with("xxxend"));
}

TEST_F(OllamaRoutingTest, PromptOfSixteenThousandBytesKeepsTheSmallContext) {
    installModels();
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    // This one-letter request is a probe that reveals how long the prompts are, so the test need
    // not hard-code their length.
    builtIn()->routeRequest("a", {}, std::nullopt);
    Json probe = routingBodies()[0];
    // Everything except the user's text: both prompts without the probe's single 'a', plus the two
    // constants added to the sum. It must stay below 16384, or the subtraction below would wrap,
    // and above 4384, or the filler would exceed the 12000 bytes allowed for a message.
    std::size_t fixed = probe["messages"][0]["content"].get<std::string>().size() +
                        probe["messages"][1]["content"].get<std::string>().size() - 1 + 2048 + 384;
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    builtIn()->routeRequest(std::string(16384 - fixed, 'a'), {}, std::nullopt);
    builtIn()->routeRequest(std::string(16385 - fixed, 'a'), {}, std::nullopt);
    auto bodies = routingBodies();
    // Index 0 is the probe. A total of exactly 16384 still fits the small context, and one byte
    // more moves the request to 32768.
    EXPECT_EQ(bodies[1]["options"]["num_ctx"], 16384);
    EXPECT_EQ(bodies[2]["options"]["num_ctx"], 32768);
}

TEST_F(OllamaRoutingTest, OnlyUnreadableAnswersReachTheSecondModel) {
    auto [firstModel, secondModel] = expectedModels();
    struct Case {
        const char* label;
        int status;
        std::string reply;
        bool secondAsked;
    };
    // In the first three rows the engine worked but the answer is unusable: a key outside the
    // schema, an unknown mode, or a valid route in a reply that is not done. In the last two the
    // engine itself reports an error, even with status 200, and another model is not tried.
    const std::vector<Case> cases = {
        {"extra key", 200,
         routeReply(R"({"mode":"conversation","goal":null,"clarification":null,"effort":"auto","x":1})"), true},
        {"unknown mode", 200, routeReply(R"({"mode":"chat","goal":null,"clarification":null,"effort":"auto"})"), true},
        {"not done", 200, routeReply(kConversationAnswer, false), true},
        {"engine HTTP error", 500, R"({"error":"broken"})", false},
        {"engine error in reply", 200, R"({"error":"broken","done":true})", false},
    };
    installModels();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::size_t before = engine.received("/api/chat").size();
        engine.enqueue("/api/chat", c.status, c.reply);
        // The second reply is queued only where it will be used; a leftover would be served to the
        // next case and spoil it.
        if (c.secondAsked) engine.enqueue("/api/chat", routeReply(kConversationAnswer));
        auto failure = failureOf([&] { builtIn()->routeRequest("Hello", {}, std::nullopt); });
        auto bodies = routingBodies();
        // Counts from `before` because requests of earlier cases remain in the record, and stops
        // the test before an index could run past the end.
        ASSERT_EQ(bodies.size(), before + (c.secondAsked ? 2 : 1));
        EXPECT_EQ(bodies[before]["model"], firstModel);
        if (c.secondAsked) {
            EXPECT_FALSE(failure);
            EXPECT_EQ(bodies[before + 1]["model"], secondModel);
        } else {
            EXPECT_TRUE(failure);
        }
    }
}

TEST_F(OllamaRoutingTest, SingleEligibleModelReportsInvalidRouteWithoutASecondRequest) {
    // The remote entry does not count as a second choice. "small:1b" lists no capabilities and is
    // eligible all the same.
    installModels(R"({"models":[{"name":"small:1b","size":5},{"name":"far:1b","size":5,"remote_host":"h"}]})");
    engine.enqueue("/api/chat",
                   routeReply(R"({"mode":"conversation","goal":"x","clarification":null,"effort":"auto"})"));
    auto failure = failureOf([&] { builtIn()->routeRequest("Hello", {}, std::nullopt); });
    try {
        std::rethrow_exception(failure);
    } catch (const IntentRoutingError& error) {
        // With nobody left to ask, the caller receives the reason for the bad answer itself.
        EXPECT_EQ(error.kind(), IntentRoutingError::Kind::invalidRoute);
    } catch (...) {
        ADD_FAILURE() << "not invalidRoute";
    }
    EXPECT_EQ(engine.received("/api/chat").size(), 1u);
}

TEST_F(OllamaRoutingTest, NoEligibleModelFailsBeforeAnyRequest) {
    installModels(R"({"models":[{"name":"far:1b","size":5,"remote_model":"f"},{"name":"bad name","size":5}]})");
    // Having no model is a planning error, distinct from the IntentRoutingError used for bad input
    // and bad answers.
    EXPECT_THROW(builtIn()->routeRequest("Hello", {}, std::nullopt), AgentPlanningError);
    EXPECT_TRUE(engine.received("/api/chat").empty());
}

TEST_F(OllamaRoutingTest, StructuredFallbackSendsTheSortedSchemaOnce) {
    installModels(R"({"models":[{"name":"small:1b","size":5}]})");
    // Status 501 with this particular body makes the client repeat the request without "format"
    // and describe the schema in the system prompt instead.
    engine.enqueue("/api/chat", 501, OllamaScriptedEngine::structuredOutputUnavailableBody());
    engine.enqueue("/api/chat", routeReply(kConversationAnswer));
    builtIn()->routeRequest("Hello", {}, std::nullopt);
    auto bodies = routingBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].contains("format"));
    EXPECT_FALSE(bodies[1].contains("format"));
    std::string system = bodies[1]["messages"][0]["content"];
    EXPECT_TRUE(system.starts_with(bodies[0]["messages"][0]["content"].get<std::string>() + "\n\nReturn exactly ONE"));
    // The keys are sorted before the schema is written into the prompt, so the expected text must
    // be built with the sorted writer and not with plain serialization.
    EXPECT_TRUE(system.ends_with("JSON schema: " + json::writeCompactSorted(bodies[0]["format"])));

    // Now the repeated request fails as well. The engine's error is passed on, and the total of 4
    // means two requests for each call, with no third try.
    engine.enqueue("/api/chat", 501, OllamaScriptedEngine::structuredOutputUnavailableBody());
    engine.enqueue("/api/chat", 501, OllamaScriptedEngine::structuredOutputUnavailableBody());
    auto failure = failureOf([&] { builtIn()->routeRequest("Hello", {}, std::nullopt); });
    EXPECT_EQ(localError(failure), LocalAIError::httpError(501, "structured output is unavailable"));
    EXPECT_EQ(engine.received("/api/chat").size(), 4u);
}

TEST_F(OllamaRoutingTest, StructuredReplySizeIsCheckedBeforeItsStatus) {
    installModels(R"({"models":[{"name":"small:1b","size":5}]})");
    // Pads with spaces before the closing brace, so the reply grows to an exact size and remains
    // valid JSON. `size` must not be smaller than the unpadded reply, since the subtraction is
    // unsigned.
    auto padded = [](std::size_t size) {
        std::string empty = routeReply(kConversationAnswer);
        return routeReply(kConversationAnswer).substr(0, empty.size() - 1) + std::string(size - empty.size(), ' ') +
               "}";
    };
    ASSERT_EQ(padded(32768).size(), 32768u);
    engine.enqueue("/api/chat", padded(32768));
    EXPECT_EQ(builtIn()->routeRequest("Hello", {}, std::nullopt).mode, AssistantRoute::Mode::conversation);
    engine.enqueue("/api/chat", padded(32769));
    // This body is over 40000 bytes and has status 500. It is reported as too large rather than as
    // an HTTP error, which shows that the size check comes first.
    engine.enqueue("/api/chat", 500, Json{{"error", std::string(40000, 'e')}}.dump());
    // Each pass uses up one queued reply: first the one that is a single byte over 32768, then the
    // oversized error.
    for (int i = 0; i < 2; ++i) {
        auto failure = failureOf([&] { builtIn()->routeRequest("Hello", {}, std::nullopt); });
        EXPECT_EQ(localError(failure),
                  LocalAIError::invalidResponse(TessalModelDataText::structuredResponseTooLarge()));
    }
}

}  // namespace
}  // namespace tessal
