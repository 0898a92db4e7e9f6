/*
 * Checks how DeepSeek reasoning text travels with an assistant message from one request to the
 * next. A scope is made from a connection and a model; retaining() stores reasoning in the
 * message's continuation, while reasoning() reads it back and scoped() strips what belongs to
 * another scope. A scope mismatch quietly yields no reasoning, but state that no longer fits its
 * own message, cannot be parsed or is too large raises an invalidResponse error.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalModelData/Compatible/TessalDeepSeekReplayScope.h"
#include "TessalModelData/Compatible/TessalDeepSeekReplayState.h"

namespace tessal {
namespace {

const std::string invalidExchange = "The saved DeepSeek tool exchange is invalid or too large.";

ModelConnectionProfile deepSeekConnection() {
    ModelConnectionProfile connection;
    // Fixed and not random, because the scope's source string contains the id and is compared in
    // full.
    connection.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    connection.name = "DeepSeek";
    connection.kind = ModelProviderKind::openAICompatible;
    // The upper-case scheme and the closing slash must both be gone from the scope's source.
    connection.endpoint = "HTTPS://api.deepseek.com/v1/";
    connection.selectedModel = "deepseek-flash";
    return connection;
}

DevelopmentMessage assistant(std::string content) {
    return DevelopmentMessage("assistant", std::move(content),
                              std::vector<DevelopmentToolCall>{DevelopmentToolCall("read_file", {}, "call-1")});
}

// Returns "" when nothing is thrown, which differs from the expected sentence, so a call that
// wrongly succeeds fails the comparison. Exceptions of another type pass through and fail the
// test.
std::string invalidResponseText(const std::function<void()>& work) {
    try {
        work();
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::invalidResponse);
        return error.text();
    }
    return "";
}

TEST(TessalDeepSeekReplayScopeTest, ScopeOfADeepSeekConnection) {
    auto scope = TessalDeepSeekReplayScope::make(deepSeekConnection(), "deepseek-flash");
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->source(), "deepseek.chat.v1:E621E1F8-C36C-495A-93FC-0C247A3E6E5F:https://api.deepseek.com/v1");
    EXPECT_EQ(scope->model(), "deepseek-flash");

    ModelConnectionProfile other = deepSeekConnection();
    // The kind and the model name stay the same, so the host alone decides that there is no scope.
    other.endpoint = "https://example.com/v1";
    EXPECT_FALSE(TessalDeepSeekReplayScope::make(other, "deepseek-flash"));
}

// Three answers must stay distinct: the text for a reply from this scope, "" for an assistant
// message with no usable reasoning, and nullopt for a user message.
TEST(TessalDeepSeekReplayScopeTest, ReasoningIsReplayedOnlyWithinItsScope) {
    auto scope = *TessalDeepSeekReplayScope::make(deepSeekConnection(), "deepseek-flash");
    DevelopmentMessage reply = scope.retaining(assistant("Reading."), std::string("I should read the file."));
    ASSERT_TRUE(reply.continuation);
    EXPECT_EQ(scope.reasoning(reply), "I should read the file.");

    auto switched = *TessalDeepSeekReplayScope::make(deepSeekConnection(), "deepseek-v4-pro");
    EXPECT_EQ(switched.reasoning(reply), "");
    EXPECT_EQ(switched.scoped({reply})[0].continuation, std::nullopt);
    EXPECT_EQ(scope.scoped({reply})[0].continuation, reply.continuation);

    EXPECT_EQ(scope.reasoning(DevelopmentMessage("user", "hello")), std::nullopt);
    EXPECT_EQ(scope.reasoning(assistant("no continuation")), "");
}

// An absent reasoning leaves the message without a continuation, while an empty one is stored.
// Both read back as "", so the difference shows only in the continuation.
TEST(TessalDeepSeekReplayScopeTest, RetainingKeepsEmptyReasoningAndSkipsAbsentOne) {
    auto scope = *TessalDeepSeekReplayScope::make(deepSeekConnection(), "deepseek-flash");
    DevelopmentMessage message = assistant("text");
    EXPECT_EQ(scope.retaining(message, std::nullopt).continuation, std::nullopt);
    DevelopmentMessage kept = scope.retaining(message, std::string());
    ASSERT_TRUE(kept.continuation);
    EXPECT_EQ(json::parse(kept.continuation->state).at("reasoning"), "");
    EXPECT_EQ(scope.reasoning(kept), "");
}

TEST(TessalDeepSeekReplayScopeTest, ForeignOrOversizedStateFailsTheRequest) {
    auto scope = *TessalDeepSeekReplayScope::make(deepSeekConnection(), "deepseek-flash");
    DevelopmentMessage reply = scope.retaining(assistant("Reading."), std::string("why"));

    DevelopmentMessage edited = reply;
    // The state is tied to the text it was stored with, so one changed character is enough for a
    // refusal. The tool calls are tied in the same way.
    edited.content = "Reading!";
    EXPECT_EQ(invalidResponseText([&] { scope.reasoning(edited); }), invalidExchange);

    DevelopmentMessage otherCalls = reply;
    otherCalls.toolCalls = std::nullopt;
    EXPECT_EQ(invalidResponseText([&] { scope.reasoning(otherCalls); }), invalidExchange);

    DevelopmentMessage corrupt = reply;
    corrupt.continuation->state = "{not json";
    EXPECT_EQ(invalidResponseText([&] { scope.reasoning(corrupt); }), invalidExchange);

    DevelopmentMessage huge = reply;
    // One byte more than 2 MiB, which is 2 * 1024 * 1024 = 2097152.
    huge.continuation->state = std::string(2097153, ' ');
    EXPECT_EQ(invalidResponseText([&] { scope.reasoning(huge); }), invalidExchange);

    // The reasoning alone fills 2 MiB here, so the JSON state around it is larger still. The
    // failure comes on storing, before a later request could trip over it.
    EXPECT_EQ(invalidResponseText([&] { scope.retaining(assistant("x"), std::string(2097152, 'r')); }),
              invalidExchange);
}

}  // namespace
}  // namespace tessal
