#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TessalConversation/Completion/TessalDevelopmentCompletionStatus.h"
#include "TessalConversation/Completion/TessalDevelopmentContinuationHistory.h"

namespace tessal {
namespace {

CommandResult ran(const std::string& command, int exitCode, bool timedOut = false) {
    CommandResult result;
    result.command = command;
    result.exitCode = exitCode;
    result.timedOut = timedOut;
    return result;
}

TEST(CompletionStatus, JudgesTheLatestCheckElseTheLastCommand) {
    const struct {
        DevelopmentMode mode;
        int changed;
        std::vector<CommandResult> commands;
        std::string expected;
    } rows[] = {
        {DevelopmentMode::agent, 3, {ran("swift build", 0)}, "Finished · Changed files: 3 · latest check passed"},
        {DevelopmentMode::agent,
         1,
         {ran("ls", 0), ran("swift test", 1), ran("git status", 0)},
         "Finished · Changed files: 1 · latest check failed"},
        {DevelopmentMode::agent,
         0,
         {ran("xcodebuild test", 0, true)},
         "Finished · Changed files: 0 · latest check timed out"},
        {DevelopmentMode::agent,
         0,
         {ran("ls", 0), ran("cat x", 2)},
         "Finished · Changed files: 0 · last command failed"},
        {DevelopmentMode::agent, 0, {ran("swift --version", 0)}, "Finished · Changed files: 0 · last command passed"},
        {DevelopmentMode::agent, 0, {ran("sleep 9", 0, true)}, "Finished · Changed files: 0 · last command timed out"},
        {DevelopmentMode::agent, 2, {}, "Finished · Changed files: 2 · checks not run"},
        {DevelopmentMode::plan, 2, {ran("swift build", 0)}, "Plan ready · Changed files: 2 · latest check passed"},
        {DevelopmentMode::agent,
         0,
         {ran("node --test", 1), ran("ls", 0)},
         "Finished · Changed files: 0 · latest check failed"},
        {DevelopmentMode::agent,
         0,
         {ran("npm test", 0), ran("ls", 1)},
         "Finished · Changed files: 0 · latest check passed"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TessalDevelopmentCompletionStatus::summary(row.mode, row.changed, row.commands), row.expected);
}

ChatMessage spoken(const std::string& role, const std::string& content) {
    return ChatMessage(Uuid::random(), role, content);
}

TEST(ContinuationHistory, GathersTheGoalItsResponsesAndGuidance) {
    const ChatMessage goal = spoken("user", "Add a login screen");
    const ChatMessage more = spoken("user", "Use the brand colours");
    const ChatMessage reply = spoken("assistant", "Added it.");
    const ChatMessage midway = spoken("user", "continue");
    const ChatMessage reply2 = spoken("assistant", "Polished it.");
    const auto context = TessalDevelopmentContinuationHistory::context(
        "Continue.", {goal, more, reply, midway, reply2, spoken("user", "Continue.")});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->originalGoal, "Add a login screen");
    EXPECT_EQ(context->priorResponseIDs, (std::vector<Uuid>{reply.id, reply2.id}));
    EXPECT_EQ(context->guidance, std::vector<std::string>{"Use the brand colours"});
}

TEST(ContinuationHistory, NeedsAContinuationAfterATaskWithAResponse) {
    const ChatMessage reply = spoken("assistant", "Done.");
    const std::vector<std::vector<ChatMessage>> none{
        {spoken("user", "Fix the bug"), spoken("user", "continue")},  // no response yet
        {spoken("user", ""), reply, spoken("user", "continue")},      // no goal
        {spoken("user", "Fix the bug"), reply, spoken("user", "Also the tests"), spoken("user", "continue")},
    };
    for (const auto& messages : none) EXPECT_FALSE(TessalDevelopmentContinuationHistory::context("continue", messages));
    EXPECT_FALSE(TessalDevelopmentContinuationHistory::context(
        "Fix more", {spoken("user", "Fix the bug"), reply, spoken("user", "Fix more")}));
}

}  // namespace
}  // namespace tessal
