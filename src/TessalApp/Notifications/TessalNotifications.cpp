/*
 * Gathers saved replies, running work, open questions and approvals, and finished scheduled runs
 * into one list of notifications, and acts when one is opened or marked read. Changes in the
 * inputs only mark the feed dirty; the feed then calls back into groups(), which reads chats
 * through a cache kept by revision and adds a fresh runtime() snapshot. A plug-in review takes a
 * longer way: recordReview() stores its target and time, and runtime() reads them back. The
 * actions look the entry up in a newly built list first, because the caller's copy may be stale.
 * Once the app is quitting, nothing is opened or newly marked.
 */
#include "TessalApp/Notifications/TessalNotifications.h"

#include <QPointer>
#include <algorithm>

#include "Platform/MainExecutor.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Attachments/TessalUnsentWork.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Notifications/TessalNotificationFeedModel.h"
#include "TessalApp/Notifications/TessalNotificationsModel.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

namespace {

// The result points into `chats`, so it holds only until that vector changes. Null when no chat
// has the id.
const Conversation* findNotifiedChat(const std::vector<Conversation>& chats, const Uuid& id) {
    const auto found =
        std::find_if(chats.begin(), chats.end(), [&id](const Conversation& chat) { return chat.id == id; });
    return found == chats.end() ? nullptr : &*found;
}

TessalNotificationContent attentionContent(const Conversation& chat, std::string preview) {
    // The project path wins over the workspace path; with neither, the content has no path.
    return {chat.title, std::move(preview), chat.projectPath ? chat.projectPath : chat.workspacePath};
}

}  // namespace

