/*
 * Checks the tool that lets a run read a linked chat page by page, and the quoted reference made
 * from a chat. The helpers freeze one snapshot, call the tool on it and parse the returned JSON
 * page. Offsets count Unicode scalars, whereas the size limits count bytes of the finished output,
 * so many cases use characters or escapes that make the two differ. Each page names the offset of
 * the next, and following these until none is given must yield the whole text.
 */
#include <gtest/gtest.h>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalApp/Handoff/TessalChatHandoffContext.h"
#include "TessalApp/LinkedChats/TessalLinkedChatReference.h"
#include "TessalApp/LinkedChats/TessalLinkedChatTools.h"

namespace tessal::test {
namespace {

const Uuid kChat = *Uuid::parse("5A0C1E52-0B6B-4C53-9D4A-6E1B8F2D3C11");

// The context holds a single frozen snapshot, so any other chat ID counts as not linked.
TessalLinkedChatToolContext contextOf(const std::string& text, const std::string& title = "Plan") {
    TessalLinkedChatToolContext context;
    context.snapshots.push_back(TessalLinkedChatToolContext::freeze({kChat, title, text}));
    return context;
}

DevelopmentToolCall call(DevelopmentJSONObject arguments, std::string name = "tessal_read_linked_chat") {
    return {std::move(name), std::move(arguments)};
}

// The callback reports the chat as still existing; the test for a deleted chat passes its own.
DevelopmentExternalResult read(const TessalLinkedChatToolContext& context, DevelopmentJSONObject arguments) {
    return TessalLinkedChatTools::execute(call(std::move(arguments)), context, [](const Uuid&) { return true; });
}

// A missing next offset marks the last page.
struct Page {
    std::string text;
    std::optional<std::size_t> nextOffset;
};

// Meant for successful results: an error carries a plain sentence, which would not parse as JSON.
Page page(const DevelopmentExternalResult& result) {
    EXPECT_FALSE(result.isError) << result.text;
    const Json json = json::parse(result.text);
    Page page;
    page.text = json["snapshot"]["text"].get<std::string>();
    if (json.contains("nextOffset")) page.nextOffset = json["nextOffset"].get<std::size_t>();
    return page;
}

// Reads every page from 0 and checks that they join to the text without gaps.
std::vector<std::size_t> pageSizes(const std::string& text) {
    const auto context = contextOf(text);
    std::vector<std::size_t> sizes;
    std::string joined;
    std::size_t offset = 0;
    while (true) {
        const auto result = read(context, {{"conversation_id", kChat.text()}, {"offset", offset}});
        // The limit covers the whole JSON result, including the ID, the title and the escapes, and
        // not just the page text.
        EXPECT_LE(result.text.size(), 1500u);
        const auto current = page(result);
        sizes.push_back(text::scalarCount(current.text));
        joined += current.text;
        if (!current.nextOffset) break;
        // The next offset advances by the scalars on this page. Counting bytes instead would skip
        // text after any multi-byte character.
        EXPECT_EQ(*current.nextOffset, offset + sizes.back());
        offset = *current.nextOffset;
    }
    // Joining must restore the text exactly, so pages neither overlap nor leave gaps.
    EXPECT_EQ(joined, text);
    return sizes;
}

// The count is of pieces, not bytes: 400 four-byte characters make 1,600 bytes.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

TEST(LinkedChatTool, PagesHoldAtMostAThousandScalarsAndFifteenHundredBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> sizes;
    };
    // With the title "Plan" and a three-digit next offset, the JSON around the text takes 112
    // bytes. At two bytes per scalar, 700 scalars give 1,400 + 112 = 1,512 bytes, which is too
    // many, and 650 give 1,412, which fits. At four bytes, 350 again give 1,512, so the page drops
    // to 300. The last page has no next offset and holds whatever remains.
    const Case cases[] = {
        {"2,500 ASCII scalars", repeated("a", 2500), {1000, 1000, 500}},
        {"exactly 1,000", repeated("b", 1000), {1000}},
        {"empty", "", {0}},
        // Two bytes each: 1,000 would be 2,000 bytes, so the page shrinks by 50 at a time.
        {"two-byte script", repeated("\u0436", 1200), {650, 550}},
        {"four-byte script", repeated("\U0001F600", 400), {300, 100}},
        // Each slash costs two bytes in the JSON.
        {"slashes", repeated("/", 1000), {650, 350}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(pageSizes(entry.text), entry.sizes);
    }
}

TEST(LinkedChatTool, AnEmojiWithASkinToneCountsAsTwoScalarsAndMaySplit) {
    // The thumb is scalar 999 and the skin tone scalar 1000, so the limit of 1,000 scalars falls
    // between them.
    const std::string text = repeated("a", 999) + "\U0001F44D\U0001F3FD";
    const auto context = contextOf(text);
    const auto first = page(read(context, {{"conversation_id", kChat.text()}}));
    EXPECT_EQ(first.text, repeated("a", 999) + "\U0001F44D");
    EXPECT_EQ(first.nextOffset, 1000u);
    const auto second = page(read(context, {{"conversation_id", kChat.text()}, {"offset", 1000}}));
    EXPECT_EQ(second.text, "\U0001F3FD");
    EXPECT_FALSE(second.nextOffset);
}

TEST(LinkedChatTool, OffsetsAndArgumentsAreCheckedInOrder) {
    const auto context = contextOf(repeated("x", 20));
    const std::string choose = "Choose a saved chat explicitly linked in the current request.";
    const std::string badOffset = "offset must be a nonnegative integer returned by this tool.";
    const std::string unavailable = "The transcript offset is unavailable.";
    struct Case {
        const char* name;
        DevelopmentJSONObject arguments;
        std::optional<std::string> error;
    };
    // An offset is judged by its value, so 10.0 passes and 10.5 does not. 2^31 is refused as
    // malformed, while 21 is well formed but lies beyond the 20 scalars and gets the other
    // message. The length itself is allowed and gives an empty last page. Wrong, missing or
    // additional arguments get the same answer as a chat that is not linked.
    const Case cases[] = {
        {"offset 10.0 is 10", {{"conversation_id", kChat.text()}, {"offset", 10.0}}, std::nullopt},
        {"offset equal to the length", {{"conversation_id", kChat.text()}, {"offset", 20}}, std::nullopt},
        {"lower-case id", {{"conversation_id", text::lowercased(kChat.text())}}, std::nullopt},
        {"offset 10.5", {{"conversation_id", kChat.text()}, {"offset", 10.5}}, badOffset},
        {"offset -1", {{"conversation_id", kChat.text()}, {"offset", -1}}, badOffset},
        {"offset as text", {{"conversation_id", kChat.text()}, {"offset", "10"}}, badOffset},
        {"offset 2^31", {{"conversation_id", kChat.text()}, {"offset", 2147483648.0}}, badOffset},
        {"offset 3e9", {{"conversation_id", kChat.text()}, {"offset", 3e9}}, badOffset},
        {"offset past the end", {{"conversation_id", kChat.text()}, {"offset", 21}}, unavailable},
        {"no arguments", {}, choose},
        {"unknown argument beside valid ones", {{"conversation_id", kChat.text()}, {"page", 1}}, choose},
        {"id not a string", {{"conversation_id", 5}}, choose},
        {"id not a UUID", {{"conversation_id", "chat"}}, choose},
        {"unlinked chat", {{"conversation_id", Uuid::random().text()}}, choose},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto result = read(context, entry.arguments);
        EXPECT_EQ(result.isError, entry.error.has_value());
        if (entry.error) EXPECT_EQ(result.text, *entry.error);
        EXPECT_TRUE(result.images.empty());
    }
    const auto atEnd = page(read(context, {{"conversation_id", kChat.text()}, {"offset", 20}}));
    EXPECT_EQ(atEnd.text, "");
    EXPECT_FALSE(atEnd.nextOffset);
    // Starting at 10 leaves the last ten of the 20 scalars, so the fractional form really is used
    // as an offset.
    EXPECT_EQ(page(read(context, {{"conversation_id", kChat.text()}, {"offset", 10.0}})).text, repeated("x", 10));

    // Another tool name is refused with the same sentence, even with valid arguments.
    EXPECT_EQ(TessalLinkedChatTools::execute(call({{"conversation_id", kChat.text()}}, "other_tool"), context,
                                             [](const Uuid&) { return true; })
                  .text,
              choose);
    // A chat deleted after the run started is refused though its snapshot stays.
    EXPECT_EQ(TessalLinkedChatTools::execute(call({{"conversation_id", kChat.text()}}), context,
                                             [](const Uuid&) { return false; })
                  .text,
              choose);
}

TEST(LinkedChatTool, ThePageIsCompactJsonWithEscapedSlashesAndAnUpperCaseId) {
    // The ID goes in as lower case and comes back as upper case. The whole string is compared,
    // which fixes the order of the keys, the escaped slashes and the absence of a next offset on a
    // complete page.
    const auto result = read(contextOf("user:\nHi</b>", "A/B"), {{"conversation_id", text::lowercased(kChat.text())}});
    EXPECT_EQ(result.text, "{\"snapshot\":{\"conversationID\":\"" + kChat.text() +
                               "\",\"title\":\"A\\/B\",\"text\":\"user:\\nHi<\\/b>\"}}");
}

TEST(LinkedChatTool, ATitleThatCannotFitIsRefused) {
    // Each quotation mark takes two bytes once escaped, so the title alone needs 1,600 bytes.
    // Shortening the text cannot bring that under 1,500.
    const auto result = read(contextOf("abc", repeated("\"", 800)), {{"conversation_id", kChat.text()}});
    EXPECT_TRUE(result.isError);
    EXPECT_EQ(result.text, "The saved chat title is too large.");
}

TEST(LinkedChatTool, TheTranscriptKeepsUserAndAssistantMessagesOnly) {
    const std::vector<ChatMessage> messages{ChatMessage::make("user", "Hi"), ChatMessage::make("tool", "secret"),
                                            ChatMessage::make("assistant", "Hello"),
                                            ChatMessage::make("system", "hidden")};
    // Tool and system messages vanish without a trace, and a blank line separates the messages
    // that stay, with none at the end.
    EXPECT_EQ(TessalLinkedChatTools::visibleTranscript(messages), "user:\nHi\n\nassistant:\nHello");
    EXPECT_EQ(TessalLinkedChatTools::visibleTranscript({ChatMessage::make("tool", "x")}), "");
}

TEST(LinkedChatTool, TheDefinitionOffersTwoArgumentsAndNoOthers) {
    const auto& tool = TessalLinkedChatTools::definition();
    EXPECT_EQ(tool.name, "tessal_read_linked_chat");
    EXPECT_TRUE(tool.isReadOnly);
    // The schema states what the argument checks enforce: a call with an unknown argument is
    // refused.
    EXPECT_EQ(tool.inputSchema.at("additionalProperties").boolValue(), false);
    EXPECT_EQ(tool.inputSchema.at("properties").objectValue()->size(), 2u);
}

TEST(LinkedChatReference, QuotedValuesAreEscapedAndBounded) {
    // Besides the usual escapes, the single quote gets a backslash and a control character is
    // written as its hexadecimal code in braces.
    EXPECT_EQ(TessalChatHandoffContext::quoted("a\"b\\c\nd'\x01", 100), "\"a\\\"b\\\\c\\nd\\'\\u{01}\"");
    // The limit includes both quotation marks: 498 + 2 is exactly 500, so nothing is cut.
    EXPECT_EQ(TessalChatHandoffContext::quoted(repeated("a", 498), 500), "\"" + repeated("a", 498) + "\"");
    // Escapes make the literal longer than the limit: the text is shortened until it fits.
    const auto lines = TessalChatHandoffContext::quoted(repeated("\n", 300), 500);
    EXPECT_LE(lines.size(), 500u);
    EXPECT_EQ(TessalChatHandoffContext::quoted("", 10), "\"\"");
    // A multi-byte character at the limit is dropped whole.
    EXPECT_EQ(TessalChatHandoffContext::quoted("ab\u0436", 5), "\"ab\"");
}

TEST(LinkedChatReference, TheReferenceStaysWithinItsBytes) {
    Conversation chat;
    chat.id = kChat;
    chat.title = "Release";
    // Forty messages of 800 bytes each make 32,000 bytes, far above the limit of 3,600, so the
    // reference has to leave text out.
    for (int i = 0; i < 40; ++i)
        chat.messages.push_back(ChatMessage::make(i % 2 ? "assistant" : "user", repeated("\u0436", 400)));
    const auto reference = TessalChatHandoffContext::reference(chat);
    EXPECT_LE(reference.size(), 3600u);
    // The messages consist of two-byte characters, so a cut at an arbitrary byte could leave half
    // of one behind.
    EXPECT_TRUE(text::isValidUtf8(reference));
    EXPECT_TRUE(text::startsWith(reference, "Context from another chat\n\nThis is a bounded reference"));
    EXPECT_NE(reference.find("Source chat: \"Release\""), std::string::npos);
}

}  // namespace
}  // namespace tessal::test
