/*
 * Checks which saved chats a text may link to, and when the tool may read them. The fixture holds
 * two chats, a and b, in a list that the linked chats reach by pointer, so a test changes the
 * list, the quit state or the host's owner and simply asks again. Text goes in with a link built
 * from a chat's ID, and IDs, a context block or tool snapshots come out. A tool call then needs
 * both those snapshots and a host that names the response as owner.
 */
#include <gtest/gtest.h>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/Support/AppTestSupport.h"

// The linked chats over a chat list and a quit state of their own, and a stand-in of the
// application for the response that owns the interactive run.

namespace tessal::test {
namespace {

class FakeLinkedChatsHost : public TessalLinkedChatsHost {
public:
    // Empty at first, and an empty optional equals no response, so each run is refused until a
    // test names an owner.
    std::optional<TessalResponseIdentity> owner;

    bool ownsInteractiveWorkResponse(const TessalResponseIdentity& response) const override {
        return owner == response;
    }
};

Conversation savedChat(const std::string& title) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.messages = {ChatMessage::make("user", "Hi"), ChatMessage::make("assistant", "Hello")};
    return chat;
}

std::string linkTo(const Conversation& chat) { return "tessal://chat/" + chat.id.text(); }

class LinkedChatsModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        chatList.items() = {a, b};
    }

    Conversation a = savedChat("A");
    Conversation b = savedChat("B");
    FakeLinkedChatsHost host;
    TessalChatList chatList;
    TessalQuitState quit;
    // Declared last because it is built from the host, the list and the quit state above it.
    TessalLinkedChats chats{host, {&chatList, &quit}};
};

TEST_F(LinkedChatsModel, OnlyASavedChatOtherThanTheExcludedOneIsLinked) {
    // The full stop after the link must not count as part of the ID.
    EXPECT_EQ(chats.referenceIDs("See " + linkTo(a) + ".", std::nullopt), std::vector<Uuid>{a.id});
    EXPECT_TRUE(chats.referenceIDs("tessal://chat/" + Uuid::random().text(), std::nullopt).empty()) << "no such chat";
    chatList.setSelectedID(a.id);
    EXPECT_TRUE(chats.referenceIDs(linkTo(a), std::nullopt).empty()) << "the selected chat by default";
    EXPECT_EQ(chats.referenceIDs(linkTo(a), b.id), std::vector<Uuid>{a.id}) << "another exclusion instead";
    // Chat a is still selected and so left out, which makes b the first that counts.
    EXPECT_EQ(chats.referenceIDs(linkTo(a) + " " + linkTo(b), std::nullopt), std::vector<Uuid>{b.id})
        << "the first chat that counts";

    const auto block = chats.referenceContext(linkTo(b), std::nullopt);
    ASSERT_TRUE(block);
    EXPECT_NE(block->find("Hello"), std::string::npos);
    EXPECT_FALSE(chats.referenceContext("no links", std::nullopt));
}

TEST_F(LinkedChatsModel, TheToolReadsOnlyForTheResponseThatOwnsTheRun) {
    const TessalResponseIdentity response{Uuid::random(), b.id, Uuid::random()};
    const auto context = chats.toolContext(response, "Read " + linkTo(a));
    // The snapshots are taken here, before any owner is set: ownership is asked for when the tool
    // runs, not when its context is made.
    ASSERT_EQ(context.snapshots.size(), 1u);
    EXPECT_EQ(context.snapshots[0].snapshot.text, "user:\nHi\n\nassistant:\nHello");
    EXPECT_TRUE(chats.toolContext(response, "no links").snapshots.empty());
    EXPECT_FALSE(TessalLinkedChats::toolEntry(&chats, std::make_shared<ManualExecutor>(),
                                              std::make_shared<TessalLinkedChatToolContext>(), {})
                     .handles)
        << "no snapshot, no tool";

    const DevelopmentToolCall call{"tessal_read_linked_chat", {{"conversation_id", a.id.text()}}};
    EXPECT_THROW(chats.executeTool(call, context), CancellationError) << "the run is not the response's";
    host.owner = response;
    const auto page = chats.executeTool(call, context);
    EXPECT_FALSE(page.isError);
    EXPECT_NE(page.text.find("Hello"), std::string::npos);
    // The owner still matches, so only the quit can be what refuses this call.
    quit.beginQuit();
    EXPECT_THROW(chats.executeTool(call, context), CancellationError);
}

}  // namespace
}  // namespace tessal::test
