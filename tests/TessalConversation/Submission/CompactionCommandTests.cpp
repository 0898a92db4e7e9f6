/*
 * Covers three parts of compaction: reading the /compact command from a prompt, leaving command
 * turns out of the history, and comparing its errors. The history tests build messages with random
 * ids and compare their contents alone, so what is kept depends on role, text and order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TessalConversation/Submission/TessalCompactionError.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal {
namespace {

TEST(CompactionCommand, RecognisesTheCommandAndItsFocus) {
    // No value means the prompt is not a command, while an empty string means a command without a
    // focus. The command must come first, in any letter case, and be followed by white space or
    // the end: "/compacted" and "/compact." fail, while the wide space U+2003 counts as white
    // space.
    const std::pair<std::string, std::optional<std::string>> rows[] = {
        {"/compact", ""},
        {"  /COMPACT  keep the API notes \n", "keep the API notes"},
        {"/Compact\nfocus on tests", "focus on tests"},
        {"/compact\u2003wide space", "wide space"},
        {"", std::nullopt},
        {"   \n ", std::nullopt},
        {"/compacted", std::nullopt},
        {"please /compact", std::nullopt},
        {"/compact.", std::nullopt},
    };
    for (const auto& [prompt, focus] : rows) {
        const auto command = TessalConversationCompactionCommand::parse(prompt);
        // Asserted first, so that the focus read below is sure to exist.
        ASSERT_EQ(command.has_value(), focus.has_value()) << prompt;
        if (command) {
            EXPECT_EQ(command->focus, *focus) << prompt;
        }
    }
}

ChatMessage said(const std::string& role, const std::string& content) {
    return ChatMessage(Uuid::random(), role, content);
}

std::vector<std::string> contents(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> texts;
    for (const auto& message : messages) texts.push_back(message.content);
    return texts;
}

TEST(CompactionCommand, TaskHistoryDropsCommandTurns) {
    EXPECT_EQ(
        contents(TessalConversationCompactionCommand::taskHistory(
            {said("user", "/compact"), said("assistant", "Context compacted. Earlier messages remain in chat history."),
             said("user", "Hello"), said("assistant", "Hi")})),
        (std::vector<std::string>{"Hello", "Hi"}));
    // A command drops every assistant message up to the next user message, so both "a" and "b" go.
    EXPECT_TRUE(
        TessalConversationCompactionCommand::taskHistory({said("user", "/compact keep tests"), said("user", "/compact"),
                                                          said("assistant", "a"), said("assistant", "b")})
            .empty());
    // The empty user message is no command, so it ends the dropped turn and "kept" stays, as does
    // the reply before the command.
    EXPECT_EQ(contents(TessalConversationCompactionCommand::taskHistory(
                  {said("assistant", "first"), said("user", "/compact"), said("user", ""), said("assistant", "kept")})),
              (std::vector<std::string>{"first", "", "kept"}));
    EXPECT_EQ(
        contents(TessalConversationCompactionCommand::taskHistory({said("User", "/compact"), said("assistant", "x")})),
        (std::vector<std::string>{"/compact", "x"}))
        << "only the exact role text is a user";
}

TEST(CompactionError, EqualByCaseWithItsSentence) {
    using Kind = TessalCompactionError::Kind;
    // Two separate objects of one kind are equal.
    EXPECT_EQ(TessalCompactionError(Kind::saveFailed), TessalCompactionError(Kind::saveFailed));
    EXPECT_FALSE(TessalCompactionError(Kind::saveFailed) == TessalCompactionError(Kind::noHistory));
    EXPECT_EQ(TessalCompactionError(Kind::contextFull).errorDescription(),
              "This message and the saved summary exceed the context limit. Shorten the message or start a new chat.");
}

}  // namespace
}  // namespace tessal
