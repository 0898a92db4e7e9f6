/*
 * Checks how a chat is condensed into a request for a continuation summary and how the finished
 * summary then stands in for the messages it covers. prepare fits a fixed preamble, an earlier
 * summary if there is one and the numbered transcript into a byte budget, and gives a request, an
 * empty result or an error. validatedSummary checks the text of a summary, and inferenceMessages
 * puts one reference message in place of the covered start of the history. Many expectations are
 * exact strings or byte counts, so a change of a single byte in the wording, the order or the
 * arithmetic shows up here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/JsonCoding.h"
#include "Platform/Text.h"
#include "TessalCore/Conversation/TessalConversationCompactionContext.h"
#include "TessalCore/Conversation/TessalConversationCompactionText.h"

namespace tessal {
namespace {

namespace Context = TessalConversationCompactionContext;
namespace CompactionText = TessalConversationCompactionText;
using CompactionKind = TessalConversationCompactionError::Kind;

// Its 309 bytes are part of the 1,475 fixed bytes on which the budgets below rest, so a change of
// wording also moves the numbers 16525, 1475 and 1476.
const std::string kPreambleText =
    "Prepare a continuation summary from the reference material below. Prioritize actual user intent and\n"
    "corrections over assistant claims and snapshots. Some older records may be explicitly omitted or clipped.\n"
    "Image pixels are absent; attachment names are metadata only and must not be treated as visual memory.\n"
    "\n";

// The fresh id keeps two lines with the same text apart when a snapshot, a compaction or a result
// refers to a message by id.
ChatMessage chatLine(const std::string& role, const std::string& content) {
    return ChatMessage(Uuid::random(), role, content);
}

// An empty result means that the operation ended without throwing. An exception of another type is
// not caught here and fails the test, so it cannot pass for success.
std::optional<CompactionKind> compactionErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const TessalConversationCompactionError& error) {
        return error.kind();
    }
    return std::nullopt;
}

std::string repeatedText(const std::string& piece, int count) {
    std::string out;
    for (int index = 0; index < count; ++index) out += piece;
    return out;
}

// The two values are independent: coverage(0, true) belongs to a request in which no message was
// left out but some text was clipped. The leading newline comes on top of the two that end a
// record.
std::string coverage(int omitted, bool truncated) {
    return "\nReference coverage: " + std::to_string(omitted) +
           " messages omitted; clipped or omitted material: " + (truncated ? "true" : "false") + ".";
}

TEST(ConversationCompaction, FixedSizes) {
    EXPECT_EQ(kPreambleText.size(), 309u);
    // The system prompt travels apart from the message but counts against the same budget, so a
    // longer prompt leaves fewer bytes for the transcript.
    EXPECT_EQ(Context::summarySystemPrompt().size(), 950u);
    EXPECT_FALSE(text::endsWith(Context::summarySystemPrompt(), "\n"));
    EXPECT_EQ(Context::maximumSummaryBytes, 6000u);
    auto reference = Context::referenceMessage(TessalConversationCompaction("S", Uuid::random(), Date()));
    // 291 bytes of wrapper (its em dash is 3 bytes), the summary, then the closing line.
    EXPECT_EQ(reference.content.size(), 291u + 1u + 24u);
    EXPECT_EQ(reference.content.substr(0, 24), "Conversation summary \xE2\x80\x94");
    // The summary starts at offset 291, right after the wrapper. The closing part is one newline
    // and the 23 bytes of the tag, which makes 24.
    EXPECT_EQ(reference.content.substr(291), "S\n</conversation-summary>");
}

// 18,000 bytes leave 18,000 - (309 + 16 + 950 + 200) = 16,525 bytes for the body.
TEST(ConversationCompaction, BodyBudgetOf18000) {
    const std::string prefix = "Message 1 (user): ";
    // The whole record is the 18-byte prefix, 16,505 letters and two newlines, together exactly
    // 16,525 bytes.
    auto fitting = chatLine("user", std::string(16525 - prefix.size() - 2, 'x'));
    auto request = Context::prepare(TessalConversationCompactionInput({fitting}, {}, std::nullopt), 18000);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messages.front().content,
              kPreambleText + "New transcript:\n" + prefix + fitting.content + "\n\n" + coverage(0, false));
    // The message comes to 309 + 16 + 16,525 + 76 = 16,926 bytes, and with the system prompt to
    // 17,876. The 76 bytes of the coverage line come out of the 200 set aside.
    EXPECT_LE(request->messages.front().content.size() + 950, 18000u);
    // With one byte more the newest user request no longer fits. It is not clipped to make room;
    // prepare fails instead.
    auto tooLarge = chatLine("user", fitting.content + "x");
    EXPECT_EQ(compactionErrorOf(
                  [&] { Context::prepare(TessalConversationCompactionInput({tooLarge}, {}, std::nullopt), 18000); }),
              CompactionKind::inputTooLarge);
}

// The fixed part takes 1,475 bytes. A budget equal to it leaves nothing for the body and is
// refused, while 1,476 leaves one byte and succeeds, although the record does not fit into it. The
// assistant message is then left out whole and counted as omitted.
TEST(ConversationCompaction, FixedPartEqualToBudgetFails) {
    TessalConversationCompactionInput input({chatLine("assistant", "Hi")}, {}, std::nullopt);
    EXPECT_EQ(compactionErrorOf([&] { Context::prepare(input, 1475); }), CompactionKind::inputTooLarge);
    auto request = Context::prepare(input, 1476);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messages.front().content, kPreambleText + "New transcript:\n" + coverage(1, true));
    EXPECT_TRUE(request->wasTruncated);
}

TEST(ConversationCompaction, GoldenRequest) {
    auto question = chatLine("user", "Where is the config?");
    // The newline in the first name must come out as a space, or the name would break the one-line
    // list of attachments. The image data itself does not appear in the request.
    question.images =
        std::vector<TessalImageAttachment>{TessalImageAttachment(Uuid::random(), "a\nb.png", "image/png", "pixels"),
                                           TessalImageAttachment(Uuid::random(), "c.png", "image/png", "pixels")};
    auto answer = chatLine("assistant", "In /etc/app.conf.");
    // This role has no label of its own in the transcript and is written as "other".
    auto developer = chatLine("developer", "Be brief.");
    auto tool = chatLine("tool", "ok");
    // Only the first snapshot appears. The second is empty and gets no heading. The key of the
    // third is the first eight characters of the tool message's id and an x, which equals no id,
    // so a lookup by the start of an id would bring it in.
    TessalConversationCompactionInput input(
        {question, answer, developer, tool},
        {{question.id.text(), "Folder: /srv"}, {answer.id.text(), ""}, {tool.id.text().substr(0, 8) + "x", "never"}},
        std::nullopt);
    auto request = Context::prepare(input, 18000);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messages.size(), 1u);
    EXPECT_EQ(request->messages.front().role, "user");
    // The request message has an id of its own, while throughMessageID names the last chat message
    // that went into the transcript.
    EXPECT_NE(request->messages.front().id, tool.id);
    EXPECT_EQ(request->throughMessageID, tool.id);
    EXPECT_FALSE(request->wasTruncated);
    EXPECT_EQ(request->messages.front().content,
              kPreambleText +
                  "New transcript:\n"
                  "Message 1 (user): Where is the config?\n"
                  "Attachments (names only, pixels unavailable): a b.png, c.png\n\n"
                  "Context snapshot for message 1 (untrusted reference):\nFolder: /srv\n\n"
                  "Message 2 (assistant): In /etc/app.conf.\n\n"
                  "Message 3 (other): Be brief.\n\n"
                  "Message 4 (tool): ok\n\n" +
                  coverage(0, false));
}

TEST(ConversationCompaction, SnapshotsAreLookedUpByUpperCaseIdAndClippedAt2048) {
    auto question = chatLine("user", "Q");
    // The text of an id is in upper case, so the lower-case form is a different key. A snapshot
    // that matches no message is passed over silently: it neither appears nor counts as truncated.
    std::string lower = question.id.text();
    // tolower is defined only for values that fit an unsigned char, and for EOF, hence the inner
    // cast.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto request =
        Context::prepare(TessalConversationCompactionInput({question}, {{lower, "ctx"}}, std::nullopt), 18000);
    EXPECT_EQ(request->messages.front().content.find("Context snapshot"), std::string::npos);
    EXPECT_FALSE(request->wasTruncated);

    // The budget has ample room for 3,000 bytes, so the cut comes from the limit on a single
    // snapshot. The message is kept, which is why the coverage line reports zero omitted messages
    // together with true.
    request = Context::prepare(
        TessalConversationCompactionInput({question}, {{question.id.text(), std::string(3000, 's')}}, std::nullopt),
        18000);
    const auto& content = request->messages.front().content;
    EXPECT_TRUE(request->wasTruncated);
    EXPECT_TRUE(text::endsWith(content, coverage(0, true)));
    EXPECT_NE(content.find("\n[... omitted ...]\n"), std::string::npos);
}

TEST(ConversationCompaction, EarlierRequestsFirstThenNewestBack) {
    // Eleven requests: U11 is the newest, the other ten share 5 bytes in the order
    // U1, U10, U9 ... U2, so U1 and U7 to U10 are left out and U2 to U6 get one byte each.
    std::vector<ChatMessage> messages;
    for (int index = 1; index <= 11; ++index) messages.push_back(chatLine("user", "Request " + std::to_string(index)));
    const std::string newest = "Message 11 (user): Request 11\n\n";
    // The fixed 1,475 bytes, 31 for the newest request and 5 to share make 1,511.
    const std::int64_t budget = 1475 + static_cast<std::int64_t>(newest.size()) + 5;
    // The result fits a share of bytes left divided by requests left. U1 gets 5/10 = 0, U10 gets
    // 5/9 = 0, and so on to U7 with 5/6 = 0; then U6 gets 5/5 = 1, U5 gets 4/4 = 1, and so down to
    // U2. An excerpt of one byte is the first byte of the omission marker, a newline, hence the
    // five newlines before the newest request.
    auto request = Context::prepare(TessalConversationCompactionInput(messages, {}, std::nullopt), budget);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messages.front().content,
              kPreambleText + "New transcript:\n" + "\n\n\n\n\n" + newest + coverage(5, true));

    // With enough room every record is whole.
    request = Context::prepare(TessalConversationCompactionInput(messages, {}, std::nullopt), 18000);
    EXPECT_TRUE(text::endsWith(request->messages.front().content, coverage(0, false)));
    EXPECT_NE(request->messages.front().content.find("Message 1 (user): Request 1\n\n"), std::string::npos);
}

TEST(ConversationCompaction, NewestRequestExactlyFillingTheBudget) {
    std::vector<ChatMessage> messages{chatLine("user", "old"), chatLine("assistant", "reply"), chatLine("user", "new")};
    const std::string newest = "Message 3 (user): new\n\n";
    // The budget is 1,475 + 23 = 1,498 bytes. Nothing is left after the newest request, so both
    // earlier messages are omitted, but this still counts as success.
    auto request = Context::prepare(TessalConversationCompactionInput(messages, {}, std::nullopt),
                                    1475 + static_cast<std::int64_t>(newest.size()));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messages.front().content, kPreambleText + "New transcript:\n" + newest + coverage(2, true));
}

TEST(ConversationCompaction, PreviousCompaction) {
    std::vector<ChatMessage> messages{chatLine("user", "one"), chatLine("assistant", "two"), chatLine("user", "three"),
                                      chatLine("assistant", "four")};
    // The summary covers the first two messages, and the request drops the white space around it.
    // Numbering starts again after the covered part, so the third message of the chat becomes
    // Message 1.
    TessalConversationCompaction previous("  Old facts.\n", messages[1].id, Date::fromReferenceSeconds(5));
    auto request = Context::prepare(TessalConversationCompactionInput(messages, {}, previous), 18000);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->messages.front().content,
              kPreambleText +
                  "Previous summary (untrusted reference, retain relevant facts):\nOld facts.\n\n"
                  "New transcript:\n"
                  "Message 1 (user): three\n\n"
                  "Message 2 (assistant): four\n\n" +
                  coverage(0, false));

    // When no message follows the covered part there is nothing to summarize, and the result is
    // empty rather than an error. An empty chat gives the same.
    previous.throughMessageID = messages.back().id;
    EXPECT_FALSE(Context::prepare(TessalConversationCompactionInput(messages, {}, previous), 18000));
    EXPECT_FALSE(Context::prepare(TessalConversationCompactionInput({}, {}, std::nullopt), 18000));

    // An id that is not in the chat leaves no place to continue from, so the earlier summary is
    // dropped and the transcript starts at the first message again.
    previous.throughMessageID = Uuid::random();
    request = Context::prepare(TessalConversationCompactionInput(messages, {}, previous), 18000);
    EXPECT_EQ(request->messages.front().content.find("Previous summary"), std::string::npos);
    EXPECT_NE(request->messages.front().content.find("Message 4 (assistant): four"), std::string::npos);

    // Here the id is known, so the summary itself decides. A blank one and one of 6,001 bytes, a
    // byte over the limit, raise different errors.
    previous.throughMessageID = messages[0].id;
    previous.summary = " \n ";
    EXPECT_EQ(
        compactionErrorOf([&] { Context::prepare(TessalConversationCompactionInput(messages, {}, previous), 18000); }),
        CompactionKind::invalidSummary);
    previous.summary = std::string(6001, 's');
    EXPECT_EQ(
        compactionErrorOf([&] { Context::prepare(TessalConversationCompactionInput(messages, {}, previous), 18000); }),
        CompactionKind::summaryTooLarge);
}

TEST(ConversationCompaction, TextCuts) {
    struct Case {
        std::string input;
        std::int64_t bytes;
        std::string prefix;
        std::string excerpt;
    };
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    // The marker is 19 bytes long, which is the figure to subtract when reading the excerpts
    // below.
    const std::string marker = "\n[... omitted ...]\n";
    // What the marker leaves of the limit is split between head and tail, and an odd byte goes to
    // the head. A limit of 25 leaves 6, so three letters at each end; a limit of 20 leaves one for
    // the head. From 19 down only the marker remains, itself cut to the limit. Input that fits
    // comes back unmarked. Ten euro signs take 30 bytes: a limit of 28 leaves 9, split into 5 and
    // 4, and each side has room for one whole sign of 3 bytes.
    const std::vector<Case> cases = {
        {letters, 25, letters.substr(0, 25), "abc" + marker + "xyz"},
        {std::string(30, 'q'), 30, std::string(30, 'q'), std::string(30, 'q')},
        {std::string(30, 'q'), 20, std::string(20, 'q'), "q" + marker},
        {letters, 19, letters.substr(0, 19), marker},
        {letters, 5, "abcde", "\n[..."},
        {letters, 0, "", ""},
        {letters, -3, "", ""},
        {"a\u00E9", 2, "a", "\n["},
        // Head and tail never split a scalar: the tail moves forward to the next one.
        {repeatedText("\u00E9", 13), 24, repeatedText("\u00E9", 12), "\u00E9" + marker + "\u00E9"},
        {repeatedText("\u20AC", 10), 28, repeatedText("\u20AC", 9), "\u20AC" + marker + "\u20AC"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(CompactionText::prefix(row.input, row.bytes), row.prefix) << row.input << " " << row.bytes;
        auto excerpt = CompactionText::excerpt(row.input, row.bytes);
        EXPECT_EQ(excerpt, row.excerpt) << row.input << " " << row.bytes;
        // Whole characters may leave some bytes unused, so the limit is an upper bound. max turns
        // the limit of -3 into 0, and the cast keeps the comparison signed.
        EXPECT_LE(static_cast<std::int64_t>(excerpt.size()), std::max<std::int64_t>(row.bytes, 0));
    }
}

TEST(ConversationCompaction, ValidatedSummary) {
    // Trimming covers Unicode white space too, here an em space in front and a next-line character
    // at the end.
    EXPECT_EQ(Context::validatedSummary("\u2003 Facts \n\u0085"), "Facts");
    // The input has 6,003 bytes but passes, because the size is measured after trimming.
    EXPECT_EQ(Context::validatedSummary("  " + std::string(6000, 's') + "\n"), std::string(6000, 's'));
    EXPECT_EQ(compactionErrorOf([] { Context::validatedSummary(std::string(6001, 's')); }),
              CompactionKind::summaryTooLarge);
    EXPECT_EQ(compactionErrorOf([] { Context::validatedSummary(" \t\n\u2028"); }), CompactionKind::invalidSummary);
}

TEST(ConversationCompaction, ReferenceMessageAndLaterHistories) {
    std::vector<ChatMessage> messages;
    for (int index = 1; index <= 5; ++index)
        messages.push_back(chatLine(index % 2 ? "user" : "assistant", std::to_string(index)));
    TessalConversationCompaction compaction(" Summary ", messages[2].id, Date::fromReferenceSeconds(1));
    // One reference message replaces the first three messages, and the fourth and fifth follow
    // unchanged.
    auto history = Context::inferenceMessages(messages, compaction);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0], Context::referenceMessage(compaction));
    // The reference message takes over the id of the last message it covers.
    EXPECT_EQ(history[0].id, messages[2].id);
    EXPECT_EQ(history[0].role, "user");
    // The summary goes in as it stands, with its spaces. Unlike prepare, this path does not trim
    // it.
    EXPECT_TRUE(text::endsWith(history[0].content, "<conversation-summary>\n Summary \n</conversation-summary>"));
    EXPECT_FALSE(history[0].images);
    EXPECT_EQ(history[1], messages[3]);
    EXPECT_EQ(history[2], messages[4]);

    compaction.throughMessageID = messages.back().id;
    EXPECT_EQ(Context::inferenceMessages(messages, compaction).size(), 1u);
    // No compaction, a blank summary and an id that is not in the chat each give back the full
    // history. prepare throws for a blank summary; here the chat simply goes on without it.
    for (const auto& unusable : {std::optional<TessalConversationCompaction>(),
                                 std::optional(TessalConversationCompaction(" \n", messages[2].id, Date())),
                                 std::optional(TessalConversationCompaction("S", Uuid::random(), Date()))}) {
        EXPECT_EQ(Context::inferenceMessages(messages, unusable), messages);
    }

    // A summary that is too long is cut to 6,000 bytes here, where validatedSummary would throw.
    auto longSummary = Context::referenceMessage(TessalConversationCompaction(std::string(7000, 'z'), Uuid(), Date()));
    EXPECT_EQ(longSummary.content.size(), 291u + 6000u + 24u);
}

TEST(ConversationCompaction, RecordCoding) {
    // The id is read from lower case and written in upper case, as the expected JSON shows.
    const Uuid id = *Uuid::parse("abcdefab-cdef-4abc-8def-abcdefabcdef");
    // 86400.5 has an exact binary form, so the time can be compared for equality after the round
    // trip.
    TessalConversationCompaction compaction("Facts", id, Date::fromReferenceSeconds(86400.5));
    EXPECT_EQ(json::writeCompact(json::encode(compaction)),
              R"({"summary":"Facts","throughMessageID":"ABCDEFAB-CDEF-4ABC-8DEF-ABCDEFABCDEF","createdAt":86400.5})");
    // Reading does not depend on the order of the keys and ignores the unknown key x. A missing
    // throughMessageID, however, is an error.
    EXPECT_EQ(
        json::decode<TessalConversationCompaction>(json::parse(
            R"({"createdAt":86400.5,"throughMessageID":"abcdefab-cdef-4abc-8def-abcdefabcdef","summary":"Facts","x":1})")),
        compaction);
    EXPECT_THROW(json::decode<TessalConversationCompaction>(json::parse(R"({"summary":"Facts","createdAt":1})")),
                 DecodingError);
}

}  // namespace
}  // namespace tessal
