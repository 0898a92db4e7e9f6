#pragma once

// The application's side of the notification feed: its inputs (the chats that are not
// archived, what runs now, finished scheduled runs, the agent's and the plug-ins'
// pending requests), reading it, marking entries read, and going to what an entry is
// about. It builds the panel's list (`feed`) and marks it dirty whenever an input it
// watches changes; the read set and the storage warning are its `store`'s. Main thread
// only.

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalAgentRequestsModel.h"
#include "TessalApp/Basics/TessalAgentQuestionPort.h"
#include "TessalApp/Basics/TessalNotificationResponseID.h"
#include "TessalApp/Notifications/TessalNotificationFeed.h"
#include "TessalApp/Notifications/TessalNotificationFeedModel.h"
#include "TessalApp/Notifications/TessalNotificationID.h"
#include "TessalApp/Notifications/TessalNotificationsHost.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"
#include "TessalConversation/Interactions/TessalConversationInteractions.h"

namespace tessal {

class TessalScheduledRunState;

class MCPConnectionsModel;
class MainExecutor;
class TessalAppNavigationState;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalQuitState;
class TessalScheduledTasksModel;
class TessalSidebarState;
class TessalVoiceModel;
class TessalWorkspaceState;

class TessalNotifications : public QObject {
    Q_OBJECT
    // The panel's list and the bell's count.
    Q_PROPERTY(tessal::TessalNotificationFeedModel* feed READ feed CONSTANT)
    // The read set, its storage warning and the panel's Retry.
    Q_PROPERTY(tessal::TessalNotificationsModel* store READ store CONSTANT)
public:
    using Interactions = TessalConversationInteractions<TessalAgentQuestionPort>;
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        std::shared_ptr<Interactions> interactions;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        // Whose reply a pending question or approval is.
        TessalAgentRequestsModel* requests = nullptr;
        TessalNotificationsModel* store = nullptr;
        TessalSidebarState* sidebar = nullptr;
        MCPConnectionsModel* mcpConnections = nullptr;
        TessalScheduledTasksModel* scheduledTasks = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalVoiceModel* voice = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalComposerAttachmentState* attachments = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };
    // Builds the feed, records the pending plug-in review and watches the inputs it
    // knows; the chats and the selection are the owner's to connect to `feed()->invalidate`.
    TessalNotifications(TessalNotificationsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // The panel's list and the bell's count.
    TessalNotificationFeedModel* feed() const { return feed_; }
    TessalNotificationsModel* store() const { return with_.store; }

    // The feed as it is now, all groups' entries in order; an entry is found again by its
    // identity only.
    std::vector<TessalNotificationItem> items() const;
    // The grouped feed over the chats that are not archived and what runs now. Each chat
    // is read again only once it changed (its revision in the chat list): a change in one
    // chat reads no other.
    std::vector<TessalNotificationGroup> groups(Date now) const;
    // How many times a chat was read for the feed.
    std::size_t chatReads() const { return chatReads_; }
    TessalNotificationRuntime runtime() const;
    // Unread entries that are not running: the bell's dot.
    int unreadCount() const;
    // The live agent-task responses a plug-in review may belong to.
    std::unordered_set<TessalNotificationResponseID> developmentOwners() const;
    // Whether the entry counts as read afterwards: false for one that left the feed or
    // during the shut-down; true without storing for one read already or still running.
    bool markRead(const TessalNotificationID& id);
    // Goes to what the entry is about (the reply and its activity, the scheduled tasks,
    // the plug-ins page) and marks it read; false when it cannot.
    bool open(const TessalNotificationItem& item);
    // The chat a response entry opens in a window of its own, marking the entry read;
    // none for other entries, a deleted chat, an entry that left the feed, or at quit.
    std::optional<Uuid> windowTarget(const TessalNotificationItem& item);

private:
    void observeInputs();
    void recordReview();
    TessalNotificationFeedModel* makeFeed();
    std::vector<TessalNotificationItem> scheduledItems() const;
    bool isInFeed(const TessalNotificationID& id) const;
    bool isSelected(const TessalNotificationItem& item) const;
    const Conversation* selectedChat() const;
    // Whether a question or approval of the running agent task may pull the main window
    // to its chat although the window may not switch chats otherwise.
    bool canOpenWorkAttention(const TessalNotificationResponseID& target) const;

    // What the feed read of one chat, kept while the chat's revision is the same.
    struct ReadChat {
        std::uint64_t revision = 0;
        TessalNotificationChatReplies replies;
        TessalNotificationPreviews previews;
    };
    const ReadChat& readChat(const Conversation& chat) const;
    // What was read of the chats that are not archived, in the list's order; what was read
    // of chats no longer in the list is let go.
    std::vector<const TessalNotificationChatReplies*> shownChats() const;

    TessalNotificationsHost& host_;
    Collaborators with_;
    TessalNotificationFeedModel* feed_ = nullptr;
    mutable std::unordered_map<Uuid, ReadChat> read_;
    mutable std::size_t chatReads_ = 0;
};

}  // namespace tessal
