#include <gtest/gtest.h>

#include <string>

#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "Platform/JsonCoding.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"

namespace tessal {
namespace {

constexpr const char* chatID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

Conversation chatAtZero() {
    Conversation chat;
    chat.id = *Uuid::parse(chatID);
    chat.title = "Trip";
    return chat;
}

std::string chatWith(const std::string& members) {
    return std::string(R"([{"id":")") + chatID + R"(","title":"Trip","updatedAt":0,"messages":[])" + members + "}]";
}

struct RoundTripCase {
    const char* name;
    std::string stored;
    std::string written;
};

class ConversationRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ConversationRoundTrip, WritesBackWhatItKeeps) {
    const RoundTripCase& row = GetParam();
    const auto fast = ConversationHistoryCoding::decode(row.stored);
    EXPECT_EQ(fast, ConversationHistoryCoding::decodeStrict(row.stored));
    EXPECT_EQ(ConversationHistoryCoding::encode(fast), row.written);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ConversationRoundTrip,
    testing::Values(
        RoundTripCase{"fourMembers", chatWith(""), chatWith("")},
        RoundTripCase{"nullUnreadIsAbsent", chatWith(R"(,"isUnread":null)"), chatWith("")},
        RoundTripCase{"falseUnreadStays", chatWith(R"(,"isUnread":false)"), chatWith(R"(,"isUnread":false)")},
        RoundTripCase{"emptyQueueAndContextStay", chatWith(R"(,"contextByMessageID":{},"queuedMessages":[])"),
                      chatWith(R"(,"contextByMessageID":{},"queuedMessages":[])")},
        RoundTripCase{"unknownMemberDropped", chatWith(R"(,"colour":"blue")"), chatWith("")},
        // The fast reader leaves this one to the strict reader, which keeps the last value.
        RoundTripCase{"repeatedContextKeyCountsByItsLast", chatWith(R"(,"contextByMessageID":{"A":1,"A":"x"})"),
                      chatWith(R"(,"contextByMessageID":{"A":"x"})")},
        // Identifiers and raw values written with escapes are left to the strict reader.
        RoundTripCase{
            "escapedIdReadAsWritten",
            R"([{"id":"\u0045621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"Trip","updatedAt":0,"messages":[]}])",
            chatWith("")},
        RoundTripCase{
            "escapedRawValuesReadAsWritten",
            std::string(R"([{"id":")") + chatID + R"(","title":"Trip","updatedAt":0,"messages":[{"id":")" + chatID +
                R"(","role":"assistant","content":"a","activity":{"startedAt":1,"state":"stopp\u0065d",)"
                R"("entries":[{"id":")" +
                chatID +
                R"(","date":2.5,"kind":"t\u006fol","title":"Read","detail":"a\/b","category":"r\u0065ad"}]}}]}])",
            std::string(R"([{"id":")") + chatID + R"(","title":"Trip","updatedAt":0,"messages":[{"id":")" + chatID +
                R"(","role":"assistant","content":"a","activity":{"startedAt":1,"state":"stopped",)"
                R"("entries":[{"id":")" +
                chatID + R"(","date":2.5,"kind":"tool","title":"Read","detail":"a\/b","category":"read"}]}}]}])"},
        RoundTripCase{"lowerCaseIdWrittenUpper",
                      R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"Trip","updatedAt":0,"messages":[]}])",
                      chatWith("")},
        RoundTripCase{
            "everyField",
            chatWith(
                R"(,"workspacePath":"\/home\/a","projectPath":"\/home\/a\/p",)"
                R"("contextByMessageID":{"A":"ctx"},"mode":"Chat",)"
                R"("queuedMessages":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content":"next"}],)"
                R"("compaction":{"summary":"s","throughMessageID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":5.5},)"
                R"("isUnread":true)"),
            chatWith(
                R"(,"workspacePath":"\/home\/a","projectPath":"\/home\/a\/p",)"
                R"("contextByMessageID":{"A":"ctx"},"mode":"Chat",)"
                R"("queuedMessages":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content":"next"}],)"
                R"("compaction":{"summary":"s","throughMessageID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":5.5},)"
                R"("isUnread":true)")}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(Conversation, FourMemberChatHasEveryOptionalAbsent) {
    const auto chats = ConversationHistoryCoding::decode(chatWith(""));
    ASSERT_EQ(chats.size(), 1u);
    const Conversation& chat = chats[0];
    EXPECT_EQ(chat.updatedAt, Date::fromReferenceSeconds(0));
    EXPECT_FALSE(chat.workspacePath || chat.projectPath || chat.contextByMessageID || chat.mode ||
                 chat.queuedMessages || chat.compaction || chat.isUnread);
}

TEST(Conversation, RefusesWhatTheRecordCannotHold) {
    const std::string rows[] = {
        std::string(R"([{"id":")") + chatID + R"(","updatedAt":0,"messages":[]}])",  // no title
        chatWith(R"(,"isUnread":"yes")"),
        chatWith(R"(,"contextByMessageID":{"A":1})"),
        R"({"id":"x"})",
        "[",
    };
    for (const std::string& row : rows) {
        EXPECT_THROW(ConversationHistoryCoding::decode(row), DecodingError) << row;
        EXPECT_THROW(ConversationHistoryCoding::decodeStrict(row), DecodingError) << row;
    }
}

TEST(Conversation, ErrorNamesTheFailingKey) {
    try {
        ConversationHistoryCoding::decode(chatWith(R"(,"isUnread":"yes")"));
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "[0].isUnread");
    }
}

// A message with one member replaced, in a chat of its own.
std::string chatWithMessage(const std::string& members) {
    return std::string(R"([{"id":")") + chatID + R"(","title":"Trip","updatedAt":0,"messages":[{"id":")" + chatID +
           R"(","role":"assistant","content":"c")" + members + "}]}]";
}

