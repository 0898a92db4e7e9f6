// The selected chat's unread mark and the send gates.

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Conversations/TessalHistoryWriter.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"

namespace tessal {

bool AppModel::setChatUnread(const Uuid& id, bool unread) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (isShuttingDown_) return false;
    auto* found = conversation(id);
    if (!found) return false;
    if (found->isUnread.value_or(false) == unread) return true;
    const auto previous = found->isUnread;
    if (unread)
        found->isUnread = true;
    else
        found->isUnread.reset();
    if (saveHistory()) {
        emit conversationsChanged();
        return true;
    }
    if (auto* again = conversation(id)) again->isUnread = previous;
    return false;
}

// Gates.

bool AppModel::canAcceptConversationMessage(ComposerMode mode) const {
    if (isShuttingDown_) return false;
    // No side chats yet: nothing streams beside the selected chat.
    if (modelSelection_->connectionOperationInProgress()) return false;
    if (!modelSelection_->activeProvider()) return false;
    if (!conversationsModel_->isConversationModeCompatible(mode)) return false;
    // Every mode is available with every connection until model features land.
    if (!conversationsModel_->canRunInSelectedConversation(mode)) return false;
    // No scheduled task executes yet.
    if (modelDownloads_->hasActiveTransfer()) return false;
    if (mode == ComposerMode::agent && (!workspaceState_->developmentWorkspace || !selectedProjectBindingMatches()))
        return false;
    if (computerWork_->isComputerWorkActive() || computerWork_->isPlanningControls()) return false;
    if (!modelSelection_->isConnected() || !modelSelection_->modelIsAvailable()) return false;
    if (foregroundRun_->isGenerating() && !queue_->canAcceptFollowUp()) return false;
    if (mode != ComposerMode::chat && workspaceState_->workspaceURL() && !selectedProjectSourceFolderIsAttached())
        return false;
    if (!composerAttachments_->pendingAttachments.empty()) return false;
    // No attachment imports or attachment drafts exist yet.
    return !workspaceState_->isLoadingWorkspace();
}

bool AppModel::canAcceptCompactionCommand() const {
    // The compaction gate of the send path: while a response runs, the command queues
    // like any follow-up; otherwise a chat that can take a message in its mode.
    if (foregroundRun_->isGenerating()) return queue_->canAcceptFollowUp();
    return canAcceptConversationMessage(composer_->mode());
}

bool AppModel::canSend() const {
    const std::string& draft = sendDraft();
    if (composer_->isEditingQueuedMessage()) return !isShuttingDown_ && !text::isWhitespaceOrEmpty(draft);
    if (TessalConversationCompactionCommand::parse(draft)) return canAcceptCompactionCommand();
    if (!canAcceptConversationMessage(composer_->mode())) return false;
    return !text::isWhitespaceOrEmpty(draft) || composerAttachments_->hasDrafts();
}

}  // namespace tessal
