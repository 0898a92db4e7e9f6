/*
 * Checks the request bodies that TessalOpenAIResponsesWire writes and the limits that go into
 * them. Most tests build input of a known size and options, let `Wire::request` produce a JSON
 * string, and parse it back with `wireBody` to look at single keys. The arithmetic under test ties
 * the model name to a context size and that to the room left for output: context minus input,
 * tools and a reserve of 2,048. Input is estimated at one token per byte unless a measured count
 * is given, so exact byte counts matter here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesModelBudget.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesRoute.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesWire.h"

namespace tessal {
namespace {

using Wire = TessalOpenAIResponsesWire;

// Without the tool the list stays empty, which selects other rules for the output limit than a
// request with tools.
TessalOpenAIResponsesOptions wireOptions(std::int64_t maximumOutputTokens, bool withTool = false) {
    TessalOpenAIResponsesOptions options;
    options.generation.maximumOutputTokens = maximumOutputTokens;
    if (withTool)
        options.tools = {DevelopmentToolDefinition::make("echo", "Echo.", {{"text", {"string", "Text."}}}, {"text"})};
    return options;
}

// One input item of exactly `bytes` bytes in the estimate (a JSON array of one item).
DevelopmentJSONArray inputOfBytes(std::size_t bytes) {
    // [{"content":"…","role":"user"}] has 30 bytes besides the content.
    return {DevelopmentJSONObject{{"role", "user"}, {"content", std::string(bytes - 30, 'a')}}};
}

Json wireBody(const std::string& body) { return json::parse(body); }

TEST(OpenAIResponsesWireTest, FamiliesAndContexts) {
    // One model name with the family, context and message budget it must lead to. `expanded` picks
    // the larger of the two budgets.
    struct Case {
        const char* model;
        const char* family;  // empty: none
        std::int64_t context;
        bool expanded;
    };
    // A name matches a family exactly or with a date of the form 2026-01-15 after it. The month
    // must be in range and have two digits, so 13 and a lone 1 are refused, but the day isn't held
    // against the length of the month: 2026-02-31 passes. Other suffixes and capitals match no
    // family. An unknown name isn't an error; it gets the small context of 32,768, as luna and
    // terra do.
    const Case cases[] = {
        {"gpt-6-astra", "gpt-6-astra", 131'072, true},
        {"gpt-6-sol", "gpt-6-sol", 131'072, true},
        {"gpt-6-sol-2026-01-15", "gpt-6-sol", 131'072, true},
        {"gpt-6-sol-2026-02-31", "gpt-6-sol", 131'072, true},
        {"gpt-6.1-sol", "gpt-6.1-sol", 131'072, true},
        {"gpt-6-luna", "gpt-6-luna", 32'768, false},
        {"gpt-6.1-terra-2026-12-01", "gpt-6.1-terra", 32'768, false},
        {"gpt-6-sol-2026-1-15", "", 32'768, false},
        {"gpt-6-sol-2026-13-01", "", 32'768, false},
        {"gpt-6-sol-latest", "", 32'768, false},
        {"gpt-6-sol-preview", "", 32'768, false},
        {"GPT-6-SOL", "", 32'768, false},
    };
    for (const Case& testCase : cases) {
        auto family = TessalOpenAIResponsesRoute::modelFamily(testCase.model);
        // No family becomes an empty string, so that one comparison covers both kinds of case.
        EXPECT_EQ(family ? std::string(toRaw(*family)) : std::string(), testCase.family) << testCase.model;
        EXPECT_EQ(Wire::contextTokens(testCase.model, {}), testCase.context) << testCase.model;
        auto budget = TessalOpenAIResponsesModelBudget::developmentMessages(testCase.model);
        // The budget follows the same split as the context, but counts bytes. For the smaller
        // models it stays at 24,000, below their 32,768 context.
        EXPECT_EQ(budget.maximumBytes, testCase.expanded ? 131'072u : 24'000u) << testCase.model;
        EXPECT_EQ(budget.workingBytes, testCase.expanded ? 98'304u : 20'000u) << testCase.model;
    }
    ModelSettings settings;
    settings.contextTokens = 50'000;
    // A context set by the user wins over the one derived from the model, even when it is smaller,
    // as 50,000 against 131,072 here.
    EXPECT_EQ(Wire::contextTokens("gpt-6-astra", settings), 50'000);
}

TEST(OpenAIResponsesWireTest, OutputRoomBoundaries) {
    // Context 32,768 for "gpt-6-luna"; room = context - input - 2,048.
    const std::string model = "gpt-6-luna";
    struct Case {
        std::size_t inputBytes;  // estimated input, tools excluded
        std::int64_t maximumOutput;
        bool tools;
        std::int64_t expected;  // 0: context budget error
    };
    // Input bytes that leave a room of exactly 1; the empty tool list counts its two bytes.
    const std::int64_t noToolRoom1 = 32'768 - 2'048 - 1 - 2;
    // The first input is 30,717 bytes: 32,768 - 2,048 - 30,717 - 2 leaves 1, which is still a
    // valid limit. One byte more leaves 0 and is refused. With 1,000 bytes the room is 29,718, so
    // a wish for 4,096 is kept and one for 100,000 is lowered to the room.
    const Case cases[] = {
        {static_cast<std::size_t>(noToolRoom1), 4'096, false, 1},
        {static_cast<std::size_t>(noToolRoom1 + 1), 4'096, false, 0},
        {1'000, 4'096, false, 4'096},
        {1'000, 100'000, false, 32'768 - 2'048 - 1'000 - 2},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.inputBytes);
        auto input = inputOfBytes(testCase.inputBytes);
        if (testCase.expected == 0) {
            // A full context is reported as DevelopmentAgentError, not as the ModelProviderError
            // used for a bad token count.
            EXPECT_THROW(Wire::request(model, input, {}, wireOptions(testCase.maximumOutput)), DevelopmentAgentError);
            continue;
        }
        Json body = wireBody(Wire::request(model, input, {}, wireOptions(testCase.maximumOutput)));
        EXPECT_EQ(body["max_output_tokens"], testCase.expected);
    }

    // With tools the request needs at least 512 and no more than the room.
    auto withTools = wireOptions(512, true);
    // Measures the tools as the wire writes them, brackets included, because this array takes the
    // place of the two bytes of an empty list.
    Json toolArray = Json::array({Wire::tool(withTools.tools.front())});
    const std::int64_t toolBytes = static_cast<std::int64_t>(json::compactByteCount(toolArray));
    const std::int64_t inputBytes = 1'000;
    const std::int64_t room = 32'768 - 2'048 - inputBytes - toolBytes;
    auto input = inputOfBytes(inputBytes);
    withTools.generation.maximumOutputTokens = room;
    EXPECT_EQ(wireBody(Wire::request(model, input, {}, withTools))["max_output_tokens"], room);
    // Unlike a request without tools, this one isn't lowered to the room: a single token too many
    // is an error.
    withTools.generation.maximumOutputTokens = room + 1;
    EXPECT_THROW(Wire::request(model, input, {}, withTools), DevelopmentAgentError);
    // The lower bound holds although the room is ample; 512 is the smallest value accepted with
    // tools.
    withTools.generation.maximumOutputTokens = 511;
    EXPECT_THROW(Wire::request(model, input, {}, withTools), DevelopmentAgentError);
    withTools.generation.maximumOutputTokens = 512;
    EXPECT_NO_THROW(Wire::request(model, input, {}, withTools));
}

TEST(OpenAIResponsesWireTest, MeasuredInputTokensRange) {
    ModelSettings settings;
    // The largest valid count leaves 26,000,000 - 25,165,824 - 2,048 = 832,128, so the 4,096 asked
    // for below fits and only the range check can fail.
    settings.contextTokens = 26'000'000;  // room for the largest count
    auto input = inputOfBytes(100);
    struct Case {
        std::int64_t measured;
        bool valid;
    };
    // Both ends of the range with their nearest neighbours outside it. Zero is a valid measurement
    // and doesn't mean that none was made.
    for (Case testCase : {Case{0, true}, Case{25'165'824, true}, Case{-1, false}, Case{25'165'825, false}}) {
        auto options = wireOptions(4'096);
        options.measuredInputTokens = testCase.measured;
        try {
            Json body = wireBody(Wire::request("gpt-6-sol", input, settings, options));
            // Reached only if nothing was thrown, so an invalid count that slips through fails
            // here; the catch block covers the reverse.
            EXPECT_TRUE(testCase.valid) << testCase.measured;
            EXPECT_EQ(body["max_output_tokens"], 4'096);
        } catch (const ModelProviderError& error) {
            EXPECT_FALSE(testCase.valid) << testCase.measured;
            EXPECT_EQ(error.text(), "The server returned an invalid input token count.");
        }
    }
    // The measured count replaces the estimate even when the estimate would not fit.
    auto options = wireOptions(4'096);
    options.measuredInputTokens = 10;
    // 40,000 bytes would exceed the context of 32,768 by the estimate. With 10 tokens measured
    // there is plenty of room, and the full 4,096 is granted.
    EXPECT_EQ(wireBody(Wire::request("gpt-6-luna", inputOfBytes(40'000), {}, options))["max_output_tokens"], 4'096);
}

TEST(OpenAIResponsesWireTest, KeysOfEachBody) {
    ModelSettings settings;
    // Used only for the second body; the first gets default settings, so the two show both service
    // tiers.
    settings.responseSpeed = TessalResponseSpeed::fast;
    auto input = inputOfBytes(100);

    Json plain = wireBody(Wire::request("gpt-6-luna", input, {}, wireOptions(4'096)));
    std::set<std::string> keys;
    for (auto& [key, value] : plain.items()) keys.insert(key);
    // Compares the whole set, so a key added to the body by accident fails as well as one left
    // out. `stream` and `service_tier` are written even at their defaults.
    EXPECT_EQ(keys, (std::set<std::string>{"model", "input", "stream", "service_tier", "store", "include",
                                           "max_output_tokens"}));
    EXPECT_EQ(plain["store"], false);
    EXPECT_EQ(plain["include"], Json::array({"reasoning.encrypted_content"}));
    EXPECT_EQ(plain["service_tier"], "default");
    EXPECT_EQ(plain["stream"], false);
    // Needed besides the value checks, because the JSON library treats 4096 and 4096.0 as equal.
    EXPECT_TRUE(plain["max_output_tokens"].is_number_integer());

    auto options = wireOptions(2'048, true);
    options.generation.stream = true;
    options.generation.reasoningEffort = "low";
    options.forcedTool = "echo";
    Json full = wireBody(Wire::request("gpt-6-luna", input, settings, options));
    EXPECT_EQ(full["service_tier"], "fast");
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(full["reasoning"], (Json{{"effort", "low"}}));
    EXPECT_EQ(full["tool_choice"], (Json{{"type", "function"}, {"name", "echo"}}));
    ASSERT_EQ(full["tools"].size(), 1u);
    const Json& tool = full["tools"][0];
    EXPECT_EQ(tool["type"], "function");
    EXPECT_EQ(tool["name"], "echo");
    EXPECT_EQ(tool["description"], "Echo.");
    EXPECT_EQ(tool["strict"], false);
    EXPECT_EQ(tool["parameters"]["type"], "object");
    // Name, description and parameters stand directly in the tool, not inside a nested `function`
    // object.
    EXPECT_FALSE(tool.contains("function"));
    for (const char* sampling : {"temperature", "top_p", "previous_response_id"}) EXPECT_FALSE(full.contains(sampling));

    Json count = wireBody(Wire::inputTokenCountRequest("gpt-6-luna", input, options));
    keys.clear();
    for (auto& [key, value] : count.items()) keys.insert(key);
    // The count request carries what adds to the input, but none of the keys that govern output,
    // storage or streaming, although `options` sets some of them.
    EXPECT_EQ(keys, (std::set<std::string>{"model", "input", "tools", "tool_choice", "reasoning"}));
    Json bare = wireBody(Wire::inputTokenCountRequest("gpt-6-luna", input, wireOptions(1)));
    // Just model and input remain: tools, tool choice and reasoning are left out when unset, not
    // sent empty or null.
    EXPECT_EQ(bare.size(), 2u);
}

TEST(OpenAIResponsesWireTest, ChatInputAndImageEstimate) {
    // One image far smaller and one far larger than the fixed estimate: 12 bytes against 20,008,
    // which base64 turns into 26,680 characters.
    TessalImageAttachment small(Uuid::random(), "a.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8) + "tiny");
    TessalImageAttachment large(Uuid::random(), "b.png", "image/png",
                                std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20'000, 'z'));
    std::vector<ChatMessage> messages{ChatMessage::make("user", "look", {small, large}),
                                      ChatMessage::make("assistant", "seen")};
    auto items = Wire::chatInput(messages, std::string(" \n "));
    ASSERT_EQ(items.size(), 2u);  // a blank prompt adds nothing
    Json first = Json(items[0]);
    ASSERT_TRUE(first["content"].is_array());
    ASSERT_EQ(first["content"].size(), 3u);
    // A message with images becomes a list of parts, its text first and the images after it in
    // order. Without images the content stays a plain string, as the assistant item shows.
    EXPECT_EQ(first["content"][0], (Json{{"text", "look"}, {"type", "input_text"}}));
    EXPECT_EQ(first["content"][1]["image_url"], "data:image/png;base64," + json::base64Encode(small.data));
    EXPECT_EQ(Json(items[1]), (Json{{"content", "seen"}, {"role", "assistant"}}));

    // Each image counts 4,096 "x" in the estimate whatever its size.
    Json estimated = Json(DevelopmentJSONValue(Wire::budgetInput(items)));
    // The estimate swaps the entire data URL, prefix included, so the small image counts more than
    // it really has and the large one less. Text items pass through unchanged.
    EXPECT_EQ(estimated[0]["content"][1]["image_url"], std::string(4'096, 'x'));
    EXPECT_EQ(estimated[0]["content"][2]["image_url"], std::string(4'096, 'x'));
    EXPECT_EQ(estimated[1], Json(items[1]));

    auto prompted = Wire::chatInput({ChatMessage::make("user", "hi")}, std::string(" Be brief. "));
    // The prompt becomes a system item ahead of the messages. Blank space decides only whether it
    // is used at all; the text itself is sent untrimmed.
    EXPECT_EQ(Json(prompted[0]), (Json{{"content", " Be brief. "}, {"role", "system"}}));

    try {
        Wire::chatInput({ChatMessage::make("tool", "x")}, std::nullopt);
        // Reached only when the call returns normally; without it the test would pass if nothing
        // were thrown.
        ADD_FAILURE() << "a tool role was accepted";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.text(), "Unsupported message role.");
    }
}

}  // namespace
}  // namespace tessal
