/*
 * Opens conversation window contents by chat ID and checks them against the application model they
 * share. The fixture builds a model with two chats and one connected language model, and the tests
 * then act on either side: they change chats, drafts and sessions in the model, or press keys and
 * call methods in the view. Most effects reach the other side through the event loop, so a test
 * waits for a condition before reading what depends on it. Failed saves are brought about by
 * making the history refuse writes at chosen moments.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>
#include <filesystem>

#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "Tessal/Support/ShellTestSupport.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"

// The conversation window's content offscreen over a real application model: its three
// modes, a chat deleted while its window is open, the open-in-main rule, the side
// chat's composer (Return sends, the error with "Copy response") and its sidebar mark.

namespace tessal::test {
namespace {

const QString kView = QStringLiteral("qrc:/Tessal/qml/Conversations/ConversationWindowView.qml");

// Builds a finished exchange of one question and one answer under a fresh random ID, so two chats
// with the same title would still be distinct.
Conversation windowChat(const std::string& title) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.updatedAt = Date::now();
    chat.mode = "Chat";
    chat.messages = {ChatMessage::make("user", "Plan the release"), ChatMessage::make("assistant", "**Step** one")};
    return chat;
}

class ConversationWindowViews : public ::testing::Test {
protected:
    void SetUp() override {
        // The first title carries tags on purpose: the tests expect them to arrive in titles and
        // sentences exactly as typed.
        chats = {windowChat("<b>Plan</b> the release"), windowChat("Other")};
        // The shell is given these chats, and the tests go on using `chats[0].id` and
        // `chats[1].id` to address them in the model.
        shell = std::make_unique<ShellModel>(chats);
        provider = std::make_shared<ListedConnectionProvider>();
        provider->listed = {LocalModel{"tiny:1b"}};
        shell->selection->setBuiltinClient(provider);
        shell->selection->setModels(provider->listed);
        shell->selection->setSelectedModel("tiny:1b");
        shell->selection->setIsConnected(true);
        // With automatic selection off, the model chosen above stays the selected one, and the
        // connection line can be compared with a fixed name.
        shell->selection->setAutomaticModelSelection(false);
        // Made after the shell because it takes the shell's model. It is also the last member, so
        // it is destroyed first, while the model and the localization still exist.
        views = std::make_unique<ViewHarness>(*shell->model, localization.get());
    }
    QObject* named(QObject* root, const char* name) { return findNamed(root, QString::fromLatin1(name)); }
    // A missing item counts as not visible and records no failure, so an EXPECT_FALSE on it also
    // passes when the name doesn't exist.
    bool visible(QObject* root, const char* name) {
        QObject* found = named(root, name);
        return found && found->property("visible").toBool();
    }
    // Gives an empty string for a missing item, which is why comparisons with a fixed sentence say
    // more than those between two items.
    QString text(QObject* root, const char* name) {
        QObject* found = named(root, name);
        return found ? found->property("text").toString() : QString();
    }
    QString id(const Uuid& uuid) { return QString::fromStdString(uuid.text()); }
    QQuickItem* open(const QString& conversationID) { return views->load(kView, {{"conversationID", conversationID}}); }

    std::vector<Conversation> chats;
    ScopedLocalization localization;
    std::unique_ptr<ShellModel> shell;
    std::shared_ptr<ListedConnectionProvider> provider;
    std::unique_ptr<ViewHarness> views;
};

TEST_F(ConversationWindowViews, TheThreeModesFollowTheApplication) {
    // A random ID belongs to no chat in the model, so the view has nothing to show and falls back
    // to the application's name as its title.
    QQuickItem* missing = open(id(Uuid::random()));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->property("mode").toString(), "unavailable");
    EXPECT_EQ(missing->property("windowTitle").toString(), "Tessal");
    EXPECT_TRUE(visible(missing, "conversationWindowUnavailable"));
    EXPECT_FALSE(visible(missing, "conversationWindowReadOnlyNote"));
    EXPECT_FALSE(visible(missing, "conversationWindowComposer"));

    QQuickItem* following = open(id(chats[0].id));
    ASSERT_TRUE(following);
    EXPECT_EQ(following->property("mode").toString(), "following");
    EXPECT_EQ(following->property("windowTitle").toString(), "<b>Plan</b> the release");
    EXPECT_EQ(text(following, "conversationWindowTitle"), "<b>Plan</b> the release");
    EXPECT_TRUE(visible(following, "conversationWindowReadOnlyNote"));
    EXPECT_FALSE(visible(following, "conversationWindowComposer"));
    EXPECT_FALSE(visible(following, "conversationWindowContext"));
    // Nothing runs and the composer is empty: the main window can take the chat.
    EXPECT_TRUE(named(following, "conversationWindowOpenInMain")->property("enabled").toBool());

    const auto created = shell->model->sideChats()->newSideChat(chats[0].id);
    ASSERT_TRUE(created);
    QQuickItem* side = open(id(*created));
    ASSERT_TRUE(side);
    EXPECT_EQ(side->property("mode").toString(), "sideChat");
    EXPECT_TRUE(visible(side, "conversationWindowComposer"));
    // The header holds its sentence even while hidden. Checking it word for word here also gives
    // weight to the later comparison, which two missing items would pass.
    EXPECT_EQ(text(side, "conversationWindowContext"),
              "Read-only context from <b>Plan</b> the release. This chat runs separately from the original task.");
    // Before its first question the sentence is the empty transcript's, not the header's.
    EXPECT_TRUE(visible(side, "sideChatEmptyState"));
    EXPECT_FALSE(visible(side, "conversationWindowContext"));
    EXPECT_EQ(text(side, "sideChatEmptyState"), text(side, "conversationWindowContext"));
    EXPECT_EQ(text(side, "sideChatConnection"), QString::fromUtf8("On this computer \u00B7 tiny:1b"))
        << "the connection and model line";

    // Deleting the chat turns its open window into the unavailable mode.
    shell->model->conversations()->actions()->deleteConversation(chats[0].id);
    // `following` was loaded before the side chat's view and is still in use here: the change must
    // reach a view that is already open, without loading it again.
    ASSERT_TRUE(processEventsUntil([&] { return following->property("mode").toString() == "unavailable"; }));
    EXPECT_EQ(following->property("windowTitle").toString(), "Tessal");
}

// A side chat that cannot send says why under its field and as its send button's
// description, in the interface language of the moment, and nothing once it can send.
TEST_F(ConversationWindowViews, ASideChatThatCannotSendSaysWhy) {
    const auto created = shell->model->sideChats()->newSideChat(chats[0].id);
    ASSERT_TRUE(created);
    QQuickItem* view = open(id(*created));
    ASSERT_TRUE(view);
    auto* session = shell->model->sideChats()->windows()->session(*created);
    // A draft makes the chat ready to send, so the queued message added below is the one thing
    // that stands in the way.
    session->setDraft("Question");
    ASSERT_TRUE(processEventsUntil([&] { return session->canSend(); }));
    EXPECT_FALSE(visible(view, "sideChatWhyNoSend"));
    // A follow-up waits in the chat's queue in the main window.
    shell->model->chatList()->edit(*created)->queuedMessages =
        std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    // The edit changes the stored chat in place; `announce` then tells those who follow the list,
    // and the view catches up through the event loop.
    shell->model->chatList()->announce();
    const QString english =
        QStringLiteral("This chat has queued messages in the main window. Send or remove them there first.");
    ASSERT_TRUE(processEventsUntil([&] { return text(view, "sideChatWhyNoSend") == english; }));
    EXPECT_TRUE(visible(view, "sideChatWhyNoSend"));
    auto* send = qobject_cast<QQuickItem*>(named(view, "sideChatSend"));
    ASSERT_TRUE(send);
    EXPECT_FALSE(send->isEnabled());
    // The reason is also the button's accessible description, so someone using a screen reader
    // learns why it is disabled.
    EXPECT_EQ(accessibleText(send, QAccessible::Description), english);
    // As the shell tells the model of a change of language.
    localization.get().setLanguage(2);
    // Setting the language and announcing it are two steps. The sentence on screen must then
    // change although the chat itself hasn't.
    shell->model->interfaceLanguageChanged();
    const QString turkish =
        QString::fromUtf8("Bu sohbetin ana pencerede sıradaki mesajları var. Önce orada gönderin ya da kaldırın.");
    ASSERT_TRUE(processEventsUntil([&] { return text(view, "sideChatWhyNoSend") == turkish; }));
    EXPECT_EQ(accessibleText(send, QAccessible::Description), turkish);
    // Puts the first language back before the queue is emptied, and this change too has to be
    // announced.
    localization.get().setLanguage(1);
    shell->model->interfaceLanguageChanged();
    // Emptying the optional removes the queue altogether. The reason must vanish and the button
    // work again with the draft set at the start.
    shell->model->chatList()->edit(*created)->queuedMessages.reset();
    shell->model->chatList()->announce();
    ASSERT_TRUE(processEventsUntil([&] { return !visible(view, "sideChatWhyNoSend"); }));
    EXPECT_TRUE(send->isEnabled());
}

TEST_F(ConversationWindowViews, OpenInMainWaitsForTheMainWindowAndSelects) {
    QQuickItem* view = open(id(chats[1].id));
    ASSERT_TRUE(view);
    auto* button = named(view, "conversationWindowOpenInMain");
    // Text in the main window's composer would be in the way of another chat, so the button is
    // disabled until the draft is empty again.
    shell->model->composer()->setDraft("A draft of the main window");
    ASSERT_TRUE(processEventsUntil([&] { return !button->property("enabled").toBool(); }));
    shell->model->composer()->setDraft("");
    ASSERT_TRUE(processEventsUntil([&] { return button->property("enabled").toBool(); }));
    // Calls the view's own method and not the button, then checks the outcome in the model: the
    // main window has selected this chat.
    QMetaObject::invokeMethod(view, "openInMain");
    EXPECT_EQ(shell->model->selectedConversationID(), chats[1].id);
}

TEST_F(ConversationWindowViews, TheComposerSendsOnReturnAndOffersTheUnsavedAnswer) {
    const auto created = shell->model->sideChats()->newSideChat(chats[0].id);
    ASSERT_TRUE(created);
    QQuickItem* view = open(id(*created));
    ASSERT_TRUE(view);
    auto* session = shell->model->sideChats()->windows()->session(*created);
    auto* field = qobject_cast<QQuickItem*>(named(view, "sideChatField"));
    ASSERT_TRUE(field);
    // The key presses go to the window, so the field needs the focus for Return to count as its
    // own.
    field->forceActiveFocus();
    QTest::keyClick(view->window(), Qt::Key_Return);
    EXPECT_FALSE(session->isGenerating()) << "an empty draft sends nothing";
    session->setDraft("first");
    // The draft travels from the session to the field through the event loop. Pressing a key
    // sooner could edit a field that is still empty.
    ASSERT_TRUE(processEventsUntil([&] { return field->property("text").toString() == "first"; }));
    QTest::keyClick(view->window(), Qt::Key_Return, Qt::ShiftModifier);
    // The line break must come back from the field to the session, which shows that the two follow
    // each other in both directions.
    ASSERT_TRUE(processEventsUntil([&] { return session->draft() == "first\n"; }));
    EXPECT_FALSE(session->isGenerating()) << "Shift+Return breaks the line";

    // The history takes no writes: the question stays and the answer can be copied.
    auto& saves = shell->model->historySaves();
    // First failure: the question itself can't be saved, so nothing is sent, the draft stays and
    // there is no answer to copy.
    saves.setWritable(false);
    session->setDraft("Question");
    session->send();
    EXPECT_EQ(session->errorMessage(), "Could not save this side chat. Your draft was preserved.");
    EXPECT_FALSE(visible(view, "sideChatCopyResponse"));
    saves.setWritable(true);
    // The draft survived the failed attempt, so Return sends the same question again without
    // typing it anew.
    QTest::keyClick(view->window(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return session->isGenerating(); }));
    // Second failure: writes stop after generation has begun, so the question got through but the
    // finished answer can't be saved.
    saves.setWritable(false);
    ASSERT_TRUE(processEventsUntil([&] { return !session->isGenerating(); }));
    ASSERT_TRUE(processEventsUntil([&] { return visible(view, "sideChatCopyResponse"); }));
    // The question is back in the field after the failed save, ready for another try.
    EXPECT_EQ(session->draft(), "Question");
    QMetaObject::invokeMethod(named(view, "sideChatCopyResponse"), "clicked");
    // The clipboard receives the text of the answer that the history didn't take, so the user
    // doesn't lose it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "OK");
}

TEST_F(ConversationWindowViews, TheSidebarMarksASideChatWorkingWhileItAnswersAndOnlyThen) {
    const auto created = shell->model->sideChats()->newSideChat(chats[0].id);
    ASSERT_TRUE(created);
    TessalSidebarViewState state;
    state.setAppModel(shell->model.get());
    auto* session = shell->model->sideChats()->windows()->session(*created);
    ASSERT_TRUE(session);
    const QString sideID = id(*created);
    // The activity value is passed along with the ID. The test asks for the current one each time
    // and compares values just for difference, not for order or step.
    EXPECT_FALSE(state.isChatActive(sideID, state.activity()));
    const int before = state.activity();
    session->setDraft("Question");
    session->send();
    ASSERT_TRUE(session->isGenerating());
    // Checked straight after `send`, without running events: the mark must be there as soon as the
    // session is generating.
    EXPECT_NE(state.activity(), before);
    EXPECT_TRUE(state.isChatActive(sideID, state.activity()));
    const int working = state.activity();
    ASSERT_TRUE(processEventsUntil([&] { return !session->isGenerating(); }));
    // The value must change a second time when the answer ends, or a sidebar that follows it would
    // go on showing the chat as working.
    EXPECT_NE(state.activity(), working);
    EXPECT_FALSE(state.isChatActive(sideID, state.activity()));

    // With a question and its answer the context sentence goes back under the title.
    QQuickItem* side = open(sideID);
    ASSERT_TRUE(side);
    EXPECT_FALSE(visible(side, "sideChatEmptyState"));
    EXPECT_TRUE(visible(side, "conversationWindowContext"));
}

}  // namespace
}  // namespace tessal::test
