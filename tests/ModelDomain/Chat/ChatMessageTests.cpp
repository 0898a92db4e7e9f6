/*
 * Pins the stored JSON form of chat messages: key order, optional fields, UUID case, dates and the
 * key path reported when decoding fails. Fixture files are decoded, inspected and encoded again,
 * and the output must equal the input byte for byte, so a changed key order or number format fails
 * even if the values survive. Smaller inline messages then isolate single rules, such as an absent
 * list against an empty one. The failure cases share one parameterized test that looks at the path
 * in the error rather than its wording.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/JsonCoding.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// Line ends at the end of the file are stripped because the text is compared with compact output,
// which has none. Line ends elsewhere are kept and would make that comparison fail.
std::string fixture(const std::string& name) {
    std::string text = test::readFile(test::fixturesDirectory() / "ModelDomain" / name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The text must be a well-formed UUID, since the parse result is dereferenced without a check. It
// is meant for literals in these tests.
Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// Must equal the first image in the full message fixture, id and name included. The three bytes
// after the PNG signature are not valid UTF-8, so they survive JSON only through an encoding such
// as base64.
TessalImageAttachment pngImage() {
    return TessalImageAttachment(uuid("4D5E6F70-8192-4D3E-BFC0-3B4C5D6E7F80"), "screen.png", "image/png",
                                 std::string("\x89PNG\r\n\x1a\n\xff\xff\xfe", 11));
}

TEST(ChatMessageCoding, FullMessageRoundTripsByteForByte) {
    const std::string bytes = fixture("chat-message-full.json");
    ChatMessage message = json::decode<ChatMessage>(json::parse(bytes));

    EXPECT_EQ(message.id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(message.conversationRole(), TessalChatMessageRole::assistant);
    ASSERT_TRUE(message.activity.has_value());
    EXPECT_EQ(message.activity->state(), ResponseActivity::State::completed);
    ASSERT_EQ(message.activity->entries().size(), 3u);
    // The fraction .125 is an eighth and has an exact binary form, so comparing for equality is
    // sound and a loss of sub-second precision would show.
    EXPECT_EQ(message.activity->entries()[1].date, Date::fromReferenceSeconds(787017601.125));
    EXPECT_EQ(message.activity->entries()[1].category(), TessalActivityCategory::general);
    EXPECT_FALSE(message.activity->entries()[0].detail().has_value());
    ASSERT_EQ(message.activity->subagentActivities().size(), 1u);
    EXPECT_EQ(message.activity->subagentActivities()[0].summary, "Found 3 uses. ✓");
    ASSERT_TRUE(message.images.has_value());
    EXPECT_EQ(message.images->front(), pngImage());
    EXPECT_EQ(message.capturedImages->front().mimeType, "image/jpeg");
    EXPECT_EQ(message.parentResponseID, uuid("6F708192-A3B4-4F50-91E2-5D6E7F8091A2"));

    // Comparing text catches what comparing values cannot, such as key order. The second decode
    // then shows that the encoded form also reads back to an equal message.
    EXPECT_EQ(json::writeCompact(Json(message)), bytes);
    EXPECT_EQ(json::decode<ChatMessage>(Json(message)), message);
}

TEST(ChatMessageCoding, HistoryArrayRoundTripsByteForByte) {
    const std::string bytes = fixture("conversation-history.json");
    Json history = json::parse(bytes);
    std::vector<ChatMessage> messages = history.get<std::vector<ChatMessage>>();
    ASSERT_EQ(messages.size(), 3u);

    EXPECT_EQ(messages[0].content, "");
    EXPECT_FALSE(messages[0].activity.has_value());
    // An unknown role is kept as text and yields no conversation role. Rejecting or replacing it
    // while decoding would break the byte comparison below.
    EXPECT_EQ(messages[2].role, "system");
    EXPECT_EQ(messages[2].conversationRole(), std::nullopt);
    // The list is present but empty, and it has to stay so for the array to be written back
    // unchanged.
    ASSERT_TRUE(messages[2].images.has_value());
    EXPECT_TRUE(messages[2].images->empty());
    EXPECT_EQ(messages[2].activity->state(), ResponseActivity::State::working);

    Json encoded = messages;
    EXPECT_EQ(json::writeCompact(encoded), bytes);
}

// The expected text holds three keys only: optionals without a value are left out, not written as
// null.
TEST(ChatMessageCoding, RequiredKeysAreWrittenInOrderAndAbsentOptionalsLeftOut) {
    ChatMessage message(uuid("708192A3-B4C5-4061-A2F3-6E7F8091A2B3"), TessalChatMessageRole::user, "Hi");
    EXPECT_EQ(json::writeCompact(Json(message)),
              R"({"id":"708192A3-B4C5-4061-A2F3-6E7F8091A2B3","role":"user","content":"Hi"})");
}

TEST(ChatMessageCoding, ImagesOnlyKeptWhenPresent) {
    // An empty list passed to make becomes no list at all, so the key is not written. A decoded
    // empty list is treated differently and stays present.
    ChatMessage withoutImages = ChatMessage::make(TessalChatMessageRole::user, "Look", {});
    EXPECT_FALSE(withoutImages.images.has_value());
    EXPECT_FALSE(Json(withoutImages).contains("images"));

    ChatMessage withImage = ChatMessage::make("user", "Look", {pngImage()});
    ASSERT_EQ(Json(withImage)["images"].size(), 1u);
    // Each call to make gives the message an id of its own.
    EXPECT_NE(withImage.id, withoutImages.id);
}

// Ids are normalized on the way through, so text with lower-case ids does not come back byte for
// byte. This holds for the optional parent id as well as the message id.
TEST(ChatMessageCoding, LowerCaseUuidsAreReadAndWrittenUpperCase) {
    ChatMessage message = json::decode<ChatMessage>(json::parse(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","role":"user","content":"a","parentResponseID":"6f708192-a3b4-4f50-91e2-5d6e7f8091a2"})"));
    EXPECT_EQ(
        json::writeCompact(Json(message)),
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","role":"user","content":"a","parentResponseID":"6F708192-A3B4-4F50-91E2-5D6E7F8091A2"})");
}

// Reading and writing back loses both the explicit nulls and the unknown "extra" key. The role
// "User" keeps its capital in the output but does not count as the user role.
TEST(ChatMessageCoding, NullAndUnknownKeysReadAsAbsent) {
    ChatMessage message = json::decode<ChatMessage>(json::parse(
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","role":"User","content":"a","activity":null,"images":null,"extra":{"x":1}})"));
    EXPECT_EQ(message.conversationRole(), std::nullopt);
    EXPECT_FALSE(message.activity.has_value());
    EXPECT_FALSE(message.images.has_value());
    EXPECT_EQ(json::writeCompact(Json(message)),
              R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","role":"User","content":"a"})");
}

TEST(ChatMessageCoding, EmptyImageListDiffersFromAbsentList) {
    ChatMessage withEmpty = json::decode<ChatMessage>(
        json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","role":"user","content":"a","images":[]})"));
    ChatMessage without = json::decode<ChatMessage>(
        json::parse(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","role":"user","content":"a"})"));
    EXPECT_NE(withEmpty, without);
    EXPECT_EQ(json::writeCompact(Json(withEmpty)).find(R"("images":[])") != std::string::npos, true);

    // Captured images take part in equality, so two messages that differ in them alone are not
    // equal.
    ChatMessage captured = without;
    captured.capturedImages = std::vector<TessalImageAttachment>{pngImage()};
    EXPECT_NE(captured, without);
}

// The path joins nested keys with dots and adds list positions in brackets, counted from 0. It is
// empty when the top-level value itself has the wrong type.
struct DecodingFailure {
    const char* name;
    const char* json;
    const char* path;
};

class ChatMessageDecodingFailure : public ::testing::TestWithParam<DecodingFailure> {};

TEST_P(ChatMessageDecodingFailure, FailsNamingTheKey) {
    // Only DecodingError is caught. Another exception type leaves the test body and gtest reports
    // it as a failure, so the error type is checked along with the path.
    try {
        json::decode<ChatMessage>(json::parse(GetParam().json));
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// Both are macros because adjacent string literals are joined at compile time, which a constant
// would not allow. Neither adds the outer braces or the commas between keys, so each case supplies
// them. The activity around the entry is valid, so a failure can be put down to the entry.
#define ID R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F")"
#define ACTIVITY_WITH(entry) R"("activity":{"startedAt":1,"state":"working","entries":[)" entry "]}"

// Each case breaks one thing, which leaves one possible path. A true in the first place of the
// question list gives "suggestedQuestions[0]", and a missing key is reported under the path it
// would have had, as in "images[0].data". A bool does not pass for a number: true as startedAt
// fails, while 1 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatMessageDecodingFailure,
    ::testing::Values(
        DecodingFailure{"missingContent", "{" ID R"(,"role":"user"})", "content"},
        DecodingFailure{"missingId", R"({"role":"user","content":"a"})", "id"},
        DecodingFailure{"numberRole", "{" ID R"(,"role":1,"content":"a"})", "role"},
        DecodingFailure{"malformedUuid", R"({"id":"E621E1F8","role":"user","content":"a"})", "id"},
        DecodingFailure{"boolQuestion", "{" ID R"(,"role":"user","content":"a","suggestedQuestions":[true]})",
                        "suggestedQuestions[0]"},
        DecodingFailure{"notAnObject", "[1]", ""},
        DecodingFailure{
            "unknownCategory",
            "{" ID R"(,"role":"user","content":"a",)" ACTIVITY_WITH(
                R"({"id":"0E984725-C51C-4BF4-9960-E1C80E27ABA0","date":2,"kind":"tool","title":"t","category":"network"})") "}",
            "activity.entries[0].category"},
        DecodingFailure{"unknownState",
                        "{" ID
                        R"(,"role":"user","content":"a","activity":{"startedAt":1,"state":"done","entries":[]}})",
                        "activity.state"},
        DecodingFailure{"dateAsBool",
                        "{" ID
                        R"(,"role":"user","content":"a","activity":{"startedAt":true,"state":"working","entries":[]}})",
                        "activity.startedAt"},
        DecodingFailure{
            "imageWithoutData",
            "{" ID
            R"(,"role":"user","content":"a","images":[{"id":"4D5E6F70-8192-4D3E-BFC0-3B4C5D6E7F80","name":"a","mimeType":"image/png"}]})",
            "images[0].data"},
        DecodingFailure{
            "imageBadBase64",
            "{" ID
            R"(,"role":"user","content":"a","capturedImages":[{"id":"4D5E6F70-8192-4D3E-BFC0-3B4C5D6E7F80","name":"a","mimeType":"image/png","data":"@@@"}]})",
            "capturedImages[0].data"}),
    [](const auto& info) { return std::string(info.param.name); });

// Second 0 of the reference date is midnight UTC on 1 January 2001, so 60 gives 00:01:00. The
// coding must be named again when decoding, as the default form used by the other tests holds
// dates as numbers of seconds.
TEST(ChatMessageCoding, Iso8601DatesForOtherFiles) {
    ResponseActivity activity(Date::fromReferenceSeconds(0));
    activity.record("Started", std::nullopt, ResponseActivityEntryKind::status, Date::fromReferenceSeconds(60));
    ChatMessage message(uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), TessalChatMessageRole::assistant, "a", activity);
    Json encoded = json::encode(message, JsonDateCoding::iso8601);
    EXPECT_EQ(encoded["activity"]["startedAt"], "2001-01-01T00:00:00Z");
    EXPECT_EQ(encoded["activity"]["entries"][0]["date"], "2001-01-01T00:01:00Z");
    EXPECT_EQ(json::decode<ChatMessage>(encoded, JsonDateCoding::iso8601), message);
}

TEST(TessalChatMessageRole, RawValuesAreExact) {
    EXPECT_EQ(tessalChatMessageRoleFromRaw("user"), TessalChatMessageRole::user);
    EXPECT_EQ(tessalChatMessageRoleFromRaw("assistant"), TessalChatMessageRole::assistant);
    EXPECT_EQ(tessalChatMessageRoleFromRaw("User"), std::nullopt);
    EXPECT_EQ(tessalChatMessageRoleFromRaw(" user"), std::nullopt);
}

}  // namespace
}  // namespace tessal
