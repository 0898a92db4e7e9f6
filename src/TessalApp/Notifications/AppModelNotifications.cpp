// The application model's side of the notification feed: its inputs (the chats that are
// not archived, what runs now, finished scheduled runs), reading it, marking entries
// read, and going to what an entry is about. Main thread only.

#include <algorithm>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Schedules/TessalScheduledTaskLabels.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

namespace {

const Conversation* findChat(const std::vector<Conversation>& chats, const Uuid& id) {
    const auto found =
        std::find_if(chats.begin(), chats.end(), [&id](const Conversation& chat) { return chat.id == id; });
    return found == chats.end() ? nullptr : &*found;
}

TessalNotificationContent attentionContent(const Conversation& chat, std::string preview) {
    return {chat.title, std::move(preview), chat.projectPath ? chat.projectPath : chat.workspacePath};
}

}  // namespace

std::vector<TessalNotificationGroup> AppModel::notificationGroups(Date now) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    const bool anyArchived = std::any_of(conversations_.begin(), conversations_.end(), [&](const Conversation& chat) {
        return organization.isConversationArchived(chat.id);
    });
    const TessalNotificationCalendarContext calendar{now, {}};
    if (!anyArchived) return notifications_->groups(conversations_, notificationRuntime(), calendar);
    std::vector<Conversation> shown;
    for (const auto& chat : conversations_)
        if (!organization.isConversationArchived(chat.id)) shown.push_back(chat);
    return notifications_->groups(shown, notificationRuntime(), calendar);
}

std::vector<TessalNotificationItem> AppModel::notificationItems() const {
    std::vector<TessalNotificationItem> items;
    for (auto& group : notificationGroups(Date::now()))
        for (auto& item : group.items) items.push_back(std::move(item));
    return items;
}

int AppModel::unreadNotificationCount() const {
    const auto items = notificationItems();
    return static_cast<int>(std::count_if(
        items.begin(), items.end(), [](const TessalNotificationItem& item) { return !item.isRead && !item.isLive(); }));
}

