#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesDocument.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesOutput.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesReplay.h"

namespace tessal {
namespace {

using Output = TessalOpenAIResponsesOutput;
using Replay = TessalOpenAIResponsesReplay;

// What a decoding call ends with: "ok", or the kind of failure and its text.
std::string outputOutcomeOf(const std::function<void()>& decode) {
    try {
        decode();
        return "ok";
    } catch (const ModelProviderError& error) {
        if (error.kind() == ModelProviderError::Kind::outputLimitReached) return "output limit";
        return "invalid response: " + error.text();
    } catch (const DevelopmentAgentError& error) {
        return "invalid tool: " + error.reason();
    } catch (const DecodingError&) {
        return "decoding";
    }
}

DevelopmentJSONValue outputJsonValue(const std::string& text) { return json::parse(text).get<DevelopmentJSONValue>(); }

DevelopmentJSONArray outputItems(const std::string& text) { return *outputJsonValue(text).arrayValue(); }

const char* const keptReasoningItem =
    R"({"type":"reasoning","id":"rs_1","encrypted_content":"gAAAA-secret","summary":[{"type":"summary_text","text":"Thinking."}],"status":null})";
const char* const keptFinalMessage =
    R"({"type":"message","id":"msg_1","role":"assistant","status":"completed","phase":"final_answer","content":[{"type":"output_text","text":"Done.","annotations":[]}]})";

std::string outputCallItem(const std::string& callID, const std::string& name = "read_file",
                           const std::string& arguments = R"({\"path\":\"a.txt\"})") {
    return R"({"type":"function_call","id":"fc_)" + callID + R"(","call_id":")" + callID + R"(","name":")" + name +
           R"(","arguments":")" + arguments + R"(","status":"completed"})";
}

TEST(OpenAIResponsesDocumentTest, CompletionRules) {
    struct Case {
        const char* document;
        const char* outcome;
    };
    const Case cases[] = {
        {R"({"status":"completed","error":null,"output":[)"
         "%s"
         "]}",
         "ok"},
        {R"({"status":"completed","error":{},"output":[]})",
         "invalid response: The model did not complete the response."},
        {R"({"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"},"output":[)"
         "%s"
         "]}",
         "output limit"},
        {R"({"status":"incomplete","incomplete_details":{"reason":"content_filter"},"output":[]})",
         "invalid response: The model could not complete this request because of a content filter."},
        {R"({"status":"incomplete","incomplete_details":null,"output":[]})",
         "invalid response: The model did not complete the response."},
        {R"({"status":"in_progress","output":[]})", "invalid response: The model did not complete the response."},
        {R"({"status":"completed"})", "decoding"},
        {R"({"status":1,"output":[]})", "decoding"},
        {R"({"status":"completed","output":{}})", "decoding"},
    };
    for (const Case& testCase : cases) {
        std::string text = testCase.document;
        if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, keptFinalMessage);
        EXPECT_EQ(outputOutcomeOf([&] {
                      auto document = TessalOpenAIResponsesDocument::parse(text);
                      Output output(document.completedOutput());
                      EXPECT_EQ(output.message.content, "Done.");
                  }),
                  testCase.outcome)
            << text;
    }
}

