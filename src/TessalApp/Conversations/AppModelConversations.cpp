// The foreground chat: new chats, the unread mark and the send gates.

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

bool AppModel::isConversationModeLocked() const {
    const auto* selected = selectedConversation();
    if (!selected) return false;
    return std::any_of(selected->messages.begin(), selected->messages.end(),
                       [](const ChatMessage& message) { return message.role == "user"; });
}

bool AppModel::isConversationModeCompatible(ComposerMode mode) const {
    if (!isConversationModeLocked()) return true;
    const ComposerMode restored = restoredConversationMode().value_or(ComposerMode::agent);
    return (mode == ComposerMode::chat) == (restored == ComposerMode::chat);
}

bool AppModel::canRunInSelectedConversation(ComposerMode mode) const {
    if (mode == ComposerMode::chat) return true;
    if (!workspaceState_->workspaceURL()) return true;
    if (foregroundRun_->isStoppingDevelopment()) return false;
    const auto development = foregroundRun_->developmentResponse();
    if (!development) return true;
    return selectedConversationID_ && development->conversationID == *selectedConversationID_;
}

bool AppModel::canAcceptConversationMessage(ComposerMode mode) const {
    if (isShuttingDown_) return false;
    // No side chats yet: nothing streams beside the selected chat.
    if (modelSelection_->connectionOperationInProgress()) return false;
    if (!modelSelection_->activeProvider()) return false;
    if (!isConversationModeCompatible(mode)) return false;
    // Every mode is available with every connection until model features land.
    if (!canRunInSelectedConversation(mode)) return false;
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

bool AppModel::canMoveConversationToProject() const {
    return composer_->mode() == ComposerMode::agent && workspaceState_->developmentWorkspace &&
           !isRunningScheduledTask_;
}

bool AppModel::canTransitionForegroundConversation() const {
    if (foregroundRun_->isGenerating() || foregroundRun_->isStoppingDevelopment()) return false;
    if (computerWork_->isComputerWorkActive() || computerWork_->isPlanningControls() ||
        computerWork_->pendingAgentGoal())
        return false;
    if (isRunningScheduledTask_) return false;
    return true;
}

bool AppModel::canOpenSideChatInMain(const Uuid& id) const {
    if (isShuttingDown_ || sidebarState_->sidebarOrganization().isConversationArchived(id)) return false;
    if (std::none_of(conversations_.begin(), conversations_.end(),
                     [&id](const Conversation& conversation) { return conversation.id == id; }))
        return false;
    if (selectedConversationID_ == id) return true;
    if (voice_->phase() != TessalVoicePhase::idle || !canTransitionForegroundConversation()) return false;
    if (isSideChatGenerating(id)) return false;
    // Switching would drop what the composer holds for the selected chat.
    if (composer_->isEditingQueuedMessage() || !composer_->pendingSteeringIDs().empty()) return false;
    if (const auto* selected = selectedConversation();
        selected && selected->queuedMessages && !selected->queuedMessages->empty())
        return false;
    if (!text::isWhitespaceOrEmpty(composer_->draft())) return false;
    if (!composerAttachments_->attachedFiles.empty() || composerAttachments_->hasDrafts() || isImportingAttachments())
        return false;
    return !workspaceState_->isLoadingWorkspace();
}

// The foreground chat.

void AppModel::newConversation() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (isShuttingDown_) return;
    appNavigation_->setDestination(TessalAppDestination::workspace);
    leaveForegroundConversation();
    composer_->cancelQueuedMessageEdit();
    setSelectedConversationID(std::nullopt);
    composer_->setDraft({});
    setWorkspaceError(std::nullopt);
    setStatusMessage(std::nullopt);
    composerAttachments_->resetScreenshotDraft();
    composerAttachments_->resetFolderAttachmentDraft();
    workspaceState_->setLoadingWorkspace(false);
    forceConversationNextSend_ = false;
    const bool backgroundWork =
        !foregroundRun_->backgroundResponseIdentities().empty() || foregroundRun_->isStoppingDevelopment();
    composer_->setMode(backgroundWork ? ComposerMode::chat : ComposerMode::agent);
    newChatHeldInChat_ = backgroundWork;
    if (!workspaceState_->developmentWorkspace && workspaceState_->workspaceURL())
        setStatusMessage(
            TessalAppText::string("statusOpenProjectForEdits", "Open this project to enable local edits."));
    bumpRevision();
}

void AppModel::releaseNewChatMode() {
    // A run that only finished its last update after the new chat opened no longer holds
    // the new chat's mode.
    if (!newChatHeldInChat_ || selectedConversationID_ || composer_->mode() != ComposerMode::chat) return;
    if (!foregroundRun_->backgroundResponseIdentities().empty() || foregroundRun_->isStoppingDevelopment()) return;
    newChatHeldInChat_ = false;
    composer_->setMode(ComposerMode::agent);
}

}  // namespace tessal
