#include <gtest/gtest.h>

#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalApp/Conversations/TessalChatExport.h"

namespace tessal::test {
namespace {

const std::string kID = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
const std::string kUpper = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(ChatDeepLink, AcceptsOnlyTheChatLinkForm) {
    struct Row {
        std::string link;
        bool parses;
    };
    const Row rows[] = {
        {"tessal://chat/" + kID, true},
        {"tessal://chat/" + kUpper, true},
        {"TESSAL://CHAT/" + kUpper, true},
        {"tessal://chat/E621e1f8-C36C-495a-93FC-0c247A3E6E5F", true},
        {"tessal://chat/" + kID + "/", false},
        {"tessal://chat/" + kID + "?", false},
        {"tessal://chat/" + kID + "?a=b", false},
        {"tessal://chat/" + kID + "#", false},
        {"tessal://chat/" + kID + "#x", false},
        {"tessal://chat:80/" + kID, false},
        {"tessal://chat:/" + kID, false},
        {"tessal://user@chat/" + kID, false},
        {"tessal://@chat/" + kID, false},
        {"tessal://user:pass@chat/" + kID, false},
        {"tessal://chat/" + kID + "/more", false},
        {"tessal://chats/" + kID, false},
        {"tessal:chat/" + kID, false},
        {"tessal:///" + kID, false},
        {"https://chat/" + kID, false},
        {"tessal://chat/", false},
        {"tessal://chat", false},
        {"tessal://chat/{" + kID + "}", false},
        {"tessal://chat//" + kID, false},
        {"tessal://chat/e621e1f8%2Dc36c%2D495a%2D93fc%2D0c247a3e6e5f", true},
        {"tessal://chat/e621e1f8c36c495a93fc0c247a3e6e5f", false},
        {"tessal://chat/g621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},
        {"tessal://chat/ e621e1f8-c36c-495a-93fc-0c247a3e6e5f", false},
        {"", false},
    };
    for (const auto& row : rows) {
        const auto link = TessalChatDeepLink::parse(row.link);
        EXPECT_EQ(link.has_value(), row.parses) << row.link;
        if (link) EXPECT_EQ(link->url(), "tessal://chat/" + kID) << row.link;
    }
}

TEST(ChatDeepLink, BuildsLowerCaseLinksThatParseBack) {
    EXPECT_EQ(TessalChatDeepLink::prefix(), "tessal://chat/");
    for (int i = 0; i < 1000; ++i) {
        const TessalChatDeepLink link{Uuid::random()};
        const std::string url = link.url();
        ASSERT_EQ(url.size(), 14u + 36u);
        for (const char c : url) ASSERT_FALSE(c >= 'A' && c <= 'Z') << url;
        const auto parsed = TessalChatDeepLink::parse(url);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, link);
    }
}

ChatMessage message(const std::string& role, const std::string& text, std::vector<std::string> images = {}) {
    ChatMessage result(Uuid::random(), role, text);
    if (!images.empty()) {
        result.images.emplace();
        for (const auto& name : images) result.images->emplace_back(Uuid::random(), name, "image/png", "");
    }
    return result;
}

TEST(ChatExport, WritesMarkdownAndPlainTextOfTheUserAndAssistantMessages) {
    Conversation greeting;
    greeting.title = "Greeting";
    greeting.messages = {message("user", "Hello", {"shot.png"}), message("assistant", "Hi")};
    const auto exported = TessalChatExport::of(greeting, {});
    EXPECT_EQ(exported.markdown, "# Greeting\n\n## You\n\nHello\n\nAttachments:\n- shot.png\n\n## Tessal\n\nHi");
    EXPECT_EQ(exported.plainText, "Greeting\n\nYou:\nHello\n\nAttachments:\n- shot.png\n\nTessal:\nHi");
    EXPECT_EQ(exported.title, "Greeting");
}

TEST(ChatExport, EdgeCases) {
    struct Row {
        std::string title;
        std::vector<ChatMessage> messages;
        std::string markdown;
        std::string plainText;
    };
    const std::string zwj = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man, ZWJ, woman
    const Row rows[] = {
        {"Empty", {}, "# Empty", "Empty"},
        {"", {}, "# ", ""},
        {"", {message("user", "x")}, "# \n\n## You\n\nx", "\n\nYou:\nx"},
        {"Two\r\nlines\tand tab", {}, "# Two  lines and tab", "Two  lines and tab"},
        {"Family " + zwj, {}, "# Family \xF0\x9F\x91\xA8 \xF0\x9F\x91\xA9", "Family \xF0\x9F\x91\xA8 \xF0\x9F\x91\xA9"},
        {"T", {message("user", " \n\t ")}, "# T", "T"},
        {"T",
         {message("user", " \n", {"a\tb\nc.png"})},
         "# T\n\n## You\n\n \n\n\nAttachments:\n- a b c.png",
         "T\n\nYou:\n \n\n\nAttachments:\n- a b c.png"},
        {"T", {message("system", "s"), message("tool", "t"), message("User", "u")}, "# T", "T"},
        {std::string("A\0B\xE2\x80\xAE\xFF", 7) + "end",
         {},
         "# A B \xEF\xBF\xBD"
         "end",
         "A B \xEF\xBF\xBD"
         "end"},
    };
    for (const auto& row : rows) {
        Conversation conversation;
        conversation.title = row.title;
        conversation.messages = row.messages;
        const auto exported = TessalChatExport::of(conversation, {});
        EXPECT_EQ(exported.markdown, row.markdown) << row.title;
        EXPECT_EQ(exported.plainText, row.plainText) << row.title;
    }
}

TEST(ChatExport, ALongHostileTitleStaysOnOneLine) {
    std::string title(std::string("A\0\n", 3));
    title += "\xE2\x80\xAE\xC3";
    title += std::string(10000, 'x');
    Conversation conversation;
    conversation.title = title;
    const auto line = TessalChatExport::of(conversation, {}).plainText;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\0'), std::string::npos);
    EXPECT_EQ(line.find("\xE2\x80\xAE"), std::string::npos);
}

TEST(ChatExport, TheProposedFileNameIsOneBoundedLine) {
    struct Row {
        const char* what;
        std::string title;
        std::string name;
    };
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man, ZWJ, woman
    const std::string flag = "\xF0\x9F\x87\xB9\xF0\x9F\x87\xB7";                // two regional indicators
    const Row rows[] = {
        {"plain", "Release notes", "Release notes.md"},
        {"a slash and a line break", "A/B\nC", "A-B C.md"},
        {"line and paragraph separators", "One\xE2\x80\xA8two\xE2\x80\xA9three", "One two three.md"},
        {"empty", "", "Chat.md"},
        {"only separators", "\xE2\x80\xA8 \n", "Chat.md"},
        {"trimmed", "  Spaced  ", "Spaced.md"},
        {"exactly the limit", std::string(200, 'x'), std::string(200, 'x') + ".md"},
        {"10,000 characters", std::string(10000, 'y'), std::string(200, 'y') + ".md"},
        {"a flag is not split at the limit", std::string(197, 'z') + flag, std::string(197, 'z') + ".md"},
        {"a joined emoji is not split at the limit", std::string(190, 'w') + flag + flag + family,
         std::string(190, 'w') + flag + ".md"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TessalChatExport::fileName(row.title), row.name) << row.what;
        EXPECT_LE(TessalChatExport::fileName(row.title).size(), TessalChatExport::kFileNameBytes + 3) << row.what;
    }
}

}  // namespace
}  // namespace tessal::test