TEST(OpenAIResponsesOutputTest, DecodesItemsStrictly) {
    const std::string commentary =
        R"({"type":"message","role":"assistant","phase":"commentary","content":[{"type":"output_text","text":"T1"}]})";
    const std::string final2 =
        R"({"type":"message","role":"assistant","phase":"final_answer","content":[{"type":"output_text","text":"T2"}]})";
    const std::string bad = "invalid response: The server returned an invalid response item.";
    const std::string unsupported = "invalid response: The response contains an unsupported output item.";
    const std::string badCall = "invalid tool: The server returned an invalid native tool call.";
    const std::string ids = "invalid tool: Invalid or duplicate tool call IDs.";
    struct Case {
        std::string items;
        std::string outcome;
        std::string content;  // when ok
    };
    const std::vector<Case> cases = {
        {"[" + std::string(keptReasoningItem) + "," + keptFinalMessage + "]", "ok", "Done."},
        {"[" + commentary + "," + final2 + "]", "ok", "T1T2"},
        {"[" + commentary + "]",
         "invalid response: The model returned interim commentary without a final answer or tool call.", ""},
        {"[" + commentary + "," + outputCallItem("call_1") + "]", "ok", "T1"},
        {R"([{"type":"message","role":"assistant","content":[{"type":"output_text","text":"  \n"}]}])",
         "invalid response: The server returned no visible answer or tool call.", ""},
        {"[]", "invalid response: The server returned no visible answer or tool call.", ""},
        // Status: only "completed", or null on a reasoning item.
        {R"([{"type":"message","role":"assistant","status":"in_progress","content":[{"type":"output_text","text":"x"}]}])",
         bad, ""},
        {R"([{"type":"message","role":"assistant","status":null,"content":[{"type":"output_text","text":"x"}]}])", bad,
         ""},
        // Message rules.
        {R"([{"type":"message","role":"assistant","content":[{"type":"output_text","text":"x"}],"extra":1}])", bad, ""},
        {R"([{"type":"message","role":"user","content":[{"type":"output_text","text":"x"}]}])", bad, ""},
        {R"([{"type":"message","role":"assistant","content":"x"}])", bad, ""},
        {R"([{"type":"message","role":"assistant","id":null,"content":[{"type":"output_text","text":"x"}]}])", bad, ""},
        {R"([{"type":"message","role":"assistant","phase":null,"content":[{"type":"output_text","text":"x"}]}])", "ok",
         "x"},
        {R"([{"type":"message","role":"assistant","phase":"draft","content":[{"type":"output_text","text":"x"}]}])",
         bad, ""},
        {R"([{"type":"message","role":"assistant","content":[{"type":"output_text","text":"x","logprobs":[]},{"type":"input_text","text":"y"}]}])",
         bad, ""},
        {R"([{"type":"message","role":"assistant","content":[{"type":"output_text","text":5}]}])", bad, ""},
        {R"([{"type":"message","role":"assistant","content":[{"type":"refusal","refusal":"No.","odd":true}]}])",
         "invalid response: The model declined this request.", ""},
        // Item shapes.
        {R"(["text"])", bad, ""},
        {R"([{"role":"assistant"}])", unsupported, ""},
        {R"([{"type":7}])", unsupported, ""},
        {R"([{"type":"web_search_call"}])", unsupported, ""},
        // Reasoning rules.
        {R"([{"type":"reasoning","id":"rs_1","encrypted_content":"","summary":[]},)" + std::string(keptFinalMessage) +
             "]",
         bad, ""},
        {R"([{"type":"reasoning","encrypted_content":"e","summary":[]},)" + std::string(keptFinalMessage) + "]", bad,
         ""},
        {R"([{"type":"reasoning","id":"rs_1","encrypted_content":"e","summary":[],"content":[{}]},)" +
             std::string(keptFinalMessage) + "]",
         bad, ""},
        {R"([{"type":"reasoning","id":"rs_1","encrypted_content":"e","summary":[{"type":"text","text":"t"}]},)" +
             std::string(keptFinalMessage) + "]",
         bad, ""},
        {R"([{"type":"reasoning","id":"rs_1","encrypted_content":"e","summary":[],"status":"in_progress"},)" +
             std::string(keptFinalMessage) + "]",
         bad, ""},
        // Function calls.
        {"[" + outputCallItem("call_1", std::string(65, 'n')) + "]", badCall, ""},
        {"[" + outputCallItem("call_1", "read file") + "]", badCall, ""},
        {"[" + outputCallItem("call\u200b1") + "]", badCall, ""},
        {"[" + outputCallItem(std::string(513, 'c')) + "]", badCall, ""},
        {"[" + outputCallItem("call_1", "read_file", "[]") + "]", "decoding", ""},
        {"[" + outputCallItem("call_1", "read_file", "{") + "]", "decoding", ""},
        {R"([{"type":"function_call","id":"","call_id":"c","name":"n","arguments":"{}"}])", bad, ""},
        {R"([{"type":"function_call","call_id":"c","name":"n","arguments":"{}","extra":1}])", badCall, ""},
        {R"([{"type":"function_call","call_id":"c","name":"n","arguments":{}}])", badCall, ""},
        {"[" + outputCallItem("a") + "," + outputCallItem("b") + "," + outputCallItem("c") + "," + outputCallItem("d") +
             "," + outputCallItem("e") + "]",
         ids, ""},
        {"[" + outputCallItem("a") + "," + outputCallItem("a") + "]", ids, ""},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(outputOutcomeOf([&] {
                      Output output(outputItems(testCase.items));
                      EXPECT_EQ(output.message.content, testCase.content);
                  }),
                  testCase.outcome)
            << testCase.items;
    }

    // Arguments of 64,000 bytes pass; one byte more fails.
    std::string padding(64'000 - 8, 'p');
    EXPECT_EQ(outputOutcomeOf([&] {
                  Output(outputItems("[" + outputCallItem("c", "n", "{\\\"k\\\":\\\"" + padding + "\\\"}") + "]"));
              }),
              "ok");
    EXPECT_EQ(outputOutcomeOf([&] {
                  Output(outputItems("[" + outputCallItem("c", "n", "{\\\"k\\\":\\\"" + padding + "p\\\"}") + "]"));
              }),
              badCall);

    // Output items above 2 MiB as JSON are refused before anything else.
    std::string huge = R"([{"type":"message","role":"assistant","content":[{"type":"output_text","text":")" +
                       std::string(2'097'152, 't') + R"("}]}])";
    EXPECT_EQ(outputOutcomeOf([&] { Output(outputItems(huge)); }), "invalid response: The response is too large.");
}

