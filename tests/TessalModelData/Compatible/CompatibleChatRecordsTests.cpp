/*
 * Pins the JSON exchanged with chat servers that follow the OpenAI format, in both directions.
 * Outgoing tests turn transcript messages, tool calls and request settings into wire records and
 * compare the exact compact text. Incoming tests decode completions, stream events and model
 * lists, where a wrong shape must raise DecodingError. A completion passes two stages, decoding
 * and then developmentMessage(), and the tests keep failures of the two apart. The helpers in the
 * middle assemble response bodies from text fragments.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "TessalModelData/Compatible/TessalCompatibleChatRequest.h"
#include "TessalModelData/Compatible/TessalCompatibleCompletion.h"
#include "TessalModelData/Compatible/TessalCompatibleMessage.h"
#include "TessalModelData/Compatible/TessalCompatibleModelList.h"
#include "TessalModelData/Compatible/TessalCompatibleStreamEvent.h"
#include "TessalModelData/Compatible/TessalCompatibleToolCall.h"
#include "TessalModelData/Compatible/TessalDeepSeekReplayScope.h"

namespace tessal {
namespace {

// The bytes are raw image data, not base64; the encoding happens when the message is written. The
// random ID is not part of the expected JSON.
TessalImageAttachment image(std::string mimeType, std::string bytes) {
    return TessalImageAttachment(Uuid::random(), "image", std::move(mimeType), std::move(bytes));
}

// Comparing text instead of parsed values also pins the key order, the omitted keys and the
// escaping, such as the slash written as \/ in a MIME type.
std::string encoded(const TessalCompatibleMessage& message) { return json::writeCompact(Json(message)); }

// The message of an exception, or "" when none was thrown.
template <class Work>
std::string failureOf(Work&& work) {
    // Only exceptions derived from Error are turned into text. Anything else leaves the helper and
    // fails the calling test.
    try {
        work();
    } catch (const Error& error) {
        return error.message();
    }
    return "";
}

TEST(CompatibleMessageTest, EncodesContentWithAndWithoutImages) {
    struct Case {
        const char* name;
        TessalCompatibleMessage message;
        std::string json;
    };
    auto withImages = [](std::optional<std::string> content, std::vector<TessalImageAttachment> images) {
        TessalCompatibleMessage message;
        message.role = "user";
        message.content = std::move(content);
        message.images = std::move(images);
        return message;
    };
    TessalCompatibleMessage plain;
    plain.role = "assistant";
    plain.content = "Hi";
    TessalCompatibleMessage withoutContent;
    withoutContent.role = "assistant";
    TessalCompatibleMessage reasoning;
    reasoning.role = "assistant";
    reasoning.content = "";
    // Empty reasoning is set, not missing, so the key must be written with an empty string.
    reasoning.reasoningContent = "";
    TessalCompatibleMessage tool;
    tool.role = "tool";
    tool.content = "done";
    tool.toolCallID = "call_1";
    TessalCompatibleMessage emptyCalls;
    emptyCalls.role = "assistant";
    // Creates a list that is present but empty. It must be written as [], whereas the messages
    // that leave toolCalls unset have no such key at all.
    emptyCalls.toolCalls.emplace();
    // Content stays a plain string unless there is at least one image; an empty image list changes
    // nothing. With images it becomes an array that starts with a text part, even if that text is
    // empty, followed by the images in their given order. The base64 padding is covered too: 4
    // bytes end in "==", 2 bytes give "YWI=" and 3 bytes give "YWJj" with no padding.
    const std::vector<Case> cases = {
        {"plain", plain, R"({"role":"assistant","content":"Hi"})"},
        {"no content", withoutContent, R"({"role":"assistant"})"},
        {"empty reasoning is sent", reasoning, R"({"role":"assistant","content":"","reasoning_content":""})"},
        {"tool answer", tool, R"({"role":"tool","content":"done","tool_call_id":"call_1"})"},
        {"empty call list", emptyCalls, R"({"role":"assistant","tool_calls":[]})"},
        {"empty image list", withImages("Look", {}), R"({"role":"user","content":"Look"})"},
        {"one image, no text", withImages(std::nullopt, {image("image/png", "\x89PNG")}),
         R"({"role":"user","content":[{"type":"text","text":""},)"
         R"({"type":"image_url","image_url":{"url":"data:image\/png;base64,iVBORw=="}}]})"},
        {"two images in order", withImages("Both", {image("image/jpeg", "ab"), image("image/webp", "abc")}),
         R"({"role":"user","content":[{"type":"text","text":"Both"},)"
         R"({"type":"image_url","image_url":{"url":"data:image\/jpeg;base64,YWI="}},)"
         R"({"type":"image_url","image_url":{"url":"data:image\/webp;base64,YWJj"}}]})"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(encoded(testCase.message), testCase.json) << testCase.name;
    }
}

TEST(CompatibleMessageTest, BuildsFromTranscriptMessages) {
    DevelopmentMessage assistant("assistant", "",
                                 std::vector<DevelopmentToolCall>{
                                     DevelopmentToolCall("read_file", {{"path", "a.txt"}}, std::string("c1")),
                                     DevelopmentToolCall("list_files", {}, std::string("c2")),
                                 });
    // The tool name of an assistant message has no place on the wire, so this value must not show
    // up in the JSON below.
    assistant.toolName = "ignored";
    TessalCompatibleMessage wire(assistant, nullptr);
    // Arguments travel as a string that itself contains JSON, hence the escaped quotes. A call
    // without arguments sends "{}" and not an empty string.
    EXPECT_EQ(encoded(wire),
              R"({"role":"assistant","content":"","tool_calls":[)"
              R"({"id":"c1","type":"function","function":{"name":"read_file","arguments":"{\"path\":\"a.txt\"}"}},)"
              R"({"id":"c2","type":"function","function":{"name":"list_files","arguments":"{}"}}]})");

    // A tool call ID is written only for the tool role, so the one on this user message is
    // dropped.
    DevelopmentMessage user("user", "Hello", std::nullopt, std::nullopt, std::string("call_9"));
    EXPECT_EQ(encoded(TessalCompatibleMessage(user, nullptr)), R"({"role":"user","content":"Hello"})");

    DevelopmentMessage tool("tool", "result", std::nullopt, std::string("read_file"), std::string("c1"));
    EXPECT_EQ(encoded(TessalCompatibleMessage(tool, nullptr)),
              R"({"role":"tool","content":"result","tool_call_id":"c1"})");

    // A tool result must name the call it answers. An empty ID is treated like a missing one, and
    // both are refused while the wire message is being built.
    const std::string missingAssociation = "Missing tool result association.";
    EXPECT_EQ(failureOf([] { TessalCompatibleMessage(DevelopmentMessage("tool", "x"), nullptr); }),
              "The development tool request could not be used. " + missingAssociation);
    EXPECT_EQ(failureOf([] {
                  TessalCompatibleMessage(DevelopmentMessage("tool", "x", std::nullopt, std::nullopt, std::string()),
                                          nullptr);
              }),
              "The development tool request could not be used. " + missingAssociation);
}

TEST(CompatibleMessageTest, CarriesReplayedReasoningOnlyOnAssistantMessages) {
    ModelConnectionProfile deepSeek;
    deepSeek.id = Uuid::random();
    deepSeek.kind = ModelProviderKind::openAICompatible;
    deepSeek.endpoint = "https://api.deepseek.com/v1";
    // The result is optional, so it is asserted before the scope is dereferenced below.
    auto scope = TessalDeepSeekReplayScope::make(deepSeek, "deepseek-flash");
    ASSERT_TRUE(scope);
    EXPECT_EQ(encoded(TessalCompatibleMessage(DevelopmentMessage("user", "Hi"), &*scope)),
              R"({"role":"user","content":"Hi"})");
    // Inside the scope, an assistant message with no retained reasoning still carries the key with
    // an empty string. The user message above gets no key.
    EXPECT_EQ(encoded(TessalCompatibleMessage(DevelopmentMessage("assistant", "Hello"), &*scope)),
              R"({"role":"assistant","content":"Hello","reasoning_content":""})");
    // The retained reasoning travels with the returned message, but it reaches the wire only when
    // a scope is passed. With nullptr, the same message is written without it.
    auto kept = scope->retaining(DevelopmentMessage("assistant", "Hello"), std::string("Because."));
    EXPECT_EQ(encoded(TessalCompatibleMessage(kept, &*scope)),
              R"({"role":"assistant","content":"Hello","reasoning_content":"Because."})");
    EXPECT_EQ(encoded(TessalCompatibleMessage(kept, nullptr)), R"({"role":"assistant","content":"Hello"})");
}

TEST(CompatibleToolCallTest, RequiresAUsableIdentifier) {
    struct Case {
        std::optional<std::string> id;
        bool accepted;
    };
    // The accepted length runs from 1 to 512 characters: 512 passes, while 513, an empty ID and a
    // missing one are refused.
    const std::vector<Case> cases = {
        {std::nullopt, false},         {std::string(), false},        {std::string(513, 'a'), false},
        {std::string(512, 'a'), true}, {std::string("call_1"), true},
    };
    for (const auto& testCase : cases) {
        DevelopmentToolCall call("write_file", {{"path", "a"}, {"size", 3}}, testCase.id);
        // Both outcomes run through one block. A wrongly accepted ID fails on the first check
        // after construction, and a wrongly refused one fails in the handler. The number printed
        // is the length of the ID, or 6 for a missing one because "(none)" takes its place.
        try {
            TessalCompatibleToolCall wire(call);
            EXPECT_TRUE(testCase.accepted) << testCase.id.value_or("(none)").size();
            EXPECT_EQ(wire.type, "function");
            // The size stays a JSON number inside the argument string; it is not quoted.
            EXPECT_EQ(wire.function.arguments, R"({"path":"a","size":3})");
        } catch (const DevelopmentAgentError& error) {
            EXPECT_FALSE(testCase.accepted) << testCase.id.value_or("(none)").size();
            EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::invalidTool);
            EXPECT_EQ(error.reason(), "Missing native tool call ID.");
        }
    }
}

TEST(CompatibleChatRequestTest, WritesOnlyTheKeysThatAreSet) {
    TessalCompatibleChatRequest request;
    request.model = "deepseek-flash";
    TessalCompatibleMessage user;
    user.role = "user";
    user.content = "Hi";
    request.messages = {user};
    request.stream = true;
    // Settings that are still unset at this point, such as temperature and tools, must leave no
    // key behind, not even a null.
    request.maxTokens = 1024;
    EXPECT_EQ(
        json::writeCompact(Json(request)),
        R"({"model":"deepseek-flash","messages":[{"role":"user","content":"Hi"}],"stream":true,"max_tokens":1024})");

    request.temperature = 0.5;
    // A whole number is written without a fraction, so 1.0 appears as 1 in the expected text.
    request.topP = 1.0;
    // An empty tool list counts as set and is sent as [].
    request.tools = std::vector<DevelopmentToolDefinition>{};
    request.toolChoice = TessalCompatibleToolChoice{"function", {"finish"}};
    // The effort is stored but thinking is off, so the output has the disabled marker and no
    // reasoning_effort. Turning thinking on below brings the effort back as a key beside
    // "thinking", not inside it.
    request.deepSeek = TessalDeepSeekRequestConfiguration{false, "max"};
    EXPECT_EQ(json::writeCompact(Json(request)),
              R"({"model":"deepseek-flash","messages":[{"role":"user","content":"Hi"}],"stream":true,)"
              R"("max_tokens":1024,"temperature":0.5,"top_p":1,"tools":[],)"
              R"("tool_choice":{"type":"function","function":{"name":"finish"}},"thinking":{"type":"disabled"}})");

    request.deepSeek = TessalDeepSeekRequestConfiguration{true, "max"};
    Json enabled = Json(request);
    EXPECT_EQ(json::writeCompact(enabled["thinking"]), R"({"type":"enabled"})");
    EXPECT_EQ(enabled["reasoning_effort"], "max");
}

TEST(CompatibleMessageTest, DecodesStrictly) {
    // A null content reads like an absent one, and an unknown key is ignored. Strictness applies
    // to required keys and to the types of known ones.
    auto decoded =
        json::decode<TessalCompatibleMessage>(json::parse(R"({"role":"assistant","content":null,"extra":1})"));
    EXPECT_EQ(decoded.role, "assistant");
    EXPECT_FALSE(decoded.content);
    EXPECT_FALSE(decoded.images);

    auto withCalls = json::decode<TessalCompatibleMessage>(
        json::parse(R"({"role":"assistant","content":"x","reasoning_content":"why","tool_call_id":null,)"
                    R"("tool_calls":[{"id":"a","type":"function","function":{"name":"f","arguments":"{}"}}]})"));
    ASSERT_TRUE(withCalls.toolCalls);
    EXPECT_EQ(withCalls.toolCalls->at(0), (TessalCompatibleToolCall("a", "function", {"f", "{}"})));
    EXPECT_EQ(withCalls.reasoningContent, "why");
    EXPECT_FALSE(withCalls.toolCallID);

    // These strings are valid JSON, so the refusal comes from their shape: a missing or null role,
    // content as an array, a call without its ID, name or function, arguments given as an object
    // instead of a string, calls that are not a list, and a top level that is not an object. The
    // array content shows that the image form written above is not read back.
    for (
        const char* refused : {
            R"({"content":"x"})",
            R"({"role":null})",
            R"({"role":"user","content":[{"type":"text","text":"x"}]})",
            R"({"role":"assistant","tool_calls":[{"type":"function","function":{"name":"f","arguments":"{}"}}]})",
            R"({"role":"assistant","tool_calls":[{"id":"a","type":"function","function":{"name":"f","arguments":{}}}]})",
            R"({"role":"assistant","tool_calls":[{"id":"a","type":"function","function":{"arguments":"{}"}}]})",
            R"({"role":"assistant","tool_calls":[{"id":"a","type":"function"}]})",
            R"({"role":"assistant","tool_calls":{}})",
            R"(["role"])",
        }) {
        EXPECT_THROW(json::decode<TessalCompatibleMessage>(json::parse(refused)), DecodingError) << refused;
    }
}

// Builds one tool call as text. The arguments are stored as a string and not parsed, so broken
// JSON can be passed on purpose while the surrounding body stays valid.
std::string call(const std::string& id, const std::string& arguments = "{}", const std::string& type = "function") {
    Json call = {{"id", id}, {"type", type}, {"function", {{"name", "read_file"}, {"arguments", arguments}}}};
    return call.dump();
}

// Both parameters are pasted in as raw JSON. A finish reason therefore needs its own quotes, as in
// "stop", while null is passed bare.
std::string completion(const std::string& message, const std::string& finishReason) {
    return R"({"choices":[{"message":)" + message + R"(,"finish_reason":)" + finishReason + "}]}";
}

TEST(CompatibleCompletionTest, ConvertsTheFirstChoice) {
    const std::string incomplete =
        "Could not read the model server response. The server did not finish a complete assistant response.";
    const std::string noAnswer =
        "Could not read the model server response. The server returned no visible answer or tool call.";
    const std::string emptyTools = "Could not read the model server response. The tool response contains no calls.";
    const std::string duplicate = "The development tool request could not be used. Invalid or duplicate tool call IDs.";
    const std::string invalidCall = "The development tool request could not be used. Invalid native tool call.";
    // The wrapper around the filler takes 8 bytes, 6 before it and 2 after. 64,000 - 8 filler
    // bytes therefore give exactly 64,000 in total, the largest accepted size, and 64,000 - 7 give
    // 64,001, the first refused one.
    const std::string arguments64k = "{\"a\":\"" + std::string(64'000 - 8, 'x') + "\"}";
    const std::string arguments64k1 = "{\"a\":\"" + std::string(64'000 - 7, 'x') + "\"}";
    // Joins the calls into an assistant message with null content. With no items the list is still
    // present, which tests an empty list separately from a missing key.
    auto calls = [](std::vector<std::string> items) {
        std::string joined;
        for (const auto& item : items) {
            joined += (joined.empty() ? "" : ",") + item;
        }
        return R"({"role":"assistant","content":null,"tool_calls":[)" + joined + "]}";
    };
    struct Case {
        const char* name;
        std::string body;
        std::string failure;  // "" = accepted; "decoding" = a DecodingError
    };
    // A reply needs the assistant role and a finish reason of stop or tool_calls; "length" counts
    // as incomplete even though text arrived. Stop needs text that is not blank, or calls, while
    // tool_calls needs at least one call even if there is text. Four calls pass; a fifth is
    // refused with the same message as a repeated ID. The last row has six calls, yet reports the
    // empty ID and not the count.
    const std::vector<Case> cases = {
        {"no choices", R"({"choices":[]})", incomplete},
        {"length", completion(R"({"role":"assistant","content":"Hi"})", R"("length")"), incomplete},
        {"no finish reason", completion(R"({"role":"assistant","content":"Hi"})", "null"), incomplete},
        {"user role", completion(R"({"role":"user","content":"Hi"})", R"("stop")"), incomplete},
        {"stop", completion(R"({"role":"assistant","content":"Hi"})", R"("stop")"), ""},
        {"blank text", completion(R"({"role":"assistant","content":" \n \t"})", R"("stop")"), noAnswer},
        {"absent text", completion(R"({"role":"assistant"})", R"("stop")"), noAnswer},
        {"tool_calls without calls", completion(calls({}), R"("tool_calls")"), emptyTools},
        {"tool_calls key missing", completion(R"({"role":"assistant","content":"x"})", R"("tool_calls")"), emptyTools},
        {"four calls", completion(calls({call("a"), call("b"), call("c"), call("d")}), R"("tool_calls")"), ""},
        {"five calls", completion(calls({call("a"), call("b"), call("c"), call("d"), call("e")}), R"("tool_calls")"),
         duplicate},
        {"duplicate ids", completion(calls({call("a"), call("a")}), R"("tool_calls")"), duplicate},
        {"calls with stop", completion(calls({call("a")}), R"("stop")"), ""},
        {"capital Function", completion(calls({call("a", "{}", "Function")}), R"("tool_calls")"), invalidCall},
        {"empty id", completion(calls({call("")}), R"("tool_calls")"), invalidCall},
        {"513-character id", completion(calls({call(std::string(513, 'i'))}), R"("tool_calls")"), invalidCall},
        {"64,000-byte arguments", completion(calls({call("a", arguments64k)}), R"("tool_calls")"), ""},
        {"64,001-byte arguments", completion(calls({call("a", arguments64k1)}), R"("tool_calls")"), invalidCall},
        {"array arguments", completion(calls({call("a", "[]")}), R"("tool_calls")"), "decoding"},
        {"empty arguments", completion(calls({call("a", "")}), R"("tool_calls")"), "decoding"},
        {"broken arguments", completion(calls({call("a", "{\"a\":")}), R"("tool_calls")"), "decoding"},
        // A bad call fails before the count is checked.
        {"bad sixth call",
         completion(calls({call("a"), call("b"), call("c"), call("d"), call("e"), call("")}), R"("tool_calls")"),
         invalidCall},
    };
    for (const auto& testCase : cases) {
        // Decoding stays outside the try block because the bodies in the table have a valid outer
        // shape. A DecodingError here would end the test instead of passing as one of the
        // "decoding" rows.
        auto parsed = json::decode<TessalCompatibleCompletion>(json::parse(testCase.body));
        try {
            // Argument strings are parsed in this step, not while the body is decoded, so "[]", an
            // empty string and cut-off JSON fail only here. DecodingError is caught ahead of
            // Error, so those rows are matched by kind and not by message text.
            DevelopmentMessage message = parsed.developmentMessage();
            EXPECT_EQ(testCase.failure, "") << testCase.name;
            EXPECT_EQ(message.role, "assistant");
        } catch (const DecodingError& error) {
            EXPECT_EQ(testCase.failure, "decoding") << testCase.name << ": " << error.message();
        } catch (const Error& error) {
            EXPECT_EQ(error.message(), testCase.failure) << testCase.name;
        }
    }
    // A missing choices key and a choice without a message are refused by decoding itself. An
    // empty choices list, by contrast, decodes and fails later as an incomplete response.
    EXPECT_THROW(json::decode<TessalCompatibleCompletion>(json::parse(R"({"id":"x"})")), DecodingError);
    EXPECT_THROW(json::decode<TessalCompatibleCompletion>(json::parse(R"({"choices":[{"finish_reason":"stop"}]})")),
                 DecodingError);
}

TEST(CompatibleCompletionTest, KeepsTheTextAndCallsAsReceived) {
    // Blank text is refused, but accepted text is not trimmed: the outer spaces and the newline
    // must survive. The reasoning in the body is absent from the expected message.
    auto spaced =
        json::decode<TessalCompatibleCompletion>(
            json::parse(completion(R"({"role":"assistant","content":"  Hi \n","reasoning_content":"r"})", R"("stop")")))
            .developmentMessage();
    EXPECT_EQ(spaced, DevelopmentMessage("assistant", "  Hi \n"));

    auto withCalls = json::decode<TessalCompatibleCompletion>(
                         json::parse(completion(R"({"role":"assistant","content":null,"tool_calls":[)" +
                                                    call("c1", R"({"path":"a.txt","limit":5})") + "]}",
                                                R"("tool_calls")")))
                         .developmentMessage();
    // Null content becomes an empty string, because a message that carries calls may have no text.
    EXPECT_EQ(withCalls.content, "");
    ASSERT_TRUE(withCalls.toolCalls);
    ASSERT_EQ(withCalls.toolCalls->size(), 1U);
    // The argument string has been parsed into values, so limit is the number 5 and not text.
    EXPECT_EQ(withCalls.toolCalls->front(),
              DevelopmentToolCall("read_file", {{"path", "a.txt"}, {"limit", 5}}, std::string("c1")));
    EXPECT_FALSE(withCalls.continuation);
    EXPECT_FALSE(withCalls.toolCallID);
}

TEST(CompatibleStreamEventTest, DecodesEvents) {
    // An event may carry an error and no choices. The error can have any JSON form, an object here
    // and a plain string below, and is kept as received.
    auto errorOnly = json::decode<TessalCompatibleStreamEvent>(json::parse(R"({"error":{"message":"boom","code":5}})"));
    EXPECT_FALSE(errorOnly.choices);
    ASSERT_TRUE(errorOnly.error);
    EXPECT_EQ(*errorOnly.error, json::decode<DevelopmentJSONValue>(json::parse(R"({"message":"boom","code":5})")));

    auto textError = json::decode<TessalCompatibleStreamEvent>(json::parse(R"({"error":"overloaded"})"));
    EXPECT_EQ(textError.error, DevelopmentJSONValue("overloaded"));

    // A null error means no error, while an empty choices list stays present. A reader can thus
    // tell it from an event that had no choices key.
    auto nullError = json::decode<TessalCompatibleStreamEvent>(json::parse(R"({"error":null,"choices":[]})"));
    EXPECT_FALSE(nullError.error);
    EXPECT_EQ(nullError.choices, std::vector<TessalCompatibleStreamChoice>{});

    auto reasoning = json::decode<TessalCompatibleStreamEvent>(
        json::parse(R"({"id":"x","choices":[{"index":0,"delta":{"reasoning_content":"hm"},"finish_reason":null}]})"));
    ASSERT_TRUE(reasoning.choices);
    // A delta holds just the piece that arrived, so absent content stays unset instead of becoming
    // an empty string, and a null finish reason means that the choice has not ended.
    const auto& choice = reasoning.choices->front();
    EXPECT_EQ(choice.index, 0);
    ASSERT_TRUE(choice.delta);
    EXPECT_FALSE(choice.delta->content);
    EXPECT_EQ(choice.delta->reasoningContent, "hm");
    EXPECT_FALSE(choice.finishReason);

    auto finished = json::decode<TessalCompatibleStreamEvent>(
        json::parse(R"({"choices":[{"delta":{"content":"Hi"},"finish_reason":"stop"}]})"));
    // A missing index stays unset and is not replaced by 0.
    EXPECT_FALSE(finished.choices->front().index);
    EXPECT_EQ(finished.choices->front().delta->content, "Hi");
    EXPECT_EQ(finished.choices->front().finishReason, "stop");

    // Wrong types are refused without conversion: the text "0" and the fraction 0.5 are not
    // accepted as an index, nor the number 5 as content.
    for (const char* refused : {
             R"({"choices":{}})",
             R"({"choices":[{"index":"0"}]})",
             R"({"choices":[{"index":0.5}]})",
             R"({"choices":[{"delta":{"content":5}}]})",
             R"({"choices":[{"delta":"Hi"}]})",
             R"([])",
         }) {
        EXPECT_THROW(json::decode<TessalCompatibleStreamEvent>(json::parse(refused)), DecodingError) << refused;
    }
}

TEST(CompatibleModelListTest, DecodesEntries) {
    auto list = json::decode<TessalCompatibleModelList>(
        json::parse(R"({"object":"list","data":[{"id":"a"},{"id":"b","capabilities":["vision","tools"],)"
                    R"("quantization":"Q4_K_M","parameter_size":"8B","owned_by":"me"}]})"));
    ASSERT_EQ(list.data.size(), 2U);
    // Only the ID is required. The entry equals a descriptor built from "a" alone, so the optional
    // details stay unset when the server leaves them out.
    EXPECT_EQ(list.data[0], TessalCompatibleModelDescriptor{"a"});
    EXPECT_EQ(list.data[1].capabilities, (std::vector<std::string>{"vision", "tools"}));
    EXPECT_EQ(list.data[1].quantization, "Q4_K_M");
    EXPECT_EQ(list.data[1].parameterSize, "8B");

    // One bad entry refuses the whole list: in the first string the valid "a" does not rescue the
    // second entry, which has no ID. A null data value is an error too and does not read as an
    // empty list.
    for (const char* refused : {
             R"({"data":[{"id":"a"},{"name":"b"}]})",
             R"({"models":[]})",
             R"({"data":null})",
             R"({"data":[{"id":"a","capabilities":[1]}]})",
             R"({"data":[{"id":7}]})",
         }) {
        EXPECT_THROW(json::decode<TessalCompatibleModelList>(json::parse(refused)), DecodingError) << refused;
    }
}

}  // namespace
}  // namespace tessal