TessalNotifications::TessalNotifications(TessalNotificationsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {
    // The feed must exist before observeInputs(), which connects the inputs to it and invalidates
    // it at once.
    feed_ = makeFeed();
    observeInputs();
    // What the feed lists reads whether a scheduled run executes.
    if (with_.scheduledRun)
        connect(with_.scheduledRun, &TessalScheduledRunState::changed, feed_, &TessalNotificationFeedModel::invalidate);
}

const Conversation* TessalNotifications::selectedChat() const {
    const auto selected = with_.chats->selectedID();
    return selected ? findNotifiedChat(with_.chats->chats(), *selected) : nullptr;
}

// Reads a chat again only when its revision has moved. Asked five times at revision 7, it reads
// once; the first call at revision 8 reads again, with the preview cache at hand, and then drops
// the previews that read did not use. shownChats() keeps pointers to the returned entries while it
// adds others, so the map must not move its entries as it grows.
const TessalNotifications::ReadChat& TessalNotifications::readChat(const Conversation& chat) const {
    const auto revision = with_.chats->revision(chat.id);
    auto [entry, added] = read_.try_emplace(chat.id);
    if (added || entry->second.revision != revision) {
        entry->second.revision = revision;
        entry->second.replies = TessalNotificationChatReplies::of(chat, &entry->second.previews);
        entry->second.previews.dropUnused();
        ++chatReads_;
    }
    return entry->second;
}

std::vector<const TessalNotificationChatReplies*> TessalNotifications::shownChats() const {
    const auto& chats = with_.chats->chats();
    const auto& organization = with_.sidebar->sidebarOrganization();
    std::vector<const TessalNotificationChatReplies*> shown;
    shown.reserve(chats.size());
    for (const auto& chat : chats) {
        // Archived chats are read too, though they are not listed: the clean-up below relies on
        // each chat in the list having an entry.
        const auto& read = readChat(chat);
        if (!organization.isConversationArchived(chat.id)) shown.push_back(&read.replies);
    }
    // Every chat is read now; what else is kept belongs to chats that left the list.
    if (read_.size() > chats.size()) {
        std::unordered_set<Uuid> kept;
        for (const auto& chat : chats) kept.insert(chat.id);
        std::erase_if(read_, [&kept](const auto& entry) { return !kept.contains(entry.first); });
    }
    return shown;
}

std::vector<TessalNotificationGroup> TessalNotifications::groups(Date now) const {
    // These pointers lead into the read cache. runtime() goes through the same cache, and as the
    // chats have not changed in between, it finds the entries current and does not rewrite them.
    const auto shown = shownChats();
    return with_.store->groups(shown, runtime(), {now, {}});
}

std::vector<TessalNotificationItem> TessalNotifications::items() const {
    std::vector<TessalNotificationItem> items;
    for (auto& group : groups(Date::now()))
        for (auto& item : group.items) items.push_back(std::move(item));
    return items;
}

// Builds the whole list again on each call. Running replies are left out of the count, in line
// with markRead(), which does not store them.
int TessalNotifications::unreadCount() const {
    const auto all = items();
    return static_cast<int>(std::count_if(
        all.begin(), all.end(), [](const TessalNotificationItem& item) { return !item.isRead && !item.isLive(); }));
}

TessalNotificationRuntime TessalNotifications::runtime() const {
    TessalNotificationRuntime runtime;
    const auto& chats = with_.chats->chats();
    for (const auto& chat : chats)
        for (const auto& reply : readChat(chat).replies.replies)
            if (reply.state == ResponseActivity::State::working && host_.isLiveResponse({chat.id, reply.messageID}))
                runtime.liveResponses.insert({chat.id, reply.messageID});

    const auto& organization = with_.sidebar->sidebarOrganization();
    // Null for an archived chat as well as for a missing one, so neither can raise an attention.
    const auto shownChat = [&chats, &organization](const Uuid& id) -> const Conversation* {
        const auto* chat = findNotifiedChat(chats, id);
        return chat && !organization.isConversationArchived(id) ? chat : nullptr;
    };
    const auto live = [this](const TessalNotificationResponseID& id) { return host_.isLiveResponse(id); };

    // The agent's question.
    const auto& interactions = *with_.interactions;
    const auto& question = interactions.pendingUserInput();
    const auto& questionSeen = interactions.userInputObservedAt();
    const auto& questionChat = interactions.userInputConversationID();
    const auto& questionGeneration = interactions.userInputGeneration();
    // The question is listed only when all four values are there and agree: its generation must
    // lead to a reply, in the chat the question names, that still owns the interactive work and is
    // live. A question left over from an earlier run fails one of these and is not shown.
    if (question && questionSeen && questionChat && questionGeneration) {
        const auto owner = with_.foregroundRun->responseForGeneration(*questionGeneration);
        if (owner && owner->conversationID == *questionChat && with_.requests->ownsInteractiveWorkResponse(*owner) &&
            live({owner->conversationID, owner->messageID}))
            if (const auto* chat = shownChat(owner->conversationID))
                runtime.attentions.push_back(
                    {TessalNotificationTarget::response({owner->conversationID, owner->messageID}), question->id,
                     attentionContent(
                         *chat, question->questions.empty() ? std::string() : question->questions.front().question),
                     *questionSeen});
    }
    // The command approval.
    const auto& approval = interactions.pendingCommandApproval();
    const auto& approvalSeen = interactions.commandObservedAt();
    // The owner comes from the requests here, not from a generation as for the question; it must
    // still be live and its chat shown.
    if (approval && approvalSeen)
        if (const auto owner = with_.requests->commandApprovalOwner(); owner && live(*owner))
            if (const auto* chat = shownChat(owner->conversationID))
                runtime.attentions.push_back(
                    {TessalNotificationTarget::response(*owner), approval->id,
                     attentionContent(*chat, TessalAppText::string("notificationApprovalRequested",
                                                                   "A project command needs your approval.")),
                     *approvalSeen});
    // The plug-in review, as first seen.
    const auto& review = with_.mcpConnections->pendingReview();
    const auto& observation = with_.store->reviewObservation();
    // The ids must match, or a new review would take the target and time noted for the one before
    // it. Until recordReview() has noted the new review, it is not listed.
    if (review && observation && observation->requestID == review->id) {
        const std::string preview =
            TessalAppText::string("notificationPluginApprovalRequested", "A plugin action needs your review.");
        // A review aimed at the plug-ins page belongs to no chat, so it needs no live reply and
        // carries no path. One aimed at a reply vanishes when that reply stops being live or its
        // chat is archived.
        if (observation->target.isPlugins()) {
            runtime.attentions.push_back({TessalNotificationTarget::plugins(),
                                          review->id,
                                          {TessalAppText::string("pluginsTitle", "Plugins"), preview, std::nullopt},
                                          observation->observedAt});
        } else if (const auto* owner = observation->target.responseID(); owner && live(*owner)) {
            if (const auto* chat = shownChat(owner->conversationID))
                runtime.attentions.push_back(
                    {observation->target, review->id, attentionContent(*chat, preview), observation->observedAt});
        }
    }
    runtime.scheduledItems = scheduledItems();
    return runtime;
}

std::vector<TessalNotificationItem> TessalNotifications::scheduledItems() const {
    std::vector<TessalNotificationItem> items;
    const auto& committed = with_.scheduledTasks->committedTerminalRunIDs();
    for (const auto& task : with_.scheduledTasks->tasks()) {
        // Only the last run of a task is looked at, so a newer run takes the place of an older
        // result. The run must also be among the committed ones and have a finish time, which
        // becomes the item's date.
        const auto& run = task.progress.lastRun;
        // A run that opened a chat is told of by that chat's reply.
        if (!run || run->output.conversationID || !committed.count(run->id) || !run->output.finishedAt) continue;
        // A run in another state, such as running, gives no item.
        if (run->state != TessalScheduledTaskRunState::completed && run->state != TessalScheduledTaskRunState::failed)
            continue;
        items.push_back({{TessalNotificationTarget::scheduledRun({task.id, run->id}),
                          run->state == TessalScheduledTaskRunState::completed ? TessalNotificationKind::completed()
                                                                               : TessalNotificationKind::failed()},
                         {task.definition.title, TessalScheduledTaskLabels::outcomeText(run->output),
                          task.definition.context.projectPath},
                         *run->output.finishedAt,
                         false});
    }
    return items;
}

// Finds the replies a plug-in review without an owner could belong to: the foreground development
// reply and the chat of a running scheduled task. recordReview() trusts the answer only when there
// is exactly one.
std::unordered_set<TessalNotificationResponseID> TessalNotifications::developmentOwners() const {
    std::vector<TessalNotificationResponseID> candidates;
    const auto& run = *with_.foregroundRun;
    auto development = run.developmentResponse();
    // Falls back to the active reply when the run is developing but names no development reply.
    if (!development && run.isDeveloping()) development = run.activeResponse();
    if (development) candidates.push_back({development->conversationID, development->messageID});
    if (TessalScheduledRunState::running(with_.scheduledRun))
        if (const auto active = with_.scheduledTasks->activeTaskID())
            for (const auto& task : with_.scheduledTasks->tasks()) {
                const auto& last = task.progress.lastRun;
                // Only the active task counts, and only when it is not in chat mode and its last
                // run is still running and has a chat.
                if (task.id != *active || task.definition.context.mode == TessalScheduledTaskMode::chat || !last ||
                    last->state != TessalScheduledTaskRunState::running || !last->output.conversationID)
                    continue;
                // The run names its chat but no message is taken from it, so the chat's last
                // message stands for the running reply; an empty chat gives no candidate.
                if (const auto* chat = findNotifiedChat(with_.chats->chats(), *last->output.conversationID);
                    chat && !chat->messages.empty())
                    candidates.push_back({chat->id, chat->messages.back().id});
            }
    // The set merges the same reply found in both ways, so it counts as one owner, and candidates
    // that are not live drop out.
    std::unordered_set<TessalNotificationResponseID> owners;
    for (const auto& candidate : candidates)
        if (host_.isLiveResponse(candidate)) owners.insert(candidate);
    return owners;
}

void TessalNotifications::recordReview() {
    if (with_.quitState->isQuitting()) return;
    const auto& review = with_.mcpConnections->pendingReview();
    // With no review pending the store is given no id. The target is passed as a function that
    // refers to `review` and reads through it, so it may run only during this call and only when
    // there is a review.
    with_.store->recordReview(
        review ? std::optional<Uuid>(review->id) : std::nullopt,
        [this, &review] {
            // The review names the reply it belongs to; without one, the one running
            // agent task, else the plug-ins page.
            if (review->owner)
                return TessalNotificationTarget::response({review->owner->conversationID, review->owner->messageID});
            // One live owner gets the review; with none, or with two, the choice would be a guess,
            // so the plug-ins page is the target.
            const auto owners = developmentOwners();
            return owners.size() == 1 ? TessalNotificationTarget::response(*owners.begin())
                                      : TessalNotificationTarget::plugins();
        },
        Date::now());
}

void TessalNotifications::observeInputs() {
    QPointer<TessalNotifications> weak(this);
    // What the read set may keep besides the saved replies.
    with_.store->showableExtras = [weak] {
        std::vector<std::pair<TessalNotificationID, Date>> extras;
        // The store holds this function and may call it after this object is gone; it then gets an
        // empty list.
        if (!weak) return extras;
        const auto runtime = weak->runtime();
        for (const auto& item : runtime.scheduledItems) extras.emplace_back(item.id, item.date);
        // The attention's own id is part of the identity, so two questions asked in one reply are
        // read separately.
        for (const auto& attention : runtime.attentions)
            extras.emplace_back(
                TessalNotificationID{attention.target, TessalNotificationKind::attention({attention.attentionID})},
                attention.date);
        return extras;
    };
    // Connected before the feed's own connection to this signal further down. Qt calls slots in
    // the order they were connected, so the review is noted before the feed is marked dirty.
    connect(with_.mcpConnections, &MCPConnectionsModel::pendingReviewChanged, this, &TessalNotifications::recordReview);
    // Covers a review that was already pending before the connection was made.
    recordReview();

    // Every input marks the list dirty; it is built again once per turn of the loop.
    auto* feed = feed_;
    // The bare pointer is enough here because each connection below names the feed as its context,
    // and Qt drops the connection when the feed is destroyed.
    const auto invalidate = [feed] { feed->invalidate(); };
    connect(with_.store, &TessalNotificationsModel::changed, feed, invalidate);
    connect(with_.chats, &TessalChatList::changed, feed, invalidate);
    connect(with_.chats, &TessalChatList::selectionChanged, feed, invalidate);
    connect(with_.scheduledTasks, &TessalScheduledTasksModel::changed, feed, invalidate);
    connect(with_.mcpConnections, &MCPConnectionsModel::pendingReviewChanged, feed, invalidate);
    connect(with_.sidebar, &TessalSidebarState::changed, feed, invalidate);
    connect(with_.navigation, &TessalAppNavigationState::trackingSelectionChanged, feed, invalidate);
    // These subscriptions have no Qt context to end them with the feed, so a QPointer checks that
    // it still exists.
    with_.foregroundRun->subscribe([feed = QPointer<TessalNotificationFeedModel>(feed)](auto) {
        if (feed) feed->invalidate();
    });
    with_.interactions->subscribe([feed = QPointer<TessalNotificationFeedModel>(feed)](auto) {
        if (feed) feed->invalidate();
    });
    feed->invalidate();
}

// The sources call back into this object through `this`, and the feed is created with this object
// as its parent.
TessalNotificationFeedModel* TessalNotifications::makeFeed() {
    TessalNotificationFeedModel::Sources sources;
    sources.groups = [this](Date now) { return groups(now); };
    sources.isSelected = [this](const TessalNotificationItem& item) { return isSelected(item); };
    sources.projectName = [this](const std::string& path) {
        return with_.sidebar->sidebarOrganization().projectDisplayName(path);
    };
    sources.open = [this](const TessalNotificationItem& item) { return open(item); };
    sources.windowTarget = [this](const TessalNotificationItem& item) { return windowTarget(item); };
    sources.markRead = [this](const TessalNotificationID& id) { return markRead(id); };
    // Marks what the list holds at the moment of the call, not what the panel last drew.
    sources.markAllRead = [this] {
        if (!with_.quitState->isQuitting()) with_.store->markAllRead(items());
    };
    sources.canMark = [this] { return with_.store->storageWritable(); };
    sources.voiceBusy = [this] { return with_.voice->phase() != TessalVoicePhase::idle; };
    return new TessalNotificationFeedModel(std::move(sources), this);
}

// Tells whether the item's reply is the one now in view. Items for scheduled runs and the plug-ins
// page have no reply and are never selected.
bool TessalNotifications::isSelected(const TessalNotificationItem& item) const {
    const auto* response = item.id.target.responseID();
    if (!response || !with_.chats->isSelected(response->conversationID)) return false;
    // A tracked message in the same chat decides alone: the chat's other replies are then not
    // selected, not even the latest.
    if (const auto& tracking = with_.navigation->trackingSelection();
        tracking && tracking->conversationID == response->conversationID)
        return tracking->messageID == response->responseID;
    const auto* selected = selectedChat();
    if (!selected) return false;
    // Without tracking, the latest assistant message counts as selected. For user, assistant A,
    // assistant B, user, the walk from the end stops at B.
    for (auto message = selected->messages.rbegin(); message != selected->messages.rend(); ++message)
        if (message->role == "assistant") return message->id == response->responseID;
    return false;
}

bool TessalNotifications::isInFeed(const TessalNotificationID& id) const {
    const auto all = items();
    return std::any_of(all.begin(), all.end(), [&id](const TessalNotificationItem& item) { return item.id == id; });
}

// True means the entry needs no mark or the store accepted it; false means it has left the list,
// the app is quitting, or the store declined.
bool TessalNotifications::markRead(const TessalNotificationID& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto all = items();
    const auto found =
        std::find_if(all.begin(), all.end(), [&id](const TessalNotificationItem& item) { return item.id == id; });
    if (found == all.end()) return false;
    // A running reply is never stored as read: its finished notification is a new one.
    if (found->isRead || found->isLive()) return true;
    // Comes after the check above, so an entry already read still answers true while the app
    // quits.
    if (with_.quitState->isQuitting()) return false;
    return with_.store->markRead({id});
}

// Checks first, then navigates, then marks read. Each refusal returns before the mark, so an entry
// that could not be opened stays unread.
bool TessalNotifications::open(const TessalNotificationItem& item) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.quitState->isQuitting()) return false;
    // The panel may show an entry that has gone since it was drawn.
    if (!isInFeed(item.id)) return false;
    const auto& target = item.id.target;
    if (const auto* run = target.scheduledRunID()) {
        // Only the task's latest run is on its card; an older one has nothing to show.
        const auto tasks = with_.scheduledTasks->tasks();
        const bool latest = std::any_of(tasks.begin(), tasks.end(), [run](const TessalScheduledTask& task) {
            return task.id == run->taskID && task.progress.lastRun && task.progress.lastRun->id == run->runID;
        });
        if (!latest) return false;
        with_.navigation->setShowScheduledTasks(true);
    } else if (target.isPlugins()) {
        // The plug-ins page does not open while voice is in use.
        if (with_.voice->phase() != TessalVoicePhase::idle) return false;
        with_.voice->end(true);
        with_.navigation->setDestination(TessalAppDestination::plugins);
    } else if (const auto* response = target.responseID()) {
        const bool attention = item.id.kind.attentionID() != nullptr;
        // The host's usual rule decides first. Only a question or an approval has a second way in,
        // through the stricter checks of canOpenWorkAttention().
        if (!host_.canOpenSideChatInMain(response->conversationID) && !(attention && canOpenWorkAttention(*response)))
            return false;
        if (!with_.chats->isSelected(response->conversationID)) host_.selectChatWithProject(response->conversationID);
        // Selecting may not succeed, so the selection is read back; otherwise the workspace would
        // open on another chat and the entry would count as read.
        if (!with_.chats->isSelected(response->conversationID)) return false;
        with_.navigation->setDestination(TessalAppDestination::workspace);
        // A question or an approval shows in the chat itself, not in the activity panel.
        if (!attention) host_.openActivityPanel(response->conversationID, response->responseID);
    }
    // The result is ignored on purpose of the return value: the entry has been opened even if the
    // mark could not be stored.
    markRead(item.id);
    return true;
}

