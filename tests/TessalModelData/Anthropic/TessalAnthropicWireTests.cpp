/*
 * Checks how chat and agent transcripts become Claude Messages API input and how Claude answers
 * become a DevelopmentMessage again. Small builders make assistant calls and tool results whose
 * ids can be paired or deliberately mismatched, and breaksExchange reduces a refused transcript to
 * a bool so that many of them fit in a list. The later tests join both directions: an answer with
 * thinking yields a message with a continuation, and that message goes back through
 * developmentInput under the same or a changed prefix. Refusals are mostly compared by error value
 * or text, so a case also fails when the wrong rule rejects it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"

namespace tessal {
namespace {

using Object = DevelopmentJSONObject;

// Goes through DevelopmentJSONValue so that a block array can be compared with a parsed JSON
// literal by value, without depending on how the literal is spaced.
Json asJson(const DevelopmentJSONArray& array) { return Json(DevelopmentJSONValue(array)); }

// The result of arrayValue() is dereferenced without a check, so the text must have an array at
// its top level. The elements may be of any kind, which the malformed-answer cases use by passing
// [1].
DevelopmentJSONArray parsedArray(const std::string& text) {
    return *json::decode<DevelopmentJSONValue>(json::parse(text)).arrayValue();
}

// The id comes first here because it is what the cases vary, while the DevelopmentToolCall
// constructor takes the name first and the id last. The argument is the same a.txt path that the
// replay tests write in their JSON, so calls built either way agree.
DevelopmentToolCall callOf(const std::string& id, const std::string& name = "read_file") {
    return DevelopmentToolCall(name, Object{{"path", "a.txt"}}, id);
}

// Without a text argument the turn consists of its calls alone; with one, the text is expected as
// a block ahead of the tool_use blocks.
DevelopmentMessage assistantCalling(std::vector<DevelopmentToolCall> calls, std::string text = "") {
    return DevelopmentMessage("assistant", std::move(text), std::move(calls));
}

// The nullopt sits where assistantCalling passes its calls, since a result carries none. The last
// argument ties the result to a call and has to equal that call's id.
DevelopmentMessage toolResult(const std::string& id, const std::string& text = "ok") {
    return DevelopmentMessage("tool", text, std::nullopt, std::string("read_file"), id);
}

// Only a ModelProviderError counts as a broken exchange. One with a different text still returns
// true but records a failed expectation, and an exception of another type escapes and fails the
// calling test.
bool breaksExchange(const std::vector<DevelopmentMessage>& messages) {
    try {
        TessalAnthropicWire::developmentInput(messages, std::string("claude-x"), {}, false);
        return false;
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidToolExchange()));
        return true;
    }
}

TEST(TessalAnthropicWireTest, IdentifiersAndToolNames) {
    // The limit is 512 bytes, not characters: 511 letters plus a two-byte é make 512 characters
    // but 513 bytes, and are refused.
    EXPECT_TRUE(TessalAnthropicWire::validIdentifier(std::string(512, 'a')));
    EXPECT_FALSE(TessalAnthropicWire::validIdentifier(std::string(513, 'a')));
    EXPECT_FALSE(TessalAnthropicWire::validIdentifier(std::string(511, 'a') + "\xC3\xA9"));
    EXPECT_FALSE(TessalAnthropicWire::validIdentifier(""));
    // Besides the ASCII blanks this covers the line separator U+2028, the no-break space U+00A0
    // and the zero-width space U+200B. The literals are split before the final b because b is a
    // hex digit and would otherwise be read as part of the preceding \x escape.
    for (std::string bad : {"a b", "a\tb", "a\nb",
                            "a\xE2\x80\xA8"
                            "b",
                            "a\xC2\xA0"
                            "b",
                            "a\xE2\x80\x8B"
                            "b"}) {
        EXPECT_FALSE(TessalAnthropicWire::validIdentifier(bad)) << bad;
    }
    // A non-ASCII letter is fine in an identifier, so the 513-byte case with é fails for its
    // length and not for the letter.
    EXPECT_TRUE(TessalAnthropicWire::validIdentifier("toolu_01\xC3\xA9"));

    // Tool names follow a narrower rule than identifiers: ASCII letters, digits, underscore and
    // hyphen, up to 64 bytes. The é that an identifier may contain is refused here.
    EXPECT_TRUE(TessalAnthropicWire::validToolName("read_file"));
    EXPECT_TRUE(TessalAnthropicWire::validToolName(std::string(64, 'A')));
    EXPECT_TRUE(TessalAnthropicWire::validToolName("a-9_Z"));
    EXPECT_FALSE(TessalAnthropicWire::validToolName(std::string(65, 'a')));
    EXPECT_FALSE(TessalAnthropicWire::validToolName("read file"));
    EXPECT_FALSE(TessalAnthropicWire::validToolName(""));
    EXPECT_FALSE(TessalAnthropicWire::validToolName("caf\xC3\xA9"));
}

TEST(TessalAnthropicWireTest, ChatInputBlocks) {
    // Eight signature bytes followed by 64 zero bytes are not a decodable picture. That is enough
    // here, because the check is that the bytes reach the request unchanged as base64 under the
    // declared media type.
    TessalImageAttachment image(Uuid::random(), "a.png", "image/png",
                                std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
    std::vector<ChatMessage> chat{ChatMessage::make("user", "Look", {image}), ChatMessage::make("system", "Be kind."),
                                  ChatMessage::make("assistant", ""), ChatMessage::make("user", "")};
    // With false as the last argument only the first of the four chat messages stays in the
    // message list. The system message moves to the separate system array, where Claude expects
    // it.
    auto input = TessalAnthropicWire::chatInput(chat, std::string(""), false);
    EXPECT_EQ(asJson(input.system), Json::parse(R"([{"text":"Be kind.","type":"text"}])"));
    ASSERT_EQ(input.messages.size(), 1u);
    Json first = Json(input.messages[0]);
    EXPECT_EQ(first["content"][0]["type"], "text");
    EXPECT_EQ(first["content"][1]["source"]["media_type"], "image/png");
    EXPECT_EQ(first["content"][1]["source"]["data"], json::base64Encode(image.data));

    // With true the closing user turn is kept as well, with an empty content array, while the
    // assistant turn is still left out. That gives two messages.
    auto retaining = TessalAnthropicWire::chatInput(chat, std::string("System."), true);
    ASSERT_EQ(retaining.messages.size(), 2u);
    EXPECT_EQ(Json(retaining.messages[1]), Json::parse(R"({"content":[],"role":"user"})"));
    // The system argument and the system message found in the chat each become a block of their
    // own; they are not joined into one text.
    EXPECT_EQ(retaining.system.size(), 2u);

    try {
        // A chat has no tool exchange to attach a result to, so the tool role is refused instead
        // of being sent as user text. ADD_FAILURE is reached only when the call returns without
        // throwing.
        TessalAnthropicWire::chatInput({ChatMessage::make("tool", "x")}, std::nullopt, false);
        ADD_FAILURE();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidResponse(TessalModelDataText::claudeUnsupportedRole()));
    }
}

TEST(TessalAnthropicWireTest, RequestBodies) {
    auto input = TessalAnthropicWire::chatInput({ChatMessage::make("user", "Hi")}, std::string("Sys"), false);
    std::string streamed = TessalAnthropicWire::request("claude-x", input, {4096, true, {}});
    // The raw text is searched before parsing to pin the written form: the limit must appear as
    // 4096 and not as 4096.0, which a numeric comparison alone would accept.
    EXPECT_NE(streamed.find("\"max_tokens\":4096"), std::string::npos);
    Json body = Json::parse(streamed);
    EXPECT_EQ(body["stream"], true);
    EXPECT_TRUE(body["max_tokens"].is_number_integer());
    EXPECT_FALSE(body.contains("tools"));

    Json unstreamed = Json::parse(TessalAnthropicWire::request("claude-x", input, {4096, false, {}}));
    EXPECT_FALSE(unstreamed.contains("stream"));
    // Without an output limit the body drops stream too, even though the flag is true here. The
    // flag therefore matters only together with a limit.
    Json count = Json::parse(TessalAnthropicWire::request("claude-x", input, {std::nullopt, true, {}}));
    EXPECT_FALSE(count.contains("stream"));
    EXPECT_FALSE(count.contains("max_tokens"));
    // An allow-list instead of a check for particular absent keys, so a field newly added to this
    // kind of body fails the test until it is admitted on purpose.
    for (const auto& [key, value] : count.items()) {
        EXPECT_TRUE(key == "model" || key == "messages" || key == "system") << key;
    }

    // A system prompt alone gives no messages, and request refuses to build such a body. The error
    // is invalidSettings, not invalidResponse, because the problem lies in what was to be sent.
    auto onlySystem = TessalAnthropicWire::chatInput({}, std::string("Sys"), false);
    try {
        TessalAnthropicWire::request("claude-x", onlySystem, {4096, true, {}});
        ADD_FAILURE();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidSettings(TessalModelDataText::claudeMessagesRequired()));
    }

    // Names listed as required end up inside input_schema, while the tool object itself carries no
    // type key.
    auto tool = TessalAnthropicWire::tool(
        DevelopmentToolDefinition::make("read_file", "Read.", {{"path", {"string", "Path."}}}, {"path"}));
    EXPECT_EQ(Json(tool)["input_schema"]["required"], Json::array({"path"}));
    EXPECT_FALSE(Json(tool).contains("type"));
}

TEST(TessalAnthropicWireTest, ToolResultsPairWithTheirCalls) {
    // The results are given in the opposite order to the calls, c2 before c1, to show that pairing
    // goes by id and not by position.
    std::vector<DevelopmentMessage> transcript{DevelopmentMessage("system", "Rules."), DevelopmentMessage("user", "Go"),
                                               assistantCalling({callOf("c1"), callOf("c2")}, "Reading."),
                                               toolResult("c2", "two"), toolResult("c1", "one")};
    auto input = TessalAnthropicWire::developmentInput(transcript, std::string("claude-x"), {}, false);
    // Five transcript entries become three messages: the system entry moves out, the user and
    // assistant turns stay, and the two adjacent tool results are merged into a single user
    // message.
    ASSERT_EQ(input.messages.size(), 3u);
    Json results = Json(input.messages[2]);
    EXPECT_EQ(results["role"], "user");
    ASSERT_EQ(results["content"].size(), 2u);
    // Inside the merged message the results keep the transcript's order, so c2 comes first
    // although c1 was called first.
    EXPECT_EQ(results["content"][0], Json::parse(R"({"content":"two","tool_use_id":"c2","type":"tool_result"})"));
    Json assistant = Json(input.messages[1]);
    EXPECT_EQ(assistant["content"][0]["text"], "Reading.");
    EXPECT_EQ(assistant["content"][1]["type"], "tool_use");
    EXPECT_EQ(assistant["content"][1]["input"], Json::parse(R"({"path":"a.txt"})"));
    EXPECT_EQ(asJson(input.system), Json::parse(R"([{"text":"Rules.","type":"text"}])"));
}

TEST(TessalAnthropicWireTest, BrokenExchangesTable) {
    auto user = DevelopmentMessage("user", "Go");
    // The turn after a call must answer it. Another user message in its place breaks the exchange,
    // as do a result for an unknown id, a second result for the same id, and a transcript that
    // ends with the call still open.
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1")}), user}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1")}), toolResult("c9")}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1")}), toolResult("c1"), toolResult("c1")}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1")})}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1"), callOf("c1")})}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf(std::string(513, 'x'))})}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("a b")})}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1", "read file")})}));
    EXPECT_TRUE(breaksExchange({user, assistantCalling({callOf("c1")}), DevelopmentMessage("system", "x")}));
    std::vector<DevelopmentToolCall> five, four;
    for (int i = 0; i < 5; ++i) five.push_back(callOf("c" + std::to_string(i)));
    // Copies c0 to c3, the same ids that the loop below answers, so the transcript closes every
    // call it opens and is accepted.
    four.assign(five.begin(), five.begin() + 4);
    EXPECT_TRUE(breaksExchange({user, assistantCalling(five)}));
    std::vector<DevelopmentMessage> answered{user, assistantCalling(four)};
    for (int i = 0; i < 4; ++i) answered.push_back(toolResult("c" + std::to_string(i)));
    EXPECT_FALSE(breaksExchange(answered));
    // 512 bytes is the longest id validIdentifier accepts, and it must work on the call and on its
    // result alike.
    EXPECT_FALSE(
        breaksExchange({user, assistantCalling({callOf(std::string(512, 'x'))}), toolResult(std::string(512, 'x'))}));
}

TEST(TessalAnthropicWireTest, AnswerConversionTable) {
    // Folds each outcome into one string so that the cases can be compared on a single line: an
    // empty string for success, a short label for the output limit and the context limit, and the
    // error's own text otherwise. The context limit arrives as a DevelopmentAgentError, a
    // different type from the other refusals, hence the two catch clauses.
    auto failure = [](const std::string& content, const std::string& stop) -> std::string {
        try {
            TessalAnthropicWire::developmentMessage(parsedArray(content), stop, std::nullopt, std::nullopt);
            return "";
        } catch (const ModelProviderError& error) {
            return error.kind() == ModelProviderError::Kind::outputLimitReached ? "output limit" : error.text();
        } catch (const DevelopmentAgentError& error) {
            return error.kind() == DevelopmentAgentError::Kind::contextBudget ? "context" : error.reason();
        }
    };
    const std::string text = R"([{"type":"text","text":"Hi"}])";
    const std::string call = R"([{"type":"tool_use","id":"t1","name":"read_file","input":{"path":"a"}}])";
    EXPECT_EQ(failure(text, "end_turn"), "");
    EXPECT_EQ(failure(text, "stop_sequence"), "");
    EXPECT_EQ(failure(call, "tool_use"), "");
    // The stop reason and the blocks must agree. A tool call that stops with end_turn and a
    // tool_use stop without a call are both treated as incomplete, although either half would be
    // valid with the right partner.
    EXPECT_EQ(failure(call, "end_turn"), TessalModelDataText::claudeIncompleteResponse());
    EXPECT_EQ(failure(text, "tool_use"), TessalModelDataText::claudeIncompleteResponse());
    // The text is the same usable "Hi" in these cases, so it is the stop reason alone that rejects
    // the answer. A truncated or declined reply is never passed on as a finished one.
    EXPECT_EQ(failure(text, "max_tokens"), "output limit");
    EXPECT_EQ(failure(text, "model_context_window_exceeded"), "context");
    EXPECT_EQ(failure(text, "refusal"), TessalModelDataText::claudeDeclinedRequest());
    EXPECT_EQ(failure(text, "pause_turn"), TessalModelDataText::claudeIncompleteResponse());
    // Blank text does not count as an answer, even with a normal stop reason.
    EXPECT_EQ(failure(R"([{"type":"text","text":"   "}])", "end_turn"), TessalModelDataText::claudeNoAnswerOrTool());
    // An element that is not an object is incomplete, an object with a missing or unknown type is
    // unsupported content, and a known type without its field is incomplete again.
    EXPECT_EQ(failure(R"([1])", "end_turn"), TessalModelDataText::claudeIncompleteResponse());
    EXPECT_EQ(failure(R"([{}])", "end_turn"), TessalModelDataText::claudeUnsupportedContent());
    EXPECT_EQ(failure(R"([{"type":"image"}])", "end_turn"), TessalModelDataText::claudeUnsupportedContent());
    EXPECT_EQ(failure(R"([{"type":"text"}])", "end_turn"), TessalModelDataText::claudeIncompleteResponse());
    EXPECT_EQ(failure(R"([{"type":"thinking","thinking":"x","signature":""},{"type":"text","text":"a"}])", "end_turn"),
              TessalModelDataText::claudeIncompleteResponse());
    EXPECT_EQ(failure(R"([{"type":"redacted_thinking","data":""},{"type":"text","text":"a"}])", "end_turn"),
              TessalModelDataText::claudeIncompleteResponse());
    // The id passes the same kind of check as in a transcript, so a space makes the call invalid.
    // The input must be a JSON object; an array is refused.
    EXPECT_EQ(failure(R"([{"type":"tool_use","id":"a b","name":"read_file","input":{}}])", "tool_use"),
              TessalModelDataText::claudeInvalidToolCall());
    EXPECT_EQ(failure(R"([{"type":"tool_use","id":"t1","name":"read_file","input":[]}])", "tool_use"),
              TessalModelDataText::claudeInvalidToolCall());
    // Ids must be unique within one answer even when the calls name different tools, because a
    // result is matched to its call by id alone.
    EXPECT_EQ(
        failure(
            R"([{"type":"tool_use","id":"t1","name":"a","input":{}},{"type":"tool_use","id":"t1","name":"b","input":{}}])",
            "tool_use"),
        TessalModelDataText::claudeInvalidToolIDs());

    auto message = TessalAnthropicWire::developmentMessage(parsedArray(R"([{"type":"text","text":"  a  "}])"),
                                                           "end_turn", std::nullopt, std::nullopt);
    // The blank check does not trim what it lets through: the surrounding spaces stay in the
    // message.
    EXPECT_EQ(message.content, "  a  ");
    // An answer without calls leaves toolCalls unset; an optional holding an empty list would
    // count as true here.
    EXPECT_FALSE(message.toolCalls);
}

TEST(TessalAnthropicWireTest, ThinkingWithToolCallsBecomesAContinuation) {
    const std::string content =
        R"([{"type":"thinking","thinking":"Plan.","signature":"sig=="},{"type":"text","text":"Reading."},)"
        R"({"type":"tool_use","id":"t1","name":"read_file","input":{"path":"a.txt"}}])";
    // Any 32 bytes will do, since this test only checks that the digest is carried along
    // unchanged.
    std::string digest(32, '\x07');
    auto message =
        TessalAnthropicWire::developmentMessage(parsedArray(content), "tool_use", std::string("claude-x"), digest);
    ASSERT_TRUE(message.continuation);
    EXPECT_EQ(message.continuation->source, "anthropic.messages.v1");
    EXPECT_EQ(message.continuation->model, "claude-x");
    // The state is itself JSON text. It holds the digest of what preceded the turn and the
    // answer's blocks exactly as received, so the thinking block keeps its signature for a later
    // replay.
    auto state = json::decode<TessalAnthropicContinuation>(json::parse(message.continuation->state));
    EXPECT_EQ(state.prefixDigest, digest);
    EXPECT_EQ(state.content, parsedArray(content));
    // The visible text leaves the thinking out; that lives only in the continuation.
    EXPECT_EQ(message.content, "Reading.");

    const std::string withoutThinking =
        R"([{"type":"text","text":"Reading."},{"type":"tool_use","id":"t1","name":"read_file","input":{"path":"a.txt"}}])";
    // A continuation needs both a thinking block and a model name. Taking away either one gives an
    // ordinary message with the same text and call.
    EXPECT_FALSE(TessalAnthropicWire::developmentMessage(parsedArray(withoutThinking), "tool_use",
                                                         std::string("claude-x"), digest)
                     .continuation);
    EXPECT_FALSE(
        TessalAnthropicWire::developmentMessage(parsedArray(content), "tool_use", std::nullopt, digest).continuation);
}

TEST(TessalAnthropicWireTest, ReplayNeedsTheSamePrefixAndModel) {
    const std::string content =
        R"([{"type":"thinking","thinking":"Plan.","signature":"sig=="},{"type":"text","text":"Reading."},)"
        R"({"type":"tool_use","id":"t1","name":"read_file","input":{"path":"a.txt"}}])";
    std::vector<DevelopmentMessage> prefix{DevelopmentMessage("system", "Rules."), DevelopmentMessage("user", "Go")};
    DevelopmentJSONArray tools;
    // The digest must be taken from the input as it stood before the reply, because that is the
    // prefix a later developmentInput call can compare it with.
    auto before = TessalAnthropicWire::developmentInput(prefix, std::string("claude-x"), tools, false);
    std::string digest = TessalAnthropicWire::prefixDigest(before, tools);
    EXPECT_EQ(digest.size(), 32u);
    // Built a second time from the same messages, model and tools, the input must give the same
    // digest; otherwise no stored turn could ever be replayed.
    EXPECT_EQ(digest, TessalAnthropicWire::prefixDigest(
                          TessalAnthropicWire::developmentInput(prefix, std::string("claude-x"), tools, false), tools));
    auto reply =
        TessalAnthropicWire::developmentMessage(parsedArray(content), "tool_use", std::string("claude-x"), digest);

    // Takes the head by value so that appending leaves the shared prefix untouched. The tool
    // result is needed because an open call would be refused, and index 1 is the assistant turn
    // since the system entry is not among the messages.
    auto sentAssistant = [&](std::vector<DevelopmentMessage> head, const std::string& model) {
        head.push_back(reply);
        head.push_back(toolResult("t1"));
        auto input = TessalAnthropicWire::developmentInput(head, model, tools, false);
        return Json(input.messages[1]);
    };
    // Same prefix and same model: the three stored blocks, thinking included, are sent back
    // exactly as they came.
    EXPECT_EQ(sentAssistant(prefix, "claude-x")["content"], asJson(parsedArray(content)));

    auto changed = prefix;
    // Changing only the system text changes the digest. The turn is then rebuilt from its text and
    // its call, which gives two blocks without thinking, and a different model name has the same
    // effect.
    changed[0].content = "Other rules.";
    Json rebuilt = sentAssistant(changed, "claude-x");
    EXPECT_EQ(rebuilt["content"].size(), 2u);
    EXPECT_EQ(rebuilt["content"][0]["type"], "text");
    EXPECT_EQ(sentAssistant(prefix, "claude-y")["content"].size(), 2u);

    auto edited = reply;
    // The prefix and model still match, but the visible text no longer agrees with the stored
    // blocks. This is refused instead of rebuilt, so an edit can't be silently replaced by the old
    // answer.
    edited.content = "Something else.";
    auto transcript = prefix;
    transcript.push_back(edited);
    transcript.push_back(toolResult("t1"));
    try {
        TessalAnthropicWire::developmentInput(transcript, std::string("claude-x"), tools, false);
        ADD_FAILURE() << "an edited turn was replayed";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidResponse(TessalModelDataText::claudeInvalidToolExchange()));
    }
}

TEST(TessalAnthropicWireTest, NonStreamedAnswer) {
    std::string answer =
        R"({"id":"msg_1","type":"message","role":"assistant","content":[{"type":"text","text":"Hi"}],"stop_reason":"end_turn"})";
    // This overload takes a whole response body and reads the stop reason from it, which is why no
    // stop argument is passed.
    EXPECT_EQ(TessalAnthropicWire::developmentMessage(answer, std::nullopt, std::nullopt).content, "Hi");
    // Well-formed JSON that is not a finished answer gives a ModelProviderError, while text that
    // is not JSON at all gives a DecodingError. Code that calls this has to expect both types.
    EXPECT_THROW(
        TessalAnthropicWire::developmentMessage(R"({"role":"assistant","content":[]})", std::nullopt, std::nullopt),
        ModelProviderError);
    EXPECT_THROW(TessalAnthropicWire::developmentMessage("{nope", std::nullopt, std::nullopt), DecodingError);
    // The text alone is 2 MiB (2 × 1,024 × 1,024 bytes), so the surrounding JSON takes the body
    // beyond that size. The body is valid otherwise, which leaves its size as the reason for the
    // refusal.
    std::string big = R"({"role":"assistant","stop_reason":"end_turn","content":[{"type":"text","text":")" +
                      std::string(2'097'152, 'a') + "\"}]}";
    try {
        TessalAnthropicWire::developmentMessage(big, std::nullopt, std::nullopt);
        ADD_FAILURE();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error, ModelProviderError::invalidResponse(TessalModelDataText::claudeResponseTooLarge()));
    }
}

}  // namespace
}  // namespace tessal
