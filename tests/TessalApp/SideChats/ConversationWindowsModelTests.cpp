/*
 * Tests a model that serves separate chat windows: ids arrive as text, are looked up in a shared
 * chat list, and requests go on to a host. The fixture joins the chat, history and action models
 * to fake hosts; the windows' fake owns the list that the windows, the chats' model and the
 * history share. Tests change that list or the composer directly, then question the model and read
 * what the host recorded. None of them runs the executor, so what they check is done within the
 * calls.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/FakeChatActionsHost.h"
#include "TessalApp/Conversations/OpenChatsHost.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/HostileTitles.h"
#include "support/TestSupport.h"

// The conversation windows' model over a chat list of its own, the chats' model for the
// main window's gate, and a stand-in of the application whose host starts or refuses
// side chats.

namespace tessal::test {
namespace {

class FakeConversationWindowsHost : public TessalConversationWindowsHost {
public:
    // The shared chat list the model takes beside this host.
    TessalChatList chatList;
    // Refers to the list's own items, so a test that edits it changes what the model reads. It
    // must stay below chatList, from which it is initialised.
    std::vector<Conversation>& conversations = chatList.items();
    std::unordered_set<TessalNotificationResponseID> live;
    // Answers canOpenSideChatFrom() and also decides startSideChat(), so the two agree.
    bool mayStartSideChat = true;
    std::optional<Uuid> selected;
    std::vector<std::string> calls;

    bool isLiveResponse(const TessalNotificationResponseID& id) const override { return live.contains(id); }
    bool canOpenSideChatFrom(const Uuid&) const override { return mayStartSideChat; }
    void selectChatWithProject(const Uuid& id) override { selected = id; }
    std::optional<Uuid> startSideChat(const Uuid& id) override {
        // Logged before the decision, so a refused start leaves an entry too.
        calls.push_back("start " + id.text());
        return mayStartSideChat ? std::optional(Uuid::random()) : std::nullopt;
    }
    void closeSideChatWindow(const Uuid& id) override { calls.push_back("close " + id.text()); }
};

class ConversationWindowsModel : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = "Trip plans";
        chat.updatedAt = Date::now();
        chat.messages = {ChatMessage::make("user", "Hello"), ChatMessage::make("assistant", "Hi.")};
        host.conversations.push_back(chat);
    }

    // Windows name their chat by the id's text, so the tests pass that and not the Uuid.
    QString chatText() const { return QString::fromStdString(host.conversations[0].id.text()); }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalSidebarState sidebar;
    TessalComposerModel composer{defaults};
    TessalComposerAttachmentState attachments;
    TessalWorkspaceState workspace{defaults};
    TessalAgentToolsModel computerWork;
    TessalScheduledTasksModel tasks;
    TessalAppNavigationState navigation;
    // This host has a chat list of its own, which the actions work on; the windows and the chats'
    // model use host.chatList instead.
    FakeChatActionsHost actionsHost{sidebar};
    // The models here are given the addresses of other members, so each must be declared below
    // those it receives. Destruction runs in reverse and removes a user before what it uses.
    TessalChatActionsState actions{
        actionsHost,
        {executor, run, defaults, &actionsHost.chatList, &actionsHost.quit, &actionsHost.statusLines, &sidebar,
         &composer, &attachments, &workspace, &computerWork, &tasks, &navigation}};
    TessalModelSelectionModel modelSelection;
    FakeConversationWindowsHost host;
    // The main window's gate is the chats' model's, over the same chats.
    OpenChatsHost chatsHost;
    TemporaryDirectory folder;
    TessalQuitState quit;
    TessalStatusLines statusLines;
    // Its store is a file in the temporary folder, which is declared above and therefore removed
    // only after the history has gone.
    TessalHistorySaves history{
        chatsHost,
        {executor, std::make_shared<ManualSleeper>(), TessalConversationHistoryStore{folder / "conversations.json"},
         &host.chatList, &quit, &statusLines}};
    TessalVoiceModel voice;
    TessalModelDownloads downloads;
    TessalConversationsModel conversations{
        chatsHost,
        {executor, run, &host.chatList, &quit, &history, nullptr, &actions, &navigation, &statusLines, &sidebar,
         &composer, &attachments, &workspace, &computerWork, &voice, &modelSelection, &downloads}};
    TessalConversationWindowsModel windows{host, {executor, &host.chatList, &conversations, &actions, &modelSelection}};
};

TEST_F(ConversationWindowsModel, AWindowReadsItsChatThroughTheHost) {
    EXPECT_TRUE(windows.exists(chatText()));
    EXPECT_FALSE(windows.exists(QString::fromStdString(Uuid::random().text())));
    EXPECT_FALSE(windows.exists(QStringLiteral("not an id")));
    EXPECT_EQ(windows.title(chatText()), "Trip plans");
    // Text that is no id gets the application's name as its title, not an empty one.
    EXPECT_EQ(windows.title(QStringLiteral("not an id")), "Tessal");
    // The window's title is the chat's stored title on one line.
    for (const auto& row : hostileTitles()) {
        // The stored title changes without a chatsChanged(), and title() still gives the new one:
        // it goes by the list as it is at the call.
        host.conversations[0].title = row.stored;
        EXPECT_EQ(windows.title(chatText()).toStdString(), row.shown) << row.what;
    }
    host.conversations[0].title = "Trip plans";

    auto* messages = qobject_cast<TessalConversationMessagesModel*>(windows.messages(chatText()));
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->count(), 2);
    EXPECT_EQ(windows.messages(chatText()), messages) << "one model per window";
    host.conversations[0].messages.push_back(ChatMessage::make("user", "And tomorrow?"));
    // The message was added straight to the list, so the windows are told before the count is read
    // again: 2 + 1 = 3. The messages model obtained earlier takes up the change, so a window can
    // keep its pointer.
    windows.chatsChanged();
    EXPECT_EQ(messages->count(), 3);

    const auto reply = host.conversations[0].messages[1].id;
    const auto replyText = QString::fromStdString(reply.text());
    EXPECT_FALSE(windows.isResponseLive(chatText(), replyText));
    // Whether a response is live is for the host to say. Once this pair of chat and message ids is
    // entered, the question that gave false above gives true.
    host.live.insert({host.conversations[0].id, reply});
    EXPECT_TRUE(windows.isResponseLive(chatText(), replyText));
}

TEST_F(ConversationWindowsModel, OpeningInTheMainWindowAsksTheGateFirst) {
    composer.setDraft("Unsent");  // an unsent draft holds the main window
    // The windows learn of the draft through the chats' model, which was given this same composer.
    EXPECT_FALSE(windows.canOpenInMain(chatText()));
    EXPECT_FALSE(windows.openInMain(chatText()));
    // Nothing was selected, so the refusal came before the host was asked to change the chat.
    EXPECT_EQ(host.selected, std::nullopt);

    composer.setDraft({});
    EXPECT_TRUE(windows.openInMain(chatText()));
    EXPECT_EQ(host.selected, host.conversations[0].id);
    EXPECT_FALSE(windows.openInMain(QStringLiteral("not an id")));
}

TEST_F(ConversationWindowsModel, SideChatsStartAndEndThroughTheHost) {
    EXPECT_TRUE(windows.canCreateSideChat(chatText()));
    EXPECT_FALSE(windows.newSideChat(chatText()).isEmpty());
    host.mayStartSideChat = false;
    EXPECT_FALSE(windows.canCreateSideChat(chatText()));
    // The host refuses and returns no id, which the window receives as empty text.
    EXPECT_TRUE(windows.newSideChat(chatText()).isEmpty());
    windows.windowClosed(chatText());
    const auto id = host.conversations[0].id.text();
    // The refused start is listed as well: newSideChat() passes the request on and leaves the
    // decision to the host. The two canCreateSideChat() calls add no entry, since asking starts
    // nothing.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"start " + id, "start " + id, "close " + id}));
}

}  // namespace
}  // namespace tessal::test
