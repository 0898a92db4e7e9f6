#include <gtest/gtest.h>

#include <string>

#include "Platform/Json.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"

namespace tessal {
namespace {

constexpr const char* chatID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

std::string chatWith(const std::string& members)
{
    return std::string(R"([{"id":")") + chatID + R"(","title":"Trip","updatedAt":0,"messages":[])" + members + "}]";
}

struct RoundTripCase {
    const char* name;
    std::string stored;
    std::string written;
};

class ConversationRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ConversationRoundTrip, WritesBackWhatItKeeps)
{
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
        RoundTripCase{"lowerCaseIdWrittenUpper",
                      R"([{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","title":"Trip","updatedAt":0,"messages":[]}])",
                      chatWith("")},
        RoundTripCase{"everyField",
                      chatWith(R"(,"workspacePath":"\/home\/a","projectPath":"\/home\/a\/p",)"
                               R"("contextByMessageID":{"A":"ctx"},"mode":"Chat",)"
                               R"("queuedMessages":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content":"next"}],)"
                               R"("compaction":{"summary":"s","throughMessageID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":5.5},)"
                               R"("isUnread":true)"),
                      chatWith(R"(,"workspacePath":"\/home\/a","projectPath":"\/home\/a\/p",)"
                               R"("contextByMessageID":{"A":"ctx"},"mode":"Chat",)"
                               R"("queuedMessages":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content":"next"}],)"
                               R"("compaction":{"summary":"s","throughMessageID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","createdAt":5.5},)"
                               R"("isUnread":true)")}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(Conversation, FourMemberChatHasEveryOptionalAbsent)
{
    const auto chats = ConversationHistoryCoding::decode(chatWith(""));
    ASSERT_EQ(chats.size(), 1u);
    const Conversation& chat = chats[0];
    EXPECT_EQ(chat.updatedAt, Date::fromReferenceSeconds(0));
    EXPECT_FALSE(chat.workspacePath || chat.projectPath || chat.contextByMessageID || chat.mode ||
                 chat.queuedMessages || chat.compaction || chat.isUnread);
}

TEST(Conversation, RefusesWhatTheRecordCannotHold)
{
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

TEST(Conversation, ErrorNamesTheFailingKey)
{
    try {
        ConversationHistoryCoding::decode(chatWith(R"(,"isUnread":"yes")"));
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "[0].isUnread");
    }
}

}  // namespace
}  // namespace tessal
