/*
 * Drives the notification centre through opening, marking read, refusing and rebuilding, with real
 * models around it and fakes for the two hosts. The fixture fills the chat list, commits the
 * finished replies and then builds the centre on pointers to its own members. Tests change those
 * members directly and read the result from the centre, its feed and the calls the host recorded.
 * The last test also counts chat reads and compares the feed, after each change, with a list built
 * from scratch.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Platform/Clock.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Notifications/TessalNotificationFeedModel.h"
#include "TessalApp/Notifications/TessalNotifications.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

// The notification centre over saved chats with finished replies, the agent's requests with
// nothing pending, and a stand-in of the application whose selection follows the centre's
// requests, with a gate on switching chats.

namespace tessal::test {
namespace {

// Selecting writes to the same chat list the centre reads, so a request to switch chats has a
// visible effect. Each request is also logged as text, which lets a test check order as well as
// content.
class FakeNotificationsHost : public TessalNotificationsHost {
public:
    explicit FakeNotificationsHost(TessalChatList& chats) : chats_(chats) {}

    bool mayOpenInMain = true;
    std::unordered_set<TessalNotificationResponseID> live;
    std::vector<std::string> calls;

    bool isImportingAttachments() const override { return false; }
    bool isLiveResponse(const TessalNotificationResponseID& id) const override { return live.contains(id); }
    // A closed gate blocks switching to another chat, but the chat already selected can still be
    // opened.
    bool canOpenSideChatInMain(const Uuid& id) const override { return chats_.isSelected(id) || mayOpenInMain; }
    void selectChatWithProject(const Uuid& id) override {
        chats_.setSelectedID(id);
        calls.push_back("select " + id.text());
    }
    void openActivityPanel(const Uuid&, const Uuid& messageID) override {
        calls.push_back("activity " + messageID.text());
    }

private:
    TessalChatList& chats_;
};

// No scheduled run asks for anything.
class QuietRequestsHost : public TessalAgentRequestsHost {
public:
    std::optional<ScheduledRun> reviewableScheduledRun() const override { return std::nullopt; }
    void hideScheduledTasks() override {}
    std::optional<std::string> fallbackWorkspacePath() const override { return std::nullopt; }
};

// Members are declared in dependency order, as several take references or pointers to earlier
// ones. The centre comes last and so is destroyed first, while the models it points to still
// exist.
class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        for (const auto* title : {"First", "Second"}) {
            Conversation chat;
            chat.id = Uuid::random();
            chat.title = title;
            chat.mode = "Chat";
            chat.updatedAt = Date::now();
            ResponseActivity activity(Date::now());
            // Finishing the activity as completed is what makes the reply a completed entry and
            // not a working one.
            activity.finish(ResponseActivity::State::completed, Date::now());
            chat.messages = {ChatMessage::make("user", "Hello"),
                             ChatMessage(Uuid::random(), "assistant", "Hi.", std::move(activity))};
            chats.items().push_back(std::move(chat));
        }
        // Committed before the centre is built, so each test starts with two unread entries, one
        // for each chat.
        notifications.commitResponses(chats.chats());
        centre = std::make_unique<TessalNotifications>(
            host, TessalNotifications::Collaborators{executor, run, interactions, &chats, &quitState, &requests,
                                                     &notifications, &sidebar, &mcp, &scheduledTasks, &navigation,
                                                     &voice, &composer, &attachments, &workspace, &computerWork});
    }

    // Finds an entry by its chat, so tests don't depend on the order of the list. The reference
    // points into the given list, so callers copy the entry or use it within the same expression.
    const TessalNotificationItem& entryOf(const std::vector<TessalNotificationItem>& items, std::size_t chat) {
        const auto& id = chats.items()[chat].id;
        for (const auto& item : items)
            if (const auto* response = item.id.target.responseID(); response && response->conversationID == id)
                return item;
        ADD_FAILURE() << "no entry for chat " << chat;
        return items.front();
    }

    // Shared by the foreground run, the interactions and the centre. No test here steps it.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // Settings stay in memory, so a run neither reads nor changes those of the user.
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    std::shared_ptr<TessalNotifications::Interactions> interactions =
        TessalNotifications::Interactions::create(executor, defaults, std::make_shared<ManualClock>());
    TessalChatList chats;
    TessalQuitState quitState;
    FakeNotificationsHost host{chats};
    TessalStatusLines statusLines;
    QuietRequestsHost requestsHost;
    TessalAgentRequestsModel requests{requestsHost, {executor, run, interactions, &chats, &quitState, &statusLines}};
    TessalNotificationsModel notifications;
    TessalSidebarState sidebar;
    MCPConnectionsModel mcp;
    TessalScheduledTasksModel scheduledTasks;
    TessalAppNavigationState navigation;
    TessalVoiceModel voice;
    TessalComposerModel composer{defaults};
    TessalComposerAttachmentState attachments;
    TessalWorkspaceState workspace{defaults};
    TessalAgentToolsModel computerWork;
    std::unique_ptr<TessalNotifications> centre;
};

TEST_F(Notifications, OpeningAReplyEntrySelectsItsChatShowsItsActivityAndMarksItRead) {
    EXPECT_EQ(centre->items().size(), 2u);
    EXPECT_EQ(centre->unreadCount(), 2);
    const auto item = entryOf(centre->items(), 1);
    // Starting on settings makes the later check meaningful: the workspace can be showing only
    // because open moved there.
    navigation.setDestination(TessalAppDestination::settings);

    EXPECT_TRUE(centre->open(item));

    EXPECT_EQ(chats.selectedID(), chats.items()[1].id);
    EXPECT_EQ(navigation.destination(), TessalAppDestination::workspace);
    // The chat is selected before its activity panel opens. Message 1 is the assistant's reply, as
    // message 0 is the user's.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"select " + chats.items()[1].id.text(),
                                                    "activity " + chats.items()[1].messages[1].id.text()}));
    EXPECT_EQ(centre->unreadCount(), 1);
    // Reading an entry keeps it in the list and changes its mark, so the unread count drops from 2
    // to 1.
    EXPECT_TRUE(entryOf(centre->items(), 1).isRead);
}

TEST_F(Notifications, RefusesWhatItCannotOpen) {
    const auto item = entryOf(centre->items(), 0);
    // The main window may not switch chats now.
    host.mayOpenInMain = false;
    // A refused open must have no side effects: nothing is selected and the entry stays unread.
    EXPECT_FALSE(centre->open(item));
    EXPECT_EQ(chats.selectedID(), std::nullopt);
    EXPECT_EQ(centre->unreadCount(), 2);
    // A window of its own still opens it.
    EXPECT_EQ(centre->windowTarget(item), chats.items()[0].id);
    // Asking for a window target also marks the entry read.
    EXPECT_EQ(centre->unreadCount(), 1);

    // An entry whose chat has gone has left the feed.
    const auto other = entryOf(centre->items(), 1);
    // The gate is open again, so the refusals below can come only from the missing chat.
    host.mayOpenInMain = true;
    // The chat is erased without an announcement, so the centre must check the present list and
    // not rely on being told. The entry was copied beforehand and is now stale.
    chats.items().erase(chats.items().begin() + 1);
    EXPECT_FALSE(centre->open(other));
    EXPECT_EQ(centre->windowTarget(other), std::nullopt);
    EXPECT_FALSE(centre->markRead(other.id));
}

TEST_F(Notifications, NothingOpensOrIsStoredWhileQuitting) {
    const auto item = entryOf(centre->items(), 0);
    // The gate is still open and the chat still exists, so quitting alone causes all three
    // refusals.
    quitState.beginQuit();
    EXPECT_FALSE(centre->open(item));
    EXPECT_EQ(centre->windowTarget(item), std::nullopt);
    EXPECT_FALSE(centre->markRead(item.id));
    EXPECT_EQ(centre->unreadCount(), 2);
}

TEST_F(Notifications, LeavesArchivedChatsOutAndRebuildsTheFeedWhenTheSidebarChanges) {
    for (const auto& chat : chats.items()) sidebar.registerConversation(chat.id);
    centre->feed()->rebuild();
    EXPECT_EQ(centre->feed()->unreadCount(), 2);
    auto organization = sidebar.sidebarOrganization();
    organization.archiveConversations({chats.items()[0].id});
    // The organization was edited as a copy, so the sidebar learns of the archived chat here, and
    // this call marks the feed dirty.
    sidebar.setSidebarOrganization(std::move(organization));

    EXPECT_TRUE(centre->feed()->isDirty());
    centre->feed()->rebuild();
    EXPECT_EQ(centre->feed()->unreadCount(), 1);
    ASSERT_EQ(centre->items().size(), 1u);
    // Archiving leaves the chat in the list, so index 1 still means the second chat.
    EXPECT_EQ(centre->items().front().id.target.responseID()->conversationID, chats.items()[1].id);
}

// The feed follows the chats that change: a change in one chat reads that chat again and
// no other, and what the feed lists is what a build from every chat lists, whatever changed.
TEST_F(Notifications, AChangeInOneChatReadsOnlyThatChatAndTheFeedIsAsIfBuiltFromAll) {
    for (const auto* title : {"Third", "Fourth", "Fifth"}) {
        Conversation chat = chats.items().front();
        chat.id = Uuid::random();
        chat.title = title;
        // The copies need message identifiers of their own as well as a new chat identifier, so
        // their replies are distinct from the first chat's.
        for (auto& message : chat.messages) message.id = Uuid::random();
        chats.items().push_back(std::move(chat));
    }
    notifications.commitResponses(chats.chats());
    for (const auto& chat : chats.items()) sidebar.registerConversation(chat.id);
    // Both lambdas look up the index when called, so after a deletion the same index can mean
    // another chat.
    const auto id = [this](std::size_t chat) { return chats.items()[chat].id; };
    const auto replyOf = [this](std::size_t chat) { return chats.items()[chat].messages.back().id; };
    centre->feed()->rebuild();
    // The count is a running total, so 5 also shows that no chat was read before this rebuild.
    EXPECT_EQ(centre->chatReads(), 5u) << "every chat once";

    Uuid running;
    const struct {
        const char* name;
        std::function<void()> change;
        std::size_t reads;
    } rows[] = {
        {"a new message",
         [&] {
             auto* chat = chats.edit(id(0));
             chat->messages.push_back(ChatMessage::make("user", "Again"));
             running = Uuid::random();
             chat->messages.emplace_back(running, "assistant", "", ResponseActivity(Date::now()));
             // The host must report the reply as live before the change is announced, as its
             // activity has not finished.
             host.live.insert({id(0), running});
             chats.announce(id(0));
         },
         1},
        {"a reply's end",
         [&] {
             auto* reply = chats.editMessage(id(0), running);
             reply->content = "Done.";
             reply->activity->finish(ResponseActivity::State::completed, Date::now());
             host.live.clear();
             chats.announce(id(0));
             notifications.commitResponses(chats.chats());
         },
         1},
        {"a rename",
         [&] {
             chats.edit(id(1))->title = "Renamed";
             // No chat is named in this announcement, yet one read is expected, so the feed must
             // find the edited chat without reading all five.
             chats.announce();
         },
         1},
        {"a read mark",
         [&] {
             // A read mark changes the feed but no chat's content, so it must be applied without
             // reading a chat.
             ASSERT_TRUE(notifications.markRead(
                 {{TessalNotificationTarget::response({id(2), replyOf(2)}), TessalNotificationKind::completed()}}));
         },
         0},
        {"a deletion",
         [&] {
             chats.items().erase(chats.items().begin() + 3);
             chats.announce();
         },
         0},
        {"an archived chat",
         [&] {
             auto organization = sidebar.sidebarOrganization();
             // The deletion moved the fifth chat to index 3, so that is the one archived.
             organization.archiveConversations({id(3)});
             sidebar.setSidebarOrganization(std::move(organization));
         },
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = centre->chatReads();
        row.change();
        EXPECT_TRUE(centre->feed()->isDirty());
        centre->feed()->rebuild();
        // Taking the difference limits the check to this row's change.
        EXPECT_EQ(centre->chatReads() - before, row.reads);

        // The reference list is built from all chats that aren't archived, with nothing reused
        // from the feed. Comparing whole lists covers order and read marks as well as which
        // entries exist.
        std::vector<Conversation> shown;
        for (const auto& chat : chats.chats())
            if (!sidebar.sidebarOrganization().isConversationArchived(chat.id)) shown.push_back(chat);
        std::vector<TessalNotificationItem> whole;
        for (auto& group : notifications.groups(shown, centre->runtime(), {Date::now(), {}}))
            for (auto& item : group.items) whole.push_back(std::move(item));
        EXPECT_EQ(centre->feed()->items(), whole);
        EXPECT_EQ(centre->items(), whole);
    }
    // Three chats remain visible: the first with two replies, the renamed second and the third
    // with one each, 2 + 1 + 1 = 4.
    EXPECT_EQ(centre->feed()->items().size(), 4u) << "a chat deleted, one archived, one with two replies";
}

}  // namespace
}  // namespace tessal::test
