#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaControlPlanningRequest.h"
#include "TessalModelData/Ollama/OllamaIntentRoutingRequest.h"
#include "TessalModelData/Ollama/OllamaStructuredOutput.h"

namespace tessal {
namespace {

const std::string kStructuredInstruction =
    "\n\nReturn exactly ONE JSON object matching the JSON schema below. Return JSON only: no Markdown fences, "
    "commentary, tool markup, or additional fields. This is proposal/classification data only; no action has "
    "executed. Preserve the original goal, supplied evidence, and all original permission and target restrictions. "
    "Use null for unused nullable fields.\nJSON schema: ";

Json structuredBodyWithContext(long long numCtx, long long numPredict) {
    Json body = Json::object();
    body["model"] = "m";
    body["messages"] =
        Json::array({Json{{"role", "system"}, {"content", "Sys."}}, Json{{"role", "user"}, {"content", "U"}}});
    body["think"] = false;
    body["stream"] = false;
    body["options"] = Json{{"num_ctx", numCtx}, {"num_predict", numPredict}, {"temperature", 0}};
    body["keep_alive"] = "5m";
    body["format"] = Json{{"type", "object"}, {"properties", Json{{"b", 1}, {"a", 2}}}};
    return body;
}

TEST(OllamaStructuredFallback, MovesTheSortedSchemaIntoTheSystemMessage) {
    EXPECT_EQ(kStructuredInstruction.size(), 367u);
    auto fallback = structuredOutputFallbackBody(json::writeCompact(structuredBodyWithContext(100000, 500)));
    ASSERT_TRUE(fallback);
    Json body = json::parse(*fallback);
    EXPECT_FALSE(body.contains("format"));
    EXPECT_EQ(body["messages"][0]["content"],
              "Sys." + kStructuredInstruction + R"({"properties":{"a":2,"b":1},"type":"object"})");
    EXPECT_EQ(body["messages"][1]["content"], "U");
    EXPECT_EQ(body["think"], false);
    EXPECT_EQ(body["options"]["num_predict"], 500);
    EXPECT_EQ(body["keep_alive"], "5m");
}

TEST(OllamaStructuredFallback, ContextBoundaryIsMessagesPlusOutputPlusOverhead) {
    Json probe = structuredBodyWithContext(0, 500);
    auto messages = probe["messages"];
    messages[0]["content"] = "Sys." + kStructuredInstruction + R"({"properties":{"a":2,"b":1},"type":"object"})";
    long long needed = static_cast<long long>(json::compactByteCount(messages)) + 500 + 2048;

    EXPECT_TRUE(structuredOutputFallbackBody(json::writeCompact(structuredBodyWithContext(needed, 500))));
    try {
        structuredOutputFallbackBody(json::writeCompact(structuredBodyWithContext(needed - 1, 500)));
        ADD_FAILURE() << "no failure";
    } catch (const LocalAIError& error) {
        EXPECT_EQ(error, LocalAIError::invalidResponse(TessalModelDataText::ollamaStructuredFallbackTooLarge()));
    }
}

TEST(OllamaStructuredFallback, ExtremeIntegersNeverWrapAroundTheBoundary) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"9223372036854775807", "9223372036854775807"},
        {"9223372036854775807", "18446744073709551615"},
        {"18446744073709551615", "18446744073709551615"},
        {"9223372036854775807", "-9223372036854775808"},
    };
    for (const auto& [numCtx, numPredict] : cases) {
        SCOPED_TRACE(numCtx + " / " + numPredict);
        Json body = structuredBodyWithContext(0, 0);
        std::string text = json::writeCompact(body);
        text = text.replace(text.find(R"("num_ctx":0)"), 11, R"("num_ctx":)" + numCtx);
        text = text.replace(text.find(R"("num_predict":0)"), 15, R"("num_predict":)" + numPredict);
        bool negativeOutput = numPredict.starts_with("-");
        if (negativeOutput) {
            EXPECT_TRUE(structuredOutputFallbackBody(text));
        } else {
            EXPECT_THROW(structuredOutputFallbackBody(text), LocalAIError);
        }
    }
}