TessalNotificationRuntime AppModel::notificationRuntime() const {
    TessalNotificationRuntime runtime;
    for (const auto& chat : conversations_)
        for (const auto& message : chat.messages)
            if (message.role == "assistant" && message.activity &&
                message.activity->state() == ResponseActivity::State::working &&
                isResponseActivityLive(chat.id, message.id))
                runtime.liveResponses.insert({chat.id, message.id});

    const auto& organization = sidebarState_->sidebarOrganization();
    const auto shownChat = [this, &organization](const Uuid& id) -> const Conversation* {
        const auto* chat = findChat(conversations_, id);
        return chat && !organization.isConversationArchived(id) ? chat : nullptr;
    };
    const auto live = [this](const TessalNotificationResponseID& id) {
        return isResponseActivityLive(id.conversationID, id.responseID);
    };

    // The agent's question.
    const auto& question = interactions_->pendingUserInput();
    const auto& questionSeen = interactions_->userInputObservedAt();
    const auto& questionChat = interactions_->userInputConversationID();
    const auto& questionGeneration = interactions_->userInputGeneration();
    if (question && questionSeen && questionChat && questionGeneration) {
        const auto owner = foregroundRun_->responseForGeneration(*questionGeneration);
        if (owner && owner->conversationID == *questionChat && agentRequests_->ownsInteractiveWorkResponse(*owner) &&
            live({owner->conversationID, owner->messageID}))
            if (const auto* chat = shownChat(owner->conversationID))
                runtime.attentions.push_back(
                    {TessalNotificationTarget::response({owner->conversationID, owner->messageID}), question->id,
                     attentionContent(
                         *chat, question->questions.empty() ? std::string() : question->questions.front().question),
                     *questionSeen});
    }
    // The command approval.
    const auto& approval = interactions_->pendingCommandApproval();
    const auto& approvalSeen = interactions_->commandObservedAt();
    if (approval && approvalSeen)
        if (const auto owner = agentRequests_->notificationCommandOwner(); owner && live(*owner))
            if (const auto* chat = shownChat(owner->conversationID))
                runtime.attentions.push_back(
                    {TessalNotificationTarget::response(*owner), approval->id,
                     attentionContent(*chat, TessalAppText::string("notificationApprovalRequested",
                                                                   "A project command needs your approval.")),
                     *approvalSeen});
    // The plug-in review, as first seen.
    const auto& review = mcpConnections_->pendingReview();
    const auto& observation = notifications_->reviewObservation();
    if (review && observation && observation->requestID == review->id) {
        const std::string preview =
            TessalAppText::string("notificationPluginApprovalRequested", "A plugin action needs your review.");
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
    runtime.scheduledItems = scheduledNotifications();
    return runtime;
}

std::vector<TessalNotificationItem> AppModel::scheduledNotifications() const {
    std::vector<TessalNotificationItem> items;
    const auto& committed = scheduledTasks_->committedTerminalRunIDs();
    for (const auto& task : scheduledTasks_->tasks()) {
        const auto& run = task.progress.lastRun;
        // A run that opened a chat is told of by that chat's reply.
        if (!run || run->output.conversationID || !committed.count(run->id) || !run->output.finishedAt) continue;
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

std::unordered_set<TessalNotificationResponseID> AppModel::notificationDevelopmentOwners() const {
    std::vector<TessalNotificationResponseID> candidates;
    auto development = foregroundRun_->developmentResponse();
    if (!development && foregroundRun_->isDeveloping()) development = foregroundRun_->activeResponse();
    if (development) candidates.push_back({development->conversationID, development->messageID});
    if (isRunningScheduledTask())
        if (const auto active = scheduledTasks_->activeTaskID())
            for (const auto& task : scheduledTasks_->tasks()) {
                const auto& run = task.progress.lastRun;
                if (task.id != *active || task.definition.context.mode == TessalScheduledTaskMode::chat || !run ||
                    run->state != TessalScheduledTaskRunState::running || !run->output.conversationID)
                    continue;
                if (const auto* chat = findChat(conversations_, *run->output.conversationID);
                    chat && !chat->messages.empty())
                    candidates.push_back({chat->id, chat->messages.back().id});
            }
    std::unordered_set<TessalNotificationResponseID> owners;
    for (const auto& candidate : candidates)
        if (isResponseActivityLive(candidate.conversationID, candidate.responseID)) owners.insert(candidate);
    return owners;
}

void AppModel::configureNotificationObservers() {
    QPointer<AppModel> weak(this);
    // What the read set may keep besides the saved replies.
    notifications_->showableExtras = [weak] {
        std::vector<std::pair<TessalNotificationID, Date>> extras;
        if (!weak) return extras;
        const auto runtime = weak->notificationRuntime();
        for (const auto& item : runtime.scheduledItems) extras.emplace_back(item.id, item.date);
        for (const auto& attention : runtime.attentions)
            extras.emplace_back(
                TessalNotificationID{attention.target, TessalNotificationKind::attention({attention.attentionID})},
                attention.date);
        return extras;
    };
    const auto recordReview = [weak] {
        if (!weak || weak->isShuttingDown_) return;
        const auto& review = weak->mcpConnections_->pendingReview();
        weak->notifications_->recordReview(
            review ? std::optional<Uuid>(review->id) : std::nullopt,
            [weak, &review] {
                // The review names the reply it belongs to; without one, the one running
                // agent task, else the plug-ins page.
                if (review->owner)
                    return TessalNotificationTarget::response(
                        {review->owner->conversationID, review->owner->messageID});
                const auto owners = weak->notificationDevelopmentOwners();
                return owners.size() == 1 ? TessalNotificationTarget::response(*owners.begin())
                                          : TessalNotificationTarget::plugins();
            },
            Date::now());
    };
    connect(mcpConnections_, &MCPConnectionsModel::pendingReviewChanged, this, recordReview);
    recordReview();

    // Every input marks the list dirty; it is built again once per turn of the loop.
    auto* feed = notificationFeed_;
    const auto invalidate = [feed] { feed->invalidate(); };
    connect(this, &AppModel::conversationsChanged, feed, invalidate);
    connect(this, &AppModel::selectedConversationIDChanged, feed, invalidate);
    connect(scheduledRuns_, &TessalScheduledRuns::isRunningScheduledTaskChanged, feed, invalidate);
    connect(notifications_, &TessalNotificationsModel::changed, feed, invalidate);
    connect(scheduledTasks_, &TessalScheduledTasksModel::changed, feed, invalidate);
    connect(mcpConnections_, &MCPConnectionsModel::pendingReviewChanged, feed, invalidate);
    connect(sidebarState_, &TessalSidebarState::changed, feed, invalidate);
    connect(appNavigation_, &TessalAppNavigationState::trackingSelectionChanged, feed, invalidate);
    foregroundRun_->subscribe([feed = QPointer<TessalNotificationFeedModel>(feed)](auto) {
        if (feed) feed->invalidate();
    });
    interactions_->subscribe([feed = QPointer<TessalNotificationFeedModel>(feed)](auto) {
        if (feed) feed->invalidate();
    });
    feed->invalidate();
}

TessalNotificationFeedModel* AppModel::makeNotificationFeed() {
    QPointer<AppModel> weak(this);
    TessalNotificationFeedModel::Sources sources;
    sources.groups = [weak](Date now) {
        return weak ? weak->notificationGroups(now) : std::vector<TessalNotificationGroup>{};
    };
    sources.isSelected = [weak](const TessalNotificationItem& item) {
        return weak && weak->isNotificationSelected(item);
    };
    sources.projectName = [weak](const std::string& path) {
        return weak ? weak->sidebarState_->sidebarOrganization().projectDisplayName(path) : path;
    };
    sources.open = [weak](const TessalNotificationItem& item) { return weak && weak->openNotification(item); };
    sources.windowTarget = [weak](const TessalNotificationItem& item) {
        return weak ? weak->notificationWindowTarget(item) : std::nullopt;
    };
    sources.markRead = [weak](const TessalNotificationID& id) { return weak && weak->markNotificationRead(id); };
    sources.markAllRead = [weak] {
        if (weak && !weak->isShuttingDown_) weak->notifications_->markAllRead(weak->notificationItems());
    };
    sources.canMark = [weak] { return weak && weak->notifications_->storageWritable(); };
    sources.voiceBusy = [weak] { return weak && weak->voice_->phase() != TessalVoicePhase::idle; };
    return new TessalNotificationFeedModel(std::move(sources), this);
}

bool AppModel::isNotificationSelected(const TessalNotificationItem& item) const {
    const auto* response = item.id.target.responseID();
    if (!response || selectedConversationID_ != response->conversationID) return false;
    if (const auto& tracking = appNavigation_->trackingSelection();
        tracking && tracking->conversationID == response->conversationID)
        return tracking->messageID == response->responseID;
    const auto* selected = selectedConversation();
    if (!selected) return false;
    for (auto message = selected->messages.rbegin(); message != selected->messages.rend(); ++message)
        if (message->role == "assistant") return message->id == response->responseID;
    return false;
}

bool AppModel::isInNotificationFeed(const TessalNotificationID& id) const {
    const auto items = notificationItems();
    return std::any_of(items.begin(), items.end(), [&id](const TessalNotificationItem& item) { return item.id == id; });
}

bool AppModel::markNotificationRead(const TessalNotificationID& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto items = notificationItems();
    const auto found =
        std::find_if(items.begin(), items.end(), [&id](const TessalNotificationItem& item) { return item.id == id; });
    if (found == items.end()) return false;
    // A running reply is never stored as read: its finished notification is a new one.
    if (found->isRead || found->isLive()) return true;
    if (isShuttingDown_) return false;
    return notifications_->markRead({id});
}

bool AppModel::openNotification(const TessalNotificationItem& item) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (isShuttingDown_) return false;
    // The panel may show an entry that has gone since it was drawn.
    if (!isInNotificationFeed(item.id)) return false;
    const auto& target = item.id.target;
    if (const auto* run = target.scheduledRunID()) {
        // Only the task's latest run is on its card; an older one has nothing to show.
        const auto tasks = scheduledTasks_->tasks();
        const bool latest = std::any_of(tasks.begin(), tasks.end(), [run](const TessalScheduledTask& task) {
            return task.id == run->taskID && task.progress.lastRun && task.progress.lastRun->id == run->runID;
        });
        if (!latest) return false;
        appNavigation_->setShowScheduledTasks(true);
    } else if (target.isPlugins()) {
        if (voice_->phase() != TessalVoicePhase::idle) return false;
        voice_->end(true);
        appNavigation_->setDestination(TessalAppDestination::plugins);
    } else if (const auto* response = target.responseID()) {
        const bool attention = item.id.kind.attentionID() != nullptr;
        if (!canOpenSideChatInMain(response->conversationID) && !(attention && canOpenWorkAttention(*response)))
            return false;
        if (selectedConversationID_ != response->conversationID) selectConversationID(response->conversationID, true);
        if (selectedConversationID_ != response->conversationID) return false;
        appNavigation_->setDestination(TessalAppDestination::workspace);
        // A question or an approval shows in the chat itself, not in the activity panel.
        if (!attention)
            activity_->openActivity(response->conversationID, response->responseID, std::nullopt, std::nullopt);
    }
    markNotificationRead(item.id);
    return true;
}

std::optional<Uuid> AppModel::notificationWindowTarget(const TessalNotificationItem& item) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (isShuttingDown_ || !isInNotificationFeed(item.id)) return std::nullopt;
    const auto* response = item.id.target.responseID();
    if (!response) return std::nullopt;
    const bool exists = std::any_of(conversations_.begin(), conversations_.end(), [response](const Conversation& chat) {
        return chat.id == response->conversationID;
    });
    if (!exists) return std::nullopt;
    markNotificationRead(item.id);
    return response->conversationID;
}

bool AppModel::canOpenWorkAttention(const TessalNotificationResponseID& target) const {
    const auto development = foregroundRun_->developmentResponse();
    if (!development || development->conversationID != target.conversationID ||
        development->messageID != target.responseID)
        return false;
    if (foregroundRun_->isGenerating() &&
        foregroundRun_->route().kind == TessalForegroundRunRoute::Kind::foregroundOnly)
        return false;
    if (!computerWork_->isIdle()) return false;
    if (voice_->phase() != TessalVoicePhase::idle) return false;
    if (isRunningScheduledTask() || scheduledTasks_->activeTaskID()) return false;
    // Nothing the user has typed, queued or attached may be dropped by the switch.
    if (composer_->isEditingQueuedMessage() || !composer_->pendingSteeringIDs().empty()) return false;
    if (const auto* selected = selectedConversation();
        selected && selected->queuedMessages && !selected->queuedMessages->empty())
        return false;
    if (!text::isWhitespaceOrEmpty(composer_->draft())) return false;
    if (!composerAttachments_->attachedFiles.empty() || !composerAttachments_->pendingAttachments.empty() ||
        composerAttachments_->hasDrafts() || isImportingAttachments())
        return false;
    return !workspaceState_->isLoadingWorkspace();
}

}  // namespace tessal