TEST(OpenAIResponsesOutputTest, ContinuationKeepsTheItems) {
    auto items = outputItems("[" + std::string(keptReasoningItem) + "," + outputCallItem("call_1") + "," +
                             keptFinalMessage + "]");
    Output output(items);
    ASSERT_TRUE(output.message.toolCalls.has_value());
    EXPECT_EQ(output.message.toolCalls->front().id, "call_1");
    EXPECT_EQ(output.message.content, "Done.");
    DevelopmentMessage continued = output.continuedMessage("gpt-6-sol");
    ASSERT_TRUE(continued.continuation.has_value());
    EXPECT_EQ(continued.continuation->source, "openai.responses.v1");
    EXPECT_EQ(continued.continuation->model, "gpt-6-sol");
    EXPECT_EQ(*outputJsonValue(continued.continuation->state).arrayValue(), items);
    EXPECT_EQ(continued.discardingContinuation(), output.message);
}

DevelopmentMessage replayToolResult(const std::string& id, const std::string& content) {
    return DevelopmentMessage("tool", content, std::nullopt, std::string("read_file"), id);
}

DevelopmentMessage replayAssistant(std::vector<std::string> ids, std::string content = "") {
    std::vector<DevelopmentToolCall> calls;
    for (const auto& id : ids) calls.emplace_back("read_file", DevelopmentJSONObject{{"path", "a.txt"}}, id);
    return DevelopmentMessage("assistant", std::move(content), std::move(calls));
}

TEST(OpenAIResponsesReplayTest, EncodesWellFormedExchanges) {
    std::vector<DevelopmentMessage> transcript{DevelopmentMessage("user", "Fix it."), replayAssistant({"A"}),
                                               replayToolResult("A", "contents"),
                                               DevelopmentMessage("assistant", "Fixed.")};
    Json items = Json(DevelopmentJSONValue(Replay::input(transcript, "gpt-6-sol")));
    EXPECT_EQ(items, json::parse(R"([
        {"content":"Fix it.","role":"user"},
        {"arguments":"{\"path\":\"a.txt\"}","call_id":"A","name":"read_file","type":"function_call"},
        {"call_id":"A","output":"contents","type":"function_call_output"},
        {"content":"Fixed.","role":"assistant"}])"));

    // Content is sent untrimmed; empty content sends the calls alone.
    Json spaced = Json(DevelopmentJSONValue(Replay::input(
        {DevelopmentMessage("user", "u"), replayAssistant({"A"}, "  "), replayToolResult("A", "r")}, "m")));
    EXPECT_EQ(spaced[1], (Json{{"content", "  "}, {"role", "assistant"}}));
    EXPECT_EQ(spaced[2]["type"], "function_call");
}

