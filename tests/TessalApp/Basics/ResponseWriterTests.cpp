/*
 * Checks what a write does to the stored message and its activity log, which change the views are
 * told, and whether a save is requested. The fixture's chat holds a user message, a reply with an
 * activity log and an assistant message without one, because the log decides how a write is
 * recorded. The writer finds its target by conversation and message id, and the tests read the
 * result back from the same chat list.
 */
#include <gtest/gtest.h>

#include "Platform/Date.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalMessageViews.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Support/AppTestSupport.h"

// The response writer over a chat list of its own and views that write down what they hear.

namespace tessal::test {
namespace {

using Change = TessalMessageViews::Change;

struct Heard {
    Uuid conversationID;
    Uuid messageID;
    Change change;
    // Lets whole lists be compared, so the ids, the kind, the order and the number of the changes
    // all have to match.
    bool operator==(const Heard&) const = default;
};

class RecordingViews : public TessalMessageViews {
public:
    std::vector<Heard> heard;
    void messageChanged(const Uuid& conversationID, const Uuid& messageID, Change change) override {
        heard.push_back({conversationID, messageID, change});
    }
};

class ResponseWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // Only the middle callback is counted. The first does nothing and the last just returns
        // true.
        chats.setSaves({[](const Uuid&) {}, [this] { ++saveRequests; }, [] { return true; }});
        Conversation chat;
        chat.id = chatID;
        chat.updatedAt = Date::now();
        chat.messages = {ChatMessage::make("user", "Hello"),
                         ChatMessage(replyID, TessalChatMessageRole::assistant, "", ResponseActivity(Date::now())),
                         ChatMessage(plainID, TessalChatMessageRole::assistant, "")};
        chats.items().push_back(chat);
    }

    // The result is dereferenced unchecked, so the id has to belong to a message of this chat.
    const ChatMessage& message(const Uuid& id) { return *chats.editMessage(chatID, id); }
    std::vector<std::string> titles(const Uuid& id) {
        std::vector<std::string> out;
        // Needs a message with an activity log, so it suits replyID but not plainID.
        for (const auto& entry : message(id).activity->entries()) out.push_back(entry.title());
        return out;
    }

    Uuid chatID = Uuid::random();
    Uuid replyID = Uuid::random();
    Uuid plainID = Uuid::random();
    TessalChatList chats;
    int saveRequests = 0;
    RecordingViews views;
    // Holds pointers to the chat list and the views, so it is declared after both and destroyed
    // before them.
    TessalResponseWriter writer{{&chats, &views}};
};

TEST_F(ResponseWriter, EachWriteIsToldOnceInItsOrder) {
    writer.recordActivity("Requesting a response", std::nullopt, chatID, replyID);
    // The reply is still empty, so this piece is told as firstText and also adds the "Writing the
    // response" line to the log. The next piece is told as plain text and adds no line.
    writer.append("Hel", chatID, replyID);
    writer.append("lo", chatID, replyID);
    // Replaces the text instead of adding to it: "Hello" becomes "Hello there", told as a change
    // of the whole message.
    writer.update(chatID, replyID, "Hello there");
    writer.finish(ResponseActivity::State::completed, "Response ready", std::nullopt, chatID, replyID);
    // Writes nothing itself; it only tells the views, which makes the sixth entry.
    writer.messageChanged(chatID, replyID);

    const std::vector<Heard> expected{{chatID, replyID, Change::activity}, {chatID, replyID, Change::firstText},
                                      {chatID, replyID, Change::text},     {chatID, replyID, Change::whole},
                                      {chatID, replyID, Change::whole},    {chatID, replyID, Change::whole}};
    EXPECT_EQ(views.heard, expected);
    EXPECT_EQ(message(replyID).content, "Hello there");
    EXPECT_EQ(message(replyID).activity->state(), ResponseActivity::State::completed);
    EXPECT_EQ(titles(replyID),
              (std::vector<std::string>{"Requesting a response", "Writing the response", "Response ready"}));
    EXPECT_EQ(saveRequests, 1) << "an activity line asks for a save; the text waits for the reply's end";
}

TEST_F(ResponseWriter, APlainPieceLeavesTheLogAlone) {
    // Unlike append(), this tells text even for the first piece of an empty reply and adds no log
    // line.
    writer.appendText("Side", chatID, replyID);
    writer.appendText(" answer", chatID, replyID);
    EXPECT_EQ(message(replyID).content, "Side answer");
    EXPECT_EQ(message(replyID).activity->entries().size(), 0u);
    EXPECT_EQ(views.heard, (std::vector<Heard>{{chatID, replyID, Change::text}, {chatID, replyID, Change::text}}));
}

TEST_F(ResponseWriter, AMessageWithoutALogTakesTextButNoActivity) {
    writer.append("First", chatID, plainID);
    writer.recordActivity("Searching", std::nullopt, chatID, plainID);
    writer.finish(ResponseActivity::State::failed, "Response failed", std::nullopt, chatID, plainID);
    EXPECT_EQ(message(plainID).content, "First");
    EXPECT_FALSE(message(plainID).activity);
    EXPECT_EQ(views.heard, (std::vector<Heard>{{chatID, plainID, Change::text}}))
        << "a first piece without a log is plain text; no line and no end are told";
    EXPECT_EQ(saveRequests, 1) << "the activity's save is asked for either way";
}

TEST_F(ResponseWriter, AMessageThatIsGoneIsNeitherWrittenNorTold) {
    const Uuid gone = Uuid::random();
    writer.append("x", chatID, gone);
    writer.appendText("x", chatID, gone);
    // The other way to miss: the message exists, but not in the conversation that is named.
    writer.update(Uuid::random(), replyID, "x");
    writer.recordActivity("x", std::nullopt, chatID, gone);
    writer.finish(ResponseActivity::State::stopped, "x", std::nullopt, chatID, gone);
    EXPECT_TRUE(views.heard.empty());
    // An unknown message asks for no save, whereas a known one without a log still does.
    EXPECT_EQ(saveRequests, 0);
    EXPECT_EQ(message(replyID).content, "");
}

}  // namespace
}  // namespace tessal::test
