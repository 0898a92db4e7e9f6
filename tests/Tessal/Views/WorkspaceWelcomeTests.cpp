#include <gtest/gtest.h>

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Support/ShellTestSupport.h"

// The workspace's welcome and its transcript: the transcript is built behind the welcome
// once the window has drawn, for the first send, but stays out of the window (so that no
// screen reader lists it and Tab passes it by) until a chat with messages shows; the same
// one shows every chat after, and leaves again with the welcome.

namespace tessal::test {
namespace {

Conversation welcomeChat() {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "A chat";
    chat.updatedAt = Date::now();
    chat.mode = "Chat";
    chat.messages = {ChatMessage::make("user", "Plan the release"), ChatMessage::make("assistant", "Step one")};
    return chat;
}

// Whether the window's accessible tree holds an element of `role` named `name`.
bool listedByAccessibility(QAccessibleInterface* element, QAccessible::Role role, const QString& name, int depth = 0) {
    if (!element || depth > 60) return false;
    if (element->role() == role && element->text(QAccessible::Name) == name) return true;
    for (int index = 0; index < element->childCount(); ++index)
        if (listedByAccessibility(element->child(index), role, name, depth + 1)) return true;
    return false;
}

class WorkspaceWelcome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(views.windows().showMainWindow());
        window = views.windows().mainWindow();
        ASSERT_TRUE(ViewHarness::render(*window));
    }
    QQuickItem* transcript() {
        return qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("conversationTranscript")));
    }
    bool transcriptListed() {
        return listedByAccessibility(QAccessible::queryAccessibleInterface(window), QAccessible::List,
                                     QStringLiteral("Messages"));
    }
    bool welcomeShown() {
        auto* heading = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("welcomeHeading")));
        return heading && heading->isVisible();
    }

    Conversation chat = welcomeChat();
    ShellModel shell{{chat}};
    ScopedLocalization localization;
    ViewHarness views{*shell.model, localization.get()};
    QQuickWindow* window = nullptr;
};

TEST_F(WorkspaceWelcome, TheTranscriptIsBuiltBehindTheWelcomeOutOfTheWindowAndKept) {
    ASSERT_TRUE(welcomeShown());
    ASSERT_TRUE(processEventsUntil([&] { return transcript() != nullptr; })) << "no transcript built";
    QPointer<QQuickItem> built = transcript();
    EXPECT_EQ(built->window(), nullptr);
    EXPECT_FALSE(built->isVisible());
    EXPECT_FALSE(transcriptListed());
    // Tab from the composer's field never lands in it.
    auto* field = qobject_cast<QQuickItem*>(findNamed(window, QStringLiteral("composerField")));
    ASSERT_NE(field, nullptr);
    QQuickItem* next = field->nextItemInFocusChain();
    for (int step = 0; next && next != field && step < 500; ++step, next = next->nextItemInFocusChain())
        EXPECT_FALSE(next == built || built->isAncestorOf(next)) << "Tab reaches the hidden transcript";

    shell.model->conversations()->selectConversation(QString::fromStdString(chat.id.text()));
    ASSERT_TRUE(processEventsUntil([&] { return built && built->isVisible() && built->window() == window; }));
    EXPECT_EQ(transcript(), built.data()) << "built again";
    EXPECT_FALSE(welcomeShown());
    EXPECT_TRUE(transcriptListed());
    EXPECT_TRUE(processEventsUntil([&] { return built->property("count").toInt() > 0; }));

    // The keyboard in the transcript when a new chat takes it away: it comes back without it.
    built->forceActiveFocus();
    ASSERT_TRUE(built->hasActiveFocus());
    shell.model->conversations()->newConversation();
    ASSERT_TRUE(processEventsUntil([&] { return welcomeShown(); }));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->window(), nullptr);
    EXPECT_FALSE(transcriptListed());
    shell.model->conversations()->selectConversation(QString::fromStdString(chat.id.text()));
    ASSERT_TRUE(processEventsUntil([&] { return built && built->isVisible() && built->window() == window; }));
    EXPECT_EQ(transcript(), built.data());
    EXPECT_FALSE(built->hasActiveFocus());
    EXPECT_FALSE(window->activeFocusItem() && built->isAncestorOf(window->activeFocusItem()));
}

}  // namespace
}  // namespace tessal::test