// Gives the caller the chat to show and leaves the selection in this window alone. Scheduled runs
// and plug-in entries have no chat and give none. The entry is marked read here, before the caller
// has shown anything.
std::optional<Uuid> TessalNotifications::windowTarget(const TessalNotificationItem& item) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (with_.quitState->isQuitting() || !isInFeed(item.id)) return std::nullopt;
    const auto* response = item.id.target.responseID();
    if (!response || !findNotifiedChat(with_.chats->chats(), response->conversationID)) return std::nullopt;
    markRead(item.id);
    return response->conversationID;
}

// Decides whether a question or approval may switch the main window to its chat although the
// host's usual rule says no. The target must be the very reply the foreground development run is
// working on; after that, each check can only refuse.
bool TessalNotifications::canOpenWorkAttention(const TessalNotificationResponseID& target) const {
    const auto& run = *with_.foregroundRun;
    const auto development = run.developmentResponse();
    if (!development || development->conversationID != target.conversationID ||
        development->messageID != target.responseID)
        return false;
    // A generating run whose route is foregroundOnly rules out the switch.
    if (run.isGenerating() && run.route().kind == TessalForegroundRunRoute::Kind::foregroundOnly) return false;
    if (!with_.computerWork->isIdle()) return false;
    if (with_.voice->phase() != TessalVoicePhase::idle) return false;
    // The running state and the active task are both asked, and either one is enough to refuse.
    if (TessalScheduledRunState::running(with_.scheduledRun) || with_.scheduledTasks->activeTaskID()) return false;
    // Nothing the user has typed, queued or attached may be dropped by the switch, nor an
    // attachment still waiting to be taken.
    if (composerHoldsUnsentWork(*with_.composer, *with_.attachments, selectedChat(), host_.isImportingAttachments()) ||
        !with_.attachments->pendingAttachments.empty())
        return false;
    return !with_.workspace->isLoadingWorkspace();
}

}  // namespace tessal
