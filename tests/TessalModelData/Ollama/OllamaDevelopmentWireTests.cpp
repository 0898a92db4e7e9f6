/*
 * Checks the pure functions around an Ollama development step: the transcript is first prepared
 * for the model, then sized into request options, written as JSON, and finally the reply is
 * decoded and judged. No engine is contacted; inputs are built in memory and results are compared
 * as values or exact text. A reply's raw body feeds two readers, one for the message and done
 * state and one for token counts. The last tests cover what follows a poor reply, namely a
 * one-line diagnostic and a repair transcript for another attempt.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentImageContext.h"
#include "ModelDomain/Development/TessalDevelopmentRequestBudget.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalModelData/Ollama/OllamaDevelopmentReplyChecks.h"
#include "TessalModelData/Ollama/OllamaDevelopmentSizing.h"
#include "TessalModelData/Ollama/OllamaDevelopmentWire.h"

namespace tessal {
namespace {

// Compared with ends_with, so text added after this sentence in the tool instructions breaks the
// test.
const std::string kToolProtocolTail = "Only Ollama API tool_calls are executable.";

// A transcript of one user message whose estimated size (with no images) is exactly `bytes`.
std::vector<DevelopmentMessage> wireMessagesOfBytes(long long bytes) {
    std::vector<DevelopmentMessage> messages{DevelopmentMessage("user", "")};
    // The size of the message with empty content is measured rather than hard-coded, so the helper
    // keeps working if the per-message overhead changes.
    long long base = static_cast<long long>(TessalDevelopmentImageContext::estimatedMessageBytes(messages));
    // Each 'x' has to add exactly one byte to the estimate. `bytes` must be at least `base`,
    // because a negative difference would turn into a huge size in the cast.
    messages[0].content = std::string(static_cast<std::size_t>(bytes - base), 'x');
    return messages;
}

TEST(OllamaDevelopmentWire, ToolProtocolIsAddedOnceForTheFunctionGrammarFamily) {
    // The system message carries every optional field and sits second in the transcript, which
    // shows that the instructions go to the system message wherever it stands and which of its
    // fields survive the rewrite.
    DevelopmentMessage system("system", "Be careful.", std::vector<DevelopmentToolCall>{}, std::string("tool"),
                              std::string("call-1"));
    system.continuation = TessalModelContinuation{"source", "model", "state"};
    system.images = std::vector<TessalImageAttachment>{
        TessalImageAttachment(Uuid::random(), "a.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8) + "p")};
    std::vector<DevelopmentMessage> transcript{DevelopmentMessage("user", "hi"), system};

    auto once = developmentMessagesWithToolProtocol(transcript, "library/qwen3-coder:30b");
    ASSERT_EQ(once.size(), 2u);
    EXPECT_EQ(once[0], transcript[0]);
    EXPECT_TRUE(once[1].content.starts_with("Be careful.\nNative tool formatting: "));
    EXPECT_TRUE(once[1].content.ends_with(kToolProtocolTail));
    EXPECT_EQ(once[1].toolCalls, system.toolCalls);
    EXPECT_EQ(once[1].toolName, system.toolName);
    EXPECT_EQ(once[1].toolCallID, system.toolCallID);
    // The continuation and the images are dropped when the system message is rebuilt, while the
    // tool fields checked above are carried over.
    EXPECT_FALSE(once[1].continuation);
    EXPECT_FALSE(once[1].images);

    // A second pass leaves the result unchanged, so the preparation can run again on a transcript
    // that already has the instructions. The name without the "library/" prefix matches as well.
    EXPECT_EQ(developmentMessagesWithToolProtocol(once, "qwen3-coder:30b"), once);
    EXPECT_EQ(developmentMessagesWithToolProtocol(transcript, "llama3:8b"), transcript);

    // The family is recognised without regard to case and without a tag. Lacking a system message,
    // the transcript gets a new one at the front, and its text starts with the newline that would
    // otherwise separate it from existing content.
    auto withoutSystem = developmentMessagesWithToolProtocol({DevelopmentMessage("user", "hi")}, "QWEN3-CODER");
    ASSERT_EQ(withoutSystem.size(), 2u);
    EXPECT_EQ(withoutSystem[0].role, "system");
    EXPECT_TRUE(withoutSystem[0].content.starts_with("\nNative tool formatting: "));
    EXPECT_EQ(developmentMessagesWithToolProtocol(withoutSystem, "qwen3-coder"), withoutSystem);
}

TEST(OllamaDevelopmentWire, SizingFollowsTheEffortTheSettingsAndTheContext) {
    struct Case {
        const char* label;
        long long estimate;  // tokens: half the message and tool ("[]") bytes, rounded up, + 2048
        AgentEffort effort;
        TessalOllamaDevelopmentTokenLimits limits;
        std::optional<long long> numCtx;  // nullopt: contextBudget
        long long numPredict;
    };
    // Worked example for the first two rows: an estimate of 14336 plus 2048 output tokens is
    // exactly 16384, so the small context is enough, while 14337 needs 16385 and gets the full
    // 32768. In the failing row 20000 - 19600 leaves 400 tokens for output; the next row leaves
    // 20000 - 19488 = 512, the smallest amount accepted here. In the last row the requested 8192
    // wins over the setting of 16000.
    const std::vector<Case> cases = {
        {"quick capped at 16384", 16384 - 2048, AgentEffort::quick, {32768, std::nullopt, std::nullopt}, 16384, 2048},
        {"one byte more keeps the context",
         16385 - 2048,
         AgentEffort::quick,
         {32768, std::nullopt, std::nullopt},
         32768,
         2048},
        {"a context setting turns the cap off", 4000, AgentEffort::quick, {32768, 32768, std::nullopt}, 32768, 2048},
        {"output of 400 fails", 19600, AgentEffort::automatic, {20000, std::nullopt, std::nullopt}, std::nullopt, 0},
        {"output of exactly 512 passes",
         19488,
         AgentEffort::automatic,
         {20000, std::nullopt, std::nullopt},
         20000,
         512},
        {"output setting of 1000", 3000, AgentEffort::ultra, {32768, std::nullopt, 1000}, 32768, 1000},
        {"effort default", 3000, AgentEffort::deep, {32768, std::nullopt, std::nullopt}, 32768, 6144},
        {"smaller of setting and requested", 3000, AgentEffort::balanced, {8192, 16000, std::nullopt}, 8192, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Inverts the estimate. The empty tool list adds 2 bytes, which is 1 token after halving,
        // hence the extra - 1. For 14336 this gives 24574 message bytes; with the 2 tool bytes
        // that is 24576, half is 12288, and adding 2048 returns 14336.
        auto messages = wireMessagesOfBytes(2 * (c.estimate - 1 - 2048));
        if (!c.numCtx) {
            // Too little room for output is an error raised while sizing, so no options exist that
            // could be sent.
            EXPECT_THROW(developmentRequestOptions(messages, {}, c.effort, c.limits), DevelopmentAgentError);
            continue;
        }
        auto options = developmentRequestOptions(messages, {}, c.effort, c.limits);
        EXPECT_EQ(options.numCtx, *c.numCtx);
        EXPECT_EQ(options.numPredict, c.numPredict);
        // Temperature and top_p are the same in each row, whatever the effort or the limits.
        EXPECT_EQ(options.temperature, 0.1);
        EXPECT_FALSE(options.topP);
    }
}

// The body is compared as text because equality of parsed objects would not pin the exact
// serialized form, such as the key order or a number's spelling.
TEST(OllamaDevelopmentWire, RequestWritesItsKeysInOrderAndOnlyWhatIsSet) {
    DevelopmentStepRequest request;
    request.model = "coder";
    // The assistant message holds an empty tool call list and the tool message holds none. The
    // first is written as "tool_calls":[] and the second omits the key, so an empty list and an
    // absent one are not interchangeable.
    request.messages = {DevelopmentMessage("user", "a"),
                        DevelopmentMessage("assistant", "", std::vector<DevelopmentToolCall>{}),
                        DevelopmentMessage("tool", "out", std::nullopt, std::string("read_file"), std::string("c1"))};
    // Image bytes are sent as base64 in a plain "images" array: the 8 bytes of PNGBYTES become the
    // 12 characters UE5HQllURVM=. The id, file name and media type do not appear in the body.
    request.messages[0].images =
        std::vector<TessalImageAttachment>{TessalImageAttachment(Uuid::random(), "a.png", "image/png", "PNGBYTES")};
    // The continuation is set only to show that it stays out of the request.
    request.messages[0].continuation = TessalModelContinuation{"s", "m", "x"};
    request.options = {4096, 512, 0.1, std::nullopt};

    // With think and top_p unset their keys are missing altogether rather than null, whereas the
    // empty tool list is still written.
    EXPECT_EQ(json::writeCompact(request.toJson()),
              R"({"model":"coder","messages":[{"role":"user","content":"a","images":["UE5HQllURVM="]},)"
              R"({"role":"assistant","content":"","tool_calls":[]},)"
              R"({"role":"tool","content":"out","tool_name":"read_file","tool_call_id":"c1"}],)"
              R"("tools":[],"stream":false,"options":{"num_ctx":4096,"num_predict":512,"temperature":0.1},)"
              R"("keep_alive":"5m"})");

    // Once set, think takes its place between messages and tools, not at the end, and the level is
    // written as a plain string.
    request.think = TessalOllamaThinkingValue::level(TessalModelThinkingLevel::high);
    request.options.topP = 0.9;
    Json body = request.toJson();
    EXPECT_EQ(body["think"], "high");
    EXPECT_EQ(body["options"]["top_p"], 0.9);
    std::vector<std::string> keys;
    for (const auto& item : body.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"model", "messages", "think", "tools", "stream", "options", "keep_alive"}));
}

// Absent keys leave their fields unset, and an unknown key such as "other" is ignored, so a reply
// with additional fields still decodes.
TEST(OllamaDevelopmentWire, ReplyDecodesWithEveryKeyOptional) {
    auto only = DevelopmentStepResponse::decode(R"({"message":{"role":"assistant","content":"x","thinking":"t"}})");
    ASSERT_TRUE(only.message);
    EXPECT_EQ(only.message->content, "x");
    EXPECT_FALSE(only.done);
    EXPECT_FALSE(only.doneReason);
    EXPECT_FALSE(only.error);
    auto full = DevelopmentStepResponse::decode(R"({"done":true,"done_reason":"stop","error":"e","other":1})");
    EXPECT_EQ(full.done, true);
    EXPECT_EQ(full.doneReason, "stop");
    EXPECT_EQ(full.error, "e");
    // Leniency ends at the top level: valid JSON that is not an object is a decoding error.
    EXPECT_THROW(DevelopmentStepResponse::decode("[1]"), DecodingError);
}

TEST(OllamaReplyChecks, IssueFollowsDoneReasonAndContent) {
    struct Case {
        const char* reply;
        std::optional<TessalOllamaDevelopmentReplyIssue> issue;
    };
    using Issue = TessalOllamaDevelopmentReplyIssue;
    // The first three rows raise no issue because the reply is unfinished, has no message, or is
    // not from the assistant. A tool call counts as an answer even with empty content, but an
    // empty call list does not, and neither does whitespace alone. A missing done_reason is
    // treated like "stop" for empty content. Reason "length" is an issue even when text arrived,
    // since "half" may be cut off; the other reasons are accepted once there is text.
    const std::vector<Case> cases = {
        {R"({"done":false,"message":{"role":"assistant","content":""}})", std::nullopt},
        {R"({"done":true})", std::nullopt},
        {R"({"done":true,"message":{"role":"user","content":""}})", std::nullopt},
        {R"({"done":true,"done_reason":"stop","message":{"role":"assistant","content":"","tool_calls":[{"function":{"name":"a","arguments":{}}}]}})",
         std::nullopt},
        {R"({"done":true,"done_reason":"stop","message":{"role":"assistant","content":" \n\t "}})",
         Issue::emptyCompletion},
        {R"({"done":true,"message":{"role":"assistant","content":""}})", Issue::emptyCompletion},
        {R"({"done":true,"done_reason":"stop","message":{"role":"assistant","content":"","tool_calls":[]}})",
         Issue::emptyCompletion},
        {R"({"done":true,"done_reason":"load","message":{"role":"assistant","content":""}})",
         Issue::unexpectedEmptyCompletion},
        {R"({"done":true,"done_reason":"length","message":{"role":"assistant","content":""}})",
         Issue::outputLimitBeforeResponse},
        {R"({"done":true,"done_reason":"length","message":{"role":"assistant","content":"half"}})",
         Issue::outputLimitBeforeAnswer},
        {R"({"done":true,"done_reason":"stop","message":{"role":"assistant","content":"fine"}})", std::nullopt},
        {R"({"done":true,"done_reason":"load","message":{"role":"assistant","content":"fine"}})", std::nullopt},
        {R"({"done":true,"message":{"role":"assistant","content":"fine"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(developmentReplyIssue(DevelopmentStepResponse::decode(c.reply)), c.issue);
    }
}

TEST(OllamaReplyChecks, CountsAreWholeNonNegativeNumbersWithinThirtyOneBits) {
    struct Case {
        const char* value;
        std::optional<long long> count;
    };
    // A number with a zero fraction such as 17.0 is accepted as whole. The upper limit is 2^31 -
    // 1, so 2147483647 passes and 2147483648 does not. The last two rows are numbers far beyond
    // the range, which must come out as no count instead of a wrapped or truncated one.
    const std::vector<Case> cases = {
        {"17", 17},
        {"17.0", 17},
        {"0", 0},
        {"2147483647", 2147483647},
        {"17.5", std::nullopt},
        {"-1", std::nullopt},
        {"true", std::nullopt},
        {"\"17\"", std::nullopt},
        {"2147483648", std::nullopt},
        {"null", std::nullopt},
        {"1e300", std::nullopt},
        {"18446744073709551615", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is pasted in as raw JSON text, so "\"17\"" becomes a JSON string and true a
        // JSON boolean. Both counters receive it, which holds them to the same rule.
        std::string body = std::string(R"({"eval_count":)") + c.value + R"(,"prompt_eval_count":)" + c.value + "}";
        auto metrics = TessalOllamaResponseMetrics::decode(body, std::string("stop"));
        EXPECT_EQ(metrics.generatedTokens, c.count);
        EXPECT_EQ(metrics.promptTokens, c.count);
    }
    // A missing done reason is recorded as the word "missing", while a missing count stays empty.
    auto absent = TessalOllamaResponseMetrics::decode("{}", std::nullopt);
    EXPECT_FALSE(absent.generatedTokens);
    EXPECT_EQ(absent.finishReason, "missing");
}

TEST(OllamaReplyChecks, FinishReasonAndSummaryOfAnUnreadableBody) {
    // The reason comes from the argument and not from the body, so it survives a body that cannot
    // be parsed.
    EXPECT_EQ(TessalOllamaResponseMetrics::decode("", std::string("length")).finishReason, "length");
    EXPECT_EQ(TessalOllamaResponseMetrics::decode("", std::string("unload")).finishReason, "unload");
    TessalOllamaReplyDiagnostic diagnostic;
    diagnostic.attempt = 2;
    diagnostic.issue = TessalOllamaDevelopmentReplyIssue::outputLimitBeforeAnswer;
    // Four different numbers, in the order context, output limit, message bytes and schema bytes,
    // so that a swapped pair would show in the summary.
    diagnostic.request = {16384, 2048, 900, 3000};
    // "cancelled" is not among the reasons passed through and is reported as "other". The
    // unparsable body does not throw; its counts simply print as "unknown".
    diagnostic.response = TessalOllamaResponseMetrics::decode("not json", std::string("cancelled"));
    EXPECT_EQ(
        diagnostic.summary(),
        "issue=outputLimitBeforeAnswer, adapter_attempt=2, done_reason=other, context_tokens=16384, "
        "output_limit=2048, message_bytes=900, schema_bytes=3000, generated_tokens=unknown, prompt_tokens=unknown");
}

TEST(OllamaReplyChecks, RepairTranscriptLeadsWithItsSystemMessage) {
    // An empty transcript still yields the repair instruction, which makes it possible to compare
    // the same message on its own below.
    auto alone = developmentReplyRepairMessages({});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].role, "system");
    EXPECT_TRUE(alone[0].content.starts_with("The previous model response did not provide a complete usable answer"));
    EXPECT_TRUE(alone[0].content.ends_with("report the unfinished work honestly."));

    std::vector<DevelopmentMessage> sent{DevelopmentMessage("system", "own"), DevelopmentMessage("user", "task")};
    auto repaired = developmentReplyRepairMessages(sent);
    // Guards the begin() + 1 below, and shows that the caller's own system message is kept behind
    // the repair instruction rather than merged with it or replaced.
    ASSERT_EQ(repaired.size(), 3u);
    EXPECT_EQ(repaired[0], alone[0]);
    EXPECT_EQ(std::vector<DevelopmentMessage>(repaired.begin() + 1, repaired.end()),
              TessalDevelopmentRequestBudget::compactingCompletedExchanges(sent));
}

}  // namespace
}  // namespace tessal
