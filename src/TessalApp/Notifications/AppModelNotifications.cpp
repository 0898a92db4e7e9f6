// The application model's side of the notification feed: reading it, marking one entry
// read, and going to what an entry is about. Main thread only.

#include <algorithm>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

std::vector<TessalNotificationItem> AppModel::notificationItems() const { return notifications_->items(); }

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
        if (!attention) openActivity(response->conversationID, response->responseID, std::nullopt, std::nullopt);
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
    if (isRunningScheduledTask_ || scheduledTasks_->activeTaskID()) return false;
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
