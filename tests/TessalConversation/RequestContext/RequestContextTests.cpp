/*
 * Checks how a chat is cut down to what a model request can carry: byte-limited prefixes, a
 * bounded history with attached project context, a shared prompt for files and a short development
 * transcript. History is chosen from the newest turn backwards, whole turns at a time, and a flag
 * reports whether something was left out. Most expected values are worked out from the byte budget
 * and the wrapper text, so changing a marker or tag moves the numbers here. The last test covers
 * which messages belong to a response.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {
namespace {

namespace context = TessalConversationRequestContext;

// Each turn gets a random id, which contexts and compactions refer to. Images are set only for a
// non-zero size, so plain turns do not count against the image limits.
ChatMessage turnOf(const std::string& role, std::string content, std::size_t imageBytes = 0) {
    ChatMessage message(Uuid::random(), role, std::move(content));
    if (imageBytes > 0)
        message.images = std::vector<TessalImageAttachment>{
            TessalImageAttachment(Uuid::random(), "shot.png", "image/png", std::string(imageBytes, 'x'))};
    return message;
}

// Reduces messages to their texts in order, which makes lists comparable although ids are random.
std::vector<std::string> textsOf(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> texts;
    for (const auto& message : messages) texts.push_back(message.content);
    return texts;
}

TEST(BytePrefix, CutsWholeCharactersOnly) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
    const std::string combining = "e\xCC\x81";     // e and a combining acute accent
    // A replacement character takes three bytes and appears only where it fits. For "a" and the
    // emoji, a limit of 4 leaves room for 1 + 3 bytes, while a limit of 3 does not and gives just
    // "a". With a limit of 5 the e and its accent end at byte 4, so the single emoji byte left
    // over is dropped.
    const struct {
        std::string text;
        std::size_t limit;
        std::string expected;
    } rows[] = {
        {"a\xC3\xA9", 2, "a"},
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"a\xC3\xA9", 0, ""},
        {"a" + emoji, 4, "a\xEF\xBF\xBD"},  // cut after the third byte: one U+FFFD
        {"a" + emoji, 3, "a"},
        {"ab" + combining, 3, "abe"},  // the byte cut alone drops the accent
        {"a" + combining + emoji, 5, "a" + combining},
        {"plain", 10, "plain"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(context::bytePrefix(row.text, row.limit), row.expected) << row.text << " " << row.limit;
}

TEST(BoundedHistory, EmptyAndSingleTurns) {
    const auto empty = context::boundedHistory({}, {}, std::nullopt);
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_FALSE(empty.wasTruncated);

    const auto large = context::boundedHistory({turnOf("user", std::string(50'000, 'q'))}, {}, std::nullopt);
    ASSERT_EQ(large.messages.size(), 1u);
    EXPECT_EQ(large.messages[0].content.size(), 50'000u) << "the newest turn goes whole";
    EXPECT_FALSE(large.wasTruncated);

    // Replies before the first question have no question of their own, yet they stay at the front
    // and are not reported as cut.
    const auto leading = context::boundedHistory(
        {turnOf("assistant", "welcome"), turnOf("assistant", "again"), turnOf("user", "hi")}, {}, std::nullopt);
    EXPECT_EQ(textsOf(leading.messages), (std::vector<std::string>{"welcome", "again", "hi"}));
}

TEST(BoundedHistory, KeepsAtMostFourImageTurnsAndSixteenMebibytes) {
    std::vector<ChatMessage> five;
    // Ten bytes per image keeps the total tiny, so it is the number of image turns that pushes out
    // "shot 0", text and all.
    for (int index = 0; index < 5; ++index) five.push_back(turnOf("user", "shot " + std::to_string(index), 10));
    const auto fourKept = context::boundedHistory(five, {}, std::nullopt);
    EXPECT_EQ(textsOf(fourKept.messages), (std::vector<std::string>{"shot 1", "shot 2", "shot 3", "shot 4"}));
    EXPECT_TRUE(fourKept.wasTruncated);

    // Two images stay under the limit of four, but 18,000,000 bytes exceed sixteen mebibytes
    // (16,777,216), so the older turn goes and the newer one, which fits alone, stays.
    const auto heavy =
        context::boundedHistory({turnOf("user", "old", 9'000'000), turnOf("user", "new", 9'000'000)}, {}, std::nullopt);
    EXPECT_EQ(textsOf(heavy.messages), std::vector<std::string>{"new"});
    EXPECT_TRUE(heavy.wasTruncated);
}

TEST(BoundedHistory, AttachesAContextOnceToTheNewestCarrier) {
    std::vector<ChatMessage> messages{turnOf("user", "one"), turnOf("assistant", "a"), turnOf("user", "two"),
                                      turnOf("assistant", "b"), turnOf("user", "three")};
    std::map<std::string, std::string> shared;
    // The same text is registered for all three questions. Only the newest gets it, which saves
    // sending it three times, and leaving out the repeats does not count as truncation.
    for (int index : {0, 2, 4}) shared[messages[index].id.text()] = "ctx";
    const auto bounded = context::boundedHistory(messages, shared, std::nullopt);
    EXPECT_EQ(textsOf(bounded.messages),
              (std::vector<std::string>{"one", "a", "two", "b",
                                        "three\n\n<local-project-context>\nctx\n</local-project-context>"}));
    EXPECT_FALSE(bounded.wasTruncated);
}

// The wrapper's opening takes 26 bytes with its line breaks, the truncation marker 20 and the
// closing tag 25, so a cut context costs 71 bytes before its first character. The rooms tried
// below are measured against that 71.
TEST(BoundedHistory, CutsTheNewestContextToItsRoom) {
    const std::size_t fixed = context::chatSystemPrompt().size();
    // Fills the message so that exactly `room` bytes of the budget remain for the context and its
    // wrapper. The 80 is the allowance counted for the message beyond its content.
    const auto withRoom = [&](std::size_t room, std::string contextText) {
        // room = budget - prompt - (content + 80)
        const std::size_t contentBytes = context::chatHistoryBudget - fixed - 80 - room;
        ChatMessage message = turnOf("user", std::string(contentBytes, 'm'));
        return context::boundedHistory({message}, {{message.id.text(), std::move(contextText)}}, std::nullopt);
    };
    // 200 + 6 = 206 bytes, more than the rooms of 150, 72 and 71 can take, so the context has to
    // be cut or dropped in those cases.
    const std::string accented = std::string(200, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9";

    const auto cut = withRoom(150, accented);
    const std::string& content = cut.messages[0].content;
    EXPECT_TRUE(cut.wasTruncated);
    EXPECT_TRUE(content.ends_with("\n[context truncated]\n</local-project-context>"));
    EXPECT_LE(content.size(), context::chatHistoryBudget - fixed - 80);
    // Skips the 26 opening bytes of the 150 and reads 80: 150 - 71 = 79 letters, then the line
    // break that starts the marker.
    EXPECT_EQ(content.substr(content.size() - 150 + 26, 80), std::string(79, 'a') + "\n") << "79 bytes of context fit";

    // 72 - 71 leaves one byte, the smallest room in which a context is still attached.
    const auto atEdge = withRoom(72, accented);
    EXPECT_TRUE(atEdge.messages[0].content.ends_with(
        "<local-project-context>\na\n[context truncated]\n</local-project-context>"));

    // With no byte left for the text the whole block is left out, not sent empty, and the history
    // still reports a cut.
    const auto none = withRoom(71, accented);
    EXPECT_EQ(none.messages[0].content.find("<local-project-context>"), std::string::npos);
    EXPECT_TRUE(none.wasTruncated);

    // 201 bytes take the 200 letters and half of the first é; the half is dropped, so the marker
    // follows the last letter directly.
    const auto midCharacter = withRoom(71 + 201, accented + std::string(100, 'z'));  // the space ends inside an é
    EXPECT_NE(midCharacter.messages[0].content.find(std::string(200, 'a') + "\n[context truncated]"),
              std::string::npos);
}

TEST(BoundedHistory, SkipsCompactionTurnsAndUsesAUsableSummary) {
    // The /compact turn is left out together with its reply. "/compacted" merely begins with the
    // same letters and is an ordinary question.
    std::vector<ChatMessage> messages{turnOf("user", "first"),
                                      turnOf("assistant", "reply"),
                                      turnOf("user", "/compact keep names"),
                                      turnOf("assistant", "Context compacted."),
                                      turnOf("user", "/compacted is a word"),
                                      turnOf("assistant", "ok")};
    EXPECT_EQ(textsOf(context::boundedHistory(messages, {}, std::nullopt).messages),
              (std::vector<std::string>{"first", "reply", "/compacted is a word", "ok"}));

    // A summary is ignored if its message id is not in the chat or its text is blank; the four
    // ordinary messages then go as if there were no compaction.
    const TessalConversationCompaction missing("summary", Uuid::random(), Date());
    const TessalConversationCompaction blank(" \n", messages[1].id, Date());
    for (const auto& ignored : {missing, blank})
        EXPECT_EQ(context::boundedHistory(messages, {}, ignored).messages.size(), 4u);

    // The summary covers everything up to and including the message it names, so "first" and
    // "reply" give way to one message, and the two later ones follow it: three in all.
    const TessalConversationCompaction usable("They talked about names.", messages[1].id, Date());
    const auto summarised = context::boundedHistory(messages, {}, usable);
    ASSERT_EQ(summarised.messages.size(), 3u);
    // The summary message takes over the id of the last message it covers.
    EXPECT_EQ(summarised.messages[0].id, messages[1].id);
    EXPECT_NE(summarised.messages[0].content.find("They talked about names."), std::string::npos);
    // The development history leaves out the summary as well and starts after the covered
    // messages.
    EXPECT_EQ(textsOf(context::developmentHistory(messages, usable)),
              (std::vector<std::string>{"/compacted is a word", "ok"}));
}

// The chats a send copies from where the budget can reach: the same bounded history as
// from all the messages, with whatever context the newest turns carry.
TEST(BoundedHistory, TheMessagesFromItsStartGiveTheSameHistory) {
    // Makes two messages per turn, so 500 turns are a thousand messages. The index in the text
    // makes a start that is off by one turn show up in the comparison.
    const auto chatOf = [](int turns, std::size_t bytes) {
        std::vector<ChatMessage> messages;
        for (int index = 0; index < turns; ++index) {
            messages.push_back(turnOf("user", "question " + std::to_string(index) + std::string(bytes, 'q')));
            messages.push_back(turnOf("assistant", "answer " + std::to_string(index) + std::string(bytes, 'a')));
        }
        return messages;
    };
    const auto withCommand = [&] {
        auto messages = chatOf(60, 300);
        // A compaction command's turn, left out, between turns the budget reaches.
        messages.insert(messages.end() - 10,
                        {turnOf("user", "/compact now"), turnOf("assistant", std::string(30'000, 'c'))});
        return messages;
    };
    // Puts images on the questions among the last twelve messages. That is six image turns where
    // four are allowed, so the image limit applies as well as the byte budget.
    const auto withImages = [&] {
        auto messages = chatOf(60, 200);
        for (std::size_t index = messages.size() - 12; index < messages.size(); index += 2)
            messages[index] = turnOf("user", "look", 10);
        return messages;
    };
    const auto leading = [&] {
        auto messages = chatOf(3, 10);
        messages.insert(messages.begin(), turnOf("assistant", "welcome"));
        return messages;
    };
    // The extra reply follows an answer, not a question, so it belongs to the last turn and has to
    // stay with it.
    const auto endingWithReplies = [&] {
        auto messages = chatOf(100, 150);
        messages.push_back(turnOf("assistant", std::string(5'000, 'r')));
        return messages;
    };
    // `cut` says whether the start must lie past the first message. In the "just over" row a turn
    // is two messages of a third of the budget, so two turns need four thirds and older ones fall
    // away. A lone oversized turn is still sent whole, so its start is 0.
    const struct {
        const char* name;
        std::vector<ChatMessage> messages;
        bool cut;
    } rows[] = {
        {"empty", {}, false},
        {"short", chatOf(4, 50), false},
        {"a thousand messages", chatOf(500, 200), true},
        {"turns just over the budget", chatOf(3, context::chatHistoryBudget / 3), true},
        {"a newest turn over the budget", chatOf(1, context::chatHistoryBudget * 2), false},
        {"a compaction command", withCommand(), true},
        {"images", withImages(), true},
        {"a leading reply", leading(), false},
        {"replies after the last question", endingWithReplies(), true},
    };
    for (const auto& row : rows) {
        // The start is computed from the messages alone, without contexts, so one start has to
        // hold for each context size tried below.
        const std::size_t start = context::boundedHistoryStart(row.messages);
        EXPECT_EQ(start > 0, row.cut) << row.name;
        const std::vector<ChatMessage> sent(row.messages.begin() + static_cast<std::ptrdiff_t>(start),
                                            row.messages.end());
        for (const std::size_t contextBytes : {std::size_t{0}, std::size_t{300}, std::size_t{30'000}}) {
            std::map<std::string, std::string> contexts;
            // Gives the last six messages a context. The size check matters because the
            // subtraction is unsigned: for two messages, 2 - 6 would wrap to a huge index and the
            // loop would leave them without any.
            if (contextBytes > 0)
                for (std::size_t index = row.messages.size() > 6 ? row.messages.size() - 6 : 0;
                     index < row.messages.size(); ++index)
                    contexts[row.messages[index].id.text()] = std::string(contextBytes, 'x');
            const auto whole = context::boundedHistory(row.messages, contexts, std::nullopt);
            const auto fromStart = context::boundedHistory(sent, contexts, std::nullopt);
            EXPECT_EQ(textsOf(fromStart.messages), textsOf(whole.messages)) << row.name << " " << contextBytes;
            // The flag must match too. If the copy began exactly at the first turn kept, there
            // would be nothing older to drop and the cut would go unreported, so the start has to
            // leave something to drop.
            EXPECT_EQ(fromStart.wasTruncated, whole.wasTruncated) << row.name << " " << contextBytes;
        }
    }
    // The budget reaches some eighty of a thousand such messages.
    EXPECT_GT(context::boundedHistoryStart(chatOf(500, 200)), 900u);
    // Together with the check above, between 51 and 99 of the thousand messages remain.
    EXPECT_LT(context::boundedHistoryStart(chatOf(500, 200)), 950u);
}

TEST(ContextPrompt, SharesTheRoomBetweenFiles) {
    const auto empty = context::contextPrompt("", {});
    EXPECT_TRUE(empty.text.empty());
    EXPECT_FALSE(empty.wasTruncated);

    // Three equal files and a long list together exceed the limit, so both the list and the files
    // have to give way.
    const std::vector<AttachedFile> files{
        {"a.txt", std::string(9000, 'a')}, {"b.txt", std::string(9000, 'b')}, {"c.txt", std::string(9000, 'c')}};
    const auto shared = context::contextPrompt(std::string(3000, 'l'), files);
    EXPECT_TRUE(shared.wasTruncated);
    EXPECT_LE(shared.text.size(), context::contextPromptBytes);
    EXPECT_NE(shared.text.find("\n[file list truncated]"), std::string::npos);
    // Roughly equal counts show that no file uses up the room of the later ones. The range has
    // some slack because headings and markers contain these letters too.
    for (char letter : {'a', 'b', 'c'}) {
        const auto count = static_cast<std::size_t>(std::count(shared.text.begin(), shared.text.end(), letter));
        EXPECT_GT(count, 2200u) << letter;
        EXPECT_LT(count, 2700u) << letter;
    }
}

TEST(DevelopmentTranscript, KeepsTheLastSixAndDropsToolMarkup) {
    std::vector<ChatMessage> messages;
    // Ten messages, of which m4 to m9 are the last six; even numbers are the user's.
    for (int index = 0; index < 10; ++index)
        messages.push_back(turnOf(index % 2 == 0 ? "user" : "assistant", "m" + std::to_string(index)));
    EXPECT_EQ(context::developmentConversationContext(messages),
              "user: m4\n\nassistant: m5\n\nuser: m6\n\nassistant: m7\n\nuser: m8\n\nassistant: m9");

    // The tool call goes together with one of the line breaks around it, so no empty line is left
    // behind.
    const auto cleaned = context::developmentConversationContext({turnOf(
        "assistant", "Hello.\n<function=read_file><parameter=path>a.swift</parameter></function>\nThat is all.")});
    EXPECT_EQ(cleaned, "assistant: Hello.\nThat is all.");

    // Markup inside a code fence or inline code is text being talked about, not a call, so it
    // stays unchanged.
    const std::string fenced = "```\n<function=read_file>x</function>\n```\nSee `<tool_call>` here.";
    EXPECT_EQ(context::developmentConversationContext({turnOf("assistant", fenced)}), "assistant: " + fenced);

    // A block over several lines is removed up to its closing tag, and the text around it stays.
    // The <tool_call> is not closed, so everything from there on is dropped.
    const auto open = context::developmentConversationContext(
        {turnOf("assistant", "Start <function=run_command>make\nstill inside\ndone</function> after <tool_call>")});
    EXPECT_EQ(open, "assistant: Start \n after ");

    // If cleaning leaves nothing, there is no transcript at all rather than a role with empty
    // text.
    EXPECT_FALSE(context::developmentConversationContext({turnOf("assistant", "<tool_call>")}));
}

// Here the end of the text is kept and the front is cut, the reverse of bytePrefix. The two-byte é
// at the end must come through whole.
TEST(DevelopmentTranscript, KeepsTheLastBytesOnCharacterBoundaries) {
    const std::string text = std::string(5000, 'x') + "\xC3\xA9";
    const auto transcript = context::developmentConversationContext({turnOf("user", "\xC3\xA9" + text)});
    ASSERT_TRUE(transcript);
    EXPECT_LE(transcript->size(), context::developmentTranscriptBytes);
    EXPECT_TRUE(transcript->ends_with("x\xC3\xA9"));
}

TEST(ResponseOwnership, MessagesSentDuringAResponseBelongToIt) {
    ChatMessage question = turnOf("user", "goal");
    ChatMessage reply = turnOf("assistant", "working");
    ChatMessage steer = turnOf("user", "also do this");
    steer.parentResponseID = reply.id;
    ChatMessage inner = turnOf("assistant", "ack");
    inner.parentResponseID = reply.id;
    // Shown before the reply that owns them.
    const TessalConversationResponseOwnership ownership({question, steer, inner, reply});
    EXPECT_EQ(ownership.ownedMessageIDs, (std::set<Uuid>{steer.id, inner.id}));
}

}  // namespace
}  // namespace tessal
