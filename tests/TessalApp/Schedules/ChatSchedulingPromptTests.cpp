/*
 * Feeds small conversations to the two static functions that turn a chat into a schedulable prompt
 * and checks both against one expected value. The cases fix how the last run's user messages are
 * trimmed and joined, when blank ones are dropped, and when there is no prompt at all.
 */
#include <gtest/gtest.h>

#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"

namespace tessal::test {
namespace {

// A parent marks a message sent while the reply with that id was still running; without one it is
// an ordinary message.
ChatMessage user(const std::string& text, std::optional<Uuid> parent = std::nullopt) {
    ChatMessage message(Uuid::random(), TessalChatMessageRole::user, text);
    message.parentResponseID = parent;
    return message;
}

// Passing the id lets a user message placed earlier in the list name this reply as its parent.
ChatMessage reply(const std::string& text, Uuid id = Uuid::random()) {
    return ChatMessage(id, TessalChatMessageRole::assistant, text);
}

TEST(ChatSchedulingPrompt, TheLatestRunsRequestAndItsAdditionsMakeThePrompt) {
    const Uuid running = Uuid::random();
    struct Row {
        const char* name;
        std::vector<ChatMessage> messages;
        std::optional<std::string> prompt;
    };
    // A user message that follows a reply opens a new run, and those right after it are additions.
    // In "two runs", reply A closes the first run, so "  Second  " is trimmed and joined to "Also
    // this" by an empty line.
    const std::vector<Row> rows = {
        {"one run", {user("Sum up the news"), reply("Done")}, "Sum up the news"},
        {"two runs",
         {user("First"), reply("A"), user("  Second  "), user("Also this"), reply("B")},
         "Second\n\nAlso this"},
        {"a message sent while the response ran",
         {user("Check the build"), user("and the tests", running), reply("Checked", running)},
         "Check the build\n\nand the tests"},
        {"blank additions are left out", {user("Report"), user(" \n "), reply("Done")}, "Report"},
        {"a blank run start", {user("Earlier"), reply("A"), user("   "), reply("B")}, std::nullopt},
        {"no messages", {}, std::nullopt},
        {"a continuation with nothing to continue", {user("continue"), reply("B")}, std::nullopt},
        {"a continuation restates the goal it continues",
         {user("Write the report"), reply("Half of it"), user("continue"), reply("The rest")},
         "Write the report"},
        {"a continuation's additions are left out",
         {user("Write the report"), reply("Half of it"), user("continue"), user("Also the summary"), reply("Done")},
         "Write the report\n\nAlso the summary"},
        {"a latest run with no reply yet", {user("First"), reply("A"), user("Second")}, "Second"},
        {"a reply that reads as a request is no run start",
         {user("Plan the trip"), reply("continue"), reply("  ")},
         "Plan the trip"},
        {"replies only", {reply("Hello"), reply("Anything else?")}, std::nullopt},
        {"a blank message sent while the response ran",
         {user("   "), user("and this", running), reply("Checked", running)},
         std::nullopt},
    };
    for (const auto& row : rows) {
        // The comparison is between optionals, so an empty string would not pass for a missing
        // prompt.
        EXPECT_EQ(TessalChatSchedulingPrompt::prompt(row.messages), row.prompt) << row.name;
        // What the chat menu asks at every send: the same answer, without the prompt.
        EXPECT_EQ(TessalChatSchedulingPrompt::hasPrompt(row.messages), row.prompt.has_value()) << row.name;
    }
}

}  // namespace
}  // namespace tessal::test