TEST(OllamaStructuredFallback, BodiesWithoutWhatItNeedsGetNoFallback) {
    auto variant = [](auto change) {
        Json body = structuredBodyWithContext(100000, 500);
        change(body);
        return json::writeCompact(body);
    };
    EXPECT_FALSE(structuredOutputFallbackBody("[1]"));
    EXPECT_FALSE(structuredOutputFallbackBody(variant([](Json& b) { b.erase("format"); })));
    EXPECT_FALSE(structuredOutputFallbackBody(variant([](Json& b) { b["messages"] = Json::array(); })));
    EXPECT_FALSE(structuredOutputFallbackBody(variant([](Json& b) { b["messages"][0]["role"] = "user"; })));
    EXPECT_FALSE(structuredOutputFallbackBody(variant([](Json& b) { b["messages"][1]["extra"] = 1; })));
    EXPECT_FALSE(structuredOutputFallbackBody(variant([](Json& b) { b["options"].erase("num_predict"); })));
    EXPECT_FALSE(structuredOutputFallbackBody(variant([](Json& b) { b["options"]["num_ctx"] = 1.5; })));
    EXPECT_TRUE(structuredOutputFallbackBody(variant([](Json& b) { b["messages"][0].erase("content"); })));
    EXPECT_THROW(structuredOutputFallbackBody("not json"), DecodingError);
}

TEST(OllamaStructuredReply, ReadsTheAnswerWithinItsLimit) {
    EXPECT_EQ(readStructuredReply(R"({"done":true,"message":{"content":"abcd","thinking":"x"}})", 4, false), "abcd");
    struct Case {
        const char* reply;
        bool configured;
        const char* expected;  // "incomplete", "decoding", "engine", "server"
    };
    const std::vector<Case> cases = {
        {R"({"done":true,"message":{"content":"abcde"}})", false, "incomplete"},
        {R"({"done":false,"message":{"content":"{}"}})", false, "incomplete"},
        {R"({"message":{"content":"{}"}})", false, "incomplete"},
        {R"({"done":true})", false, "incomplete"},
        {R"({"done":true,"message":{}})", false, "decoding"},
        {"not json", false, "decoding"},
        {R"({"done":true,"message":{"content":"{}"},"error":"boom"})", false, "engine"},
        {R"({"done":true,"message":{"content":"{}"},"error":"boom"})", true, "server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string kind = "none";
        try {
            readStructuredReply(c.reply, 4, c.configured);
        } catch (const LocalAIError& error) {
            kind = error == LocalAIError::incompleteStream()        ? "incomplete"
                   : error == LocalAIError::invalidResponse("boom") ? "engine"
                                                                    : "other";
        } catch (const ModelProviderError& error) {
            kind = error == ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError()) ? "server"
                                                                                                             : "other";
        } catch (const DecodingError&) {
            kind = "decoding";
        }
        EXPECT_EQ(kind, c.expected);
    }
}

TEST(OllamaStructuredSchemas, EveryPropertyTypeIsAnArray) {
    Json route = AssistantRouteSchema().toJson();
    EXPECT_EQ(route["type"], "object");
    EXPECT_EQ(route["additionalProperties"], false);
    EXPECT_EQ(route["required"], Json::array({"mode", "goal", "clarification", "effort"}));
    EXPECT_EQ(route["properties"]["goal"], (Json{{"type", Json::array({"string", "null"})}, {"maxLength", 3000}}));
    EXPECT_EQ(route["properties"]["clarification"]["maxLength"], 500);
    EXPECT_EQ(route["properties"]["mode"]["type"], Json::array({"string"}));
    EXPECT_EQ(route["properties"]["effort"]["enum"],
              Json::array({"auto", "quick", "balanced", "deep", "xhigh", "max", "ultra"}));

    Json proposal = ControlProposalSchema().toJson();
    EXPECT_EQ(proposal["required"],
              Json::array({"kind", "applicationID", "elementID", "text", "url", "key", "seconds", "explanation"}));
    for (const auto& item : proposal["properties"].items()) {
        SCOPED_TRACE(item.key());
        EXPECT_TRUE(item.value()["type"].is_array());
    }
    EXPECT_EQ(proposal["properties"]["elementID"],
              (Json{{"type", Json::array({"integer", "null"})}, {"minimum", 0}, {"maximum", 9999}}));
    EXPECT_EQ(proposal["properties"]["seconds"]["minimum"], 5);
    EXPECT_EQ(proposal["properties"]["seconds"]["maximum"], 60);
    EXPECT_EQ(proposal["properties"]["key"]["maxLength"], 10);
    EXPECT_EQ(proposal["properties"]["explanation"]["maxLength"], 500);
    EXPECT_EQ(proposal["properties"]["kind"]["enum"], Json::array({"inspect", "launch", "activate", "openURL", "click",
                                                                   "typeText", "pressKey", "complete", "wait"}));
}

TEST(OllamaStructuredSchemas, ControlHistoryKeepsWholeCharactersOfItsLastBytes) {
    EXPECT_EQ(boundedControlHistory("short"), "short");
    std::string history = std::string(5000, 'a') + "\xC3\xA9" + std::string(4095, 'b');  // é split at the cut
    EXPECT_EQ(boundedControlHistory(history), std::string(4095, 'b'));
    EXPECT_EQ(boundedControlHistory(std::string(4096, '\xFF')), "");
}

}  // namespace
}  // namespace tessal
