#include <gtest/gtest.h>

#include "TessalApp/Schedules/TessalChatSchedulingPrompt.h"

namespace tessal::test {
namespace {

ChatMessage user(const std::string& text, std::optional<Uuid> parent = std::nullopt) {
    ChatMessage message(Uuid::random(), TessalChatMessageRole::user, text);
    message.parentResponseID = parent;
    return message;
}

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
    };
    for (const auto& row : rows) EXPECT_EQ(TessalChatSchedulingPrompt::prompt(row.messages), row.prompt) << row.name;
}

}  // namespace
}  // namespace tessal::test