TEST(OpenAIResponsesReplayTest, RefusesBrokenExchanges) {
    const std::string broken =
        "invalid response: The conversation contains an invalid or incomplete native tool exchange.";
    DevelopmentMessage user("user", "u");
    DevelopmentMessage userWithCall = replayAssistant({"X"});
    userWithCall.role = "user";
    struct Case {
        const char* name;
        std::vector<DevelopmentMessage> transcript;
    };
    const std::vector<Case> cases = {
        {"result for a call never made", {user, replayToolResult("B", "r")}},
        {"second result", {user, replayAssistant({"A"}), replayToolResult("A", "r"), replayToolResult("A", "r")}},
        {"user while pending", {user, replayAssistant({"A"}), user}},
        {"assistant while pending", {user, replayAssistant({"A"}), DevelopmentMessage("assistant", "x")}},
        {"pending at the end", {user, replayAssistant({"A"})}},
        {"reused identifier",
         {user, replayAssistant({"A"}), replayToolResult("A", "r"), replayAssistant({"A"}),
          replayToolResult("A", "r")}},
        {"five calls", {user, replayAssistant({"a", "b", "c", "d", "e"})}},
        {"call without identifier",
         {user,
          DevelopmentMessage("assistant", "", std::vector<DevelopmentToolCall>{DevelopmentToolCall("read_file", {})})}},
        {"user with calls", {userWithCall}},
        {"unknown role", {DevelopmentMessage("developer", "x")}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(outputOutcomeOf([&] { Replay::input(testCase.transcript, "gpt-6-sol"); }), broken) << testCase.name;
    }
}

TEST(OpenAIResponsesReplayTest, ReplaysKeptItemsOnlyForTheSameModel) {
    Output output(outputItems("[" + std::string(keptReasoningItem) + "," + outputCallItem("call_1") + "]"));
    DevelopmentMessage kept = output.continuedMessage("gpt-6-sol");
    std::vector<DevelopmentMessage> transcript{DevelopmentMessage("user", "Read it."), kept,
                                               replayToolResult("call_1", "text")};

    Json sameModel = Json(DevelopmentJSONValue(Replay::input(transcript, "gpt-6-sol")));
    ASSERT_EQ(sameModel.size(), 4u);
    EXPECT_EQ(sameModel[1]["type"], "reasoning");
    EXPECT_EQ(sameModel[1]["encrypted_content"], "gAAAA-secret");
    EXPECT_EQ(sameModel[2]["id"], "fc_call_1");

    auto scoped = Replay::scopedMessages(transcript, "gpt-6-luna");
    EXPECT_FALSE(scoped[1].continuation.has_value());
    Json otherModel = Json(DevelopmentJSONValue(Replay::input(scoped, "gpt-6-luna")));
    ASSERT_EQ(otherModel.size(), 3u);
    EXPECT_EQ(
        otherModel[1],
        json::parse(
            R"({"arguments":"{\"path\":\"a.txt\"}","call_id":"call_1","name":"read_file","type":"function_call"})"));

    // A message changed after it was received cannot replay the old items, nor fall back.
    auto edited = transcript;
    edited[1].content = "Reading.";
    EXPECT_EQ(outputOutcomeOf([&] { Replay::input(edited, "gpt-6-sol"); }),
              "invalid response: The conversation contains an invalid or incomplete native tool exchange.");
    auto renamed = transcript;
    (*renamed[1].toolCalls)[0].function.arguments["path"] = "b.txt";
    EXPECT_EQ(outputOutcomeOf([&] { Replay::input(renamed, "gpt-6-sol"); }),
              "invalid response: The conversation contains an invalid or incomplete native tool exchange.");
    auto foreign = transcript;
    foreign[1].continuation->source = "deepseek.chat.v1:x";
    EXPECT_EQ(Replay::scopedMessages(foreign, "gpt-6-sol")[1].continuation, std::nullopt);
}

}  // namespace
}  // namespace tessal