// The nesting the activity decoder allows, and one level more.
std::string nestedActivity(int levels) {
    std::string log = R"({"startedAt":1,"state":"working","entries":[]})";
    for (int level = 1; level < levels; ++level) {
        log = std::string(R"({"startedAt":1,"state":"working","entries":[],"subagents":[{"identity":{"id":")") +
              chatID + R"(","name":"n","prompt":"p","model":"m"},"activity":)" + log + "}]}";
    }
    return log;
}

TEST(Conversation, RefusalsAreWordedByTheStrictReader) {
    struct Case {
        const char* name;
        std::string stored;
        std::string message;
    };
    const Case cases[] = {
        {"entryKind",
         chatWithMessage(R"(,"activity":{"startedAt":1,"state":"working","entries":[{"id":")" + std::string(chatID) +
                         R"(","date":1,"kind":"Tool","title":"t"}]})"),
         "The value \"Tool\" is not one of the expected values. (at [0].messages[0].activity.entries[0].kind)"},
        {"imageData",
         chatWithMessage(R"(,"images":[{"id":")" + std::string(chatID) +
                         R"(","name":"n","mimeType":"image/png","data":"@@"}])"),
         "The text is not valid base64. (at [0].messages[0].images[0].data)"},
        {"parentResponseID", chatWithMessage(R"(,"parentResponseID":"x")"),
         "The text \"x\" is not a UUID. (at [0].messages[0].parentResponseID)"},
        {"questionNull", chatWithMessage(R"(,"suggestedQuestions":[null])"),
         "Expected a string but found null. (at [0].messages[0].suggestedQuestions[0])"},
        {"nestedTooDeeply", chatWithMessage(R"(,"activity":)" + nestedActivity(33)),
         "The activity logs are nested too deeply. (at [0].messages[0].activity" +
             [] {
                 std::string path;
                 for (int level = 1; level < 33; ++level) path += ".subagents[0].activity";
                 return path;
             }() +
             ")"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            ConversationHistoryCoding::decode(row.stored);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
    const std::string deepest = chatWithMessage(R"(,"activity":)" + nestedActivity(32));
    EXPECT_EQ(ConversationHistoryCoding::decode(deepest), ConversationHistoryCoding::decodeStrict(deepest));
}

// Every member written, with texts that need escapes, across several records.
Conversation everyField() {
    const Uuid id = *Uuid::parse(chatID);
    ResponseActivity helper(Date::fromReferenceSeconds(2.5));
    helper.record(TessalActivityContent(ResponseActivityEntryKind::explanation, "Thinking", "a/b \"c\"\n\x01",
                                        TessalActivityCategory::search),
                  Date::fromReferenceSeconds(3));
    ResponseActivity log(Date::fromReferenceSeconds(1));
    log.recordSubagent(TessalSubagentEvent{TessalSubagentIdentity(id, "helper/1", "look \\ here", "model:7b"),
                                           TessalSubagentUpdate::started(), Date::fromReferenceSeconds(2)});
    log.record("Reading", std::nullopt, ResponseActivityEntryKind::tool, Date::fromReferenceSeconds(1e9 + 0.125));
    log.finish(ResponseActivity::State::failed, Date::fromReferenceSeconds(1e9 + 1));
    std::vector<TessalSubagentActivity> subagents = log.subagentActivities();
    subagents[0].activity = helper;
    subagents[0].summary = "done \u2014 ok";
    log = ResponseActivity::stored(log.startedAt(), log.finishedAt(), log.state(), log.entries(), subagents);

    ChatMessage message(id, "assistant", "caf\xc3\xa9 \x7f </script> \t", log,
                        std::vector<std::string>{"one?", "two/three?"});
    message.images = std::vector<TessalImageAttachment>{
        TessalImageAttachment(id, "a.png", "image/png", std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10))};
    message.developmentTaskFilename = "task/1.json";
    message.capturedImages =
        std::vector<TessalImageAttachment>{TessalImageAttachment(id, "b", "image/jpeg", "\xff\xd8\xff")};
    message.parentResponseID = id;

    Conversation chat;
    chat.id = id;
    chat.title = "Trip \"north\"";
    chat.updatedAt = Date::fromReferenceSeconds(-0.5);
    chat.messages = {ChatMessage::make(TessalChatMessageRole::user, ""), message};
    chat.workspacePath = "/home/a";
    chat.projectPath = "/home/a/p";
    chat.contextByMessageID = std::map<std::string, std::string>{{"A/\"", "ctx\n"}, {"B", ""}};
    chat.mode = "Chat";
    chat.queuedMessages = std::vector<TessalQueuedMessage>{{id, "next/step"}};
    chat.compaction = TessalConversationCompaction("sum\\mary", id, Date::fromReferenceSeconds(5.5));
    chat.isUnread = false;
    return chat;
}

TEST(Conversation, WriterGivesTheBytesOfTheTreeWriter) {
    const std::vector<Conversation> chats{everyField(), chatAtZero()};
    const std::string bytes = ConversationHistoryCoding::encode(chats);
    EXPECT_EQ(bytes, json::writeCompact(json::encodeArray(chats)));
    EXPECT_EQ(ConversationHistoryCoding::decode(bytes), chats);
    EXPECT_EQ(ConversationHistoryCoding::decodeStrict(bytes), chats);
    EXPECT_EQ(ConversationHistoryCoding::encode({}), "[]");
    std::string kept = "[]";
    ConversationHistoryCoding::encode(chats, kept);
    EXPECT_EQ(kept, "[]" + bytes) << "appended to what the buffer holds";
}

}  // namespace
}  // namespace tessal
