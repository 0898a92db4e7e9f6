// A composer message that asks to move this chat, or hand its work off, to another
// project is not sent: the hand-off sheet opens with it. Also the agent route's move
// destination and the marker that lets a handed-off request be sent as it stands.

#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalComputerWorkState.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

// The map is rebuilt from the sidebar on every call, so a renamed project counts at once. Keys are
// paths, so two projects sharing a display name stay two entries, and a prompt that fits both
// yields an intent without a projectPath.
std::optional<TessalChatHandoffIntent> AppModel::chatHandoffIntent(std::string_view prompt) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    std::map<std::string, std::string> projects;
    for (const auto& path : organization.allProjects()) projects.emplace(path, organization.projectDisplayName(path));
    return TessalChatHandoffIntent::recognize(prompt, projects);
}

// Returns true only once the presentation is set; every other way out returns false and leaves the
// hand-off state as it was. The checks on running work, queues and attachments come before the
// prompt is read and searched.
bool AppModel::routeChatHandoffIfRequested() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (isShuttingDown_) return false;
    if (foregroundRun_->isGenerating() || foregroundRun_->isDeveloping() || foregroundRun_->isStoppingDevelopment())
        return false;
    if (computerWork_->isPlanningControls() || computerWork_->isComputerWorkActive() || isRunningScheduledTask_)
        return false;
    if (composer_->isEditingQueuedMessage()) return false;
    if (interactions_->pendingUserInput() || computerWork_->pendingAgentGoal() || scheduledTasks_->activeTaskID())
        return false;
    if (workspaceState_->isLoadingWorkspace()) return false;
    // The presentation built below holds text and a destination but no files, so a draft with
    // attachments is not routed.
    if (!composerAttachments_->attachedFiles.empty() || composerAttachments_->hasDrafts() || isImportingAttachments())
        return false;
    if (!selectedConversationID_) return false;
    const auto& organization = sidebarState_->sidebarOrganization();
    if (organization.isConversationArchived(*selectedConversationID_)) return false;
    const auto* selected = selectedConversation();
    if (selected && selected->queuedMessages && !selected->queuedMessages->empty()) return false;
    // A queued message is sent in place of the draft, and may be the request itself.
    const std::string prompt = text::trimmed(sending_->sendDraft());
    // The marker lets one text through in one chat: an edited request, or the same text in another
    // chat, is examined again. It is read here, not cleared.
    if (const auto& marker = handoff_->preparedChatHandoffDraft;
        marker && marker->destinationID == *selectedConversationID_ && marker->request == prompt)
        return false;
    const auto intent = chatHandoffIntent(prompt);
    if (!intent) return false;
    // A move phrase is left to conversationMoveDestination when the chat can be moved; otherwise
    // the same phrase opens the sheet.
    if (canMoveConversationToProject() && intent->isConversationMove) return false;
    std::optional<TessalChatHandoffSelection> destination;
    if (intent->projectPath) {
        const auto current =
            selected ? (selected->projectPath ? selected->projectPath : selected->workspacePath) : std::nullopt;
        if (current && *current == *intent->projectPath) return false;
        const auto folders = organization.projectSourceFolders(*intent->projectPath);
        destination = TessalChatHandoffSelection{*intent->projectPath, folders.empty() ? "" : folders.front(), {}};
    }
    // The last value is true when no single project fitted; destination is then empty.
    handoff_->setChatHandoffPresentation(
        TessalChatHandoffPresentation{*selectedConversationID_, intent->prompt, destination, !intent->projectPath});
    return true;
}

std::optional<TessalChatHandoffSelection> AppModel::conversationMoveDestination(std::string_view prompt) const {
    if (!canMoveConversationToProject()) return std::nullopt;
    const auto intent = chatHandoffIntent(prompt);
    if (!intent || !intent->isConversationMove || !intent->projectPath) return std::nullopt;
    const auto folders = chatHandoffSourceFolders(*intent->projectPath);
    // A move needs a real folder, and front() below needs a non-empty list. The sheet route above
    // passes an empty folder instead.
    if (folders.empty()) return std::nullopt;
    return TessalChatHandoffSelection{*intent->projectPath, folders.front(), {}};
}

void AppModel::prepareChatHandoffSend(const Uuid& destinationID, const std::string& request) {
    // If the user has switched chats or the draft differs in any byte, no marker is set and an
    // earlier one stays.
    if (selectedConversationID_ != destinationID || composer_->draft() != request) return;
    handoff_->preparedChatHandoffDraft = TessalPreparedChatHandoffDraft{destinationID, request};
}

}  // namespace tessal
