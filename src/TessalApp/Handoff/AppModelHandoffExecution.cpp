// Carrying out a submitted hand-off: write the destination chat, select it with its
// source folder loaded, check that it is still what was written, and leave the request
// as its draft. A chain of main-thread slices joined by the workspace load's end, never
// a wait. On failure everything is put back and one banner remains.

#include <QPointer>
#include <filesystem>

#include "Platform/Text.h"
#include "TessalApp/AgentTools/TessalComputerWorkState.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Projects/TessalSidebarState.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// A path that can't be resolved is returned as given, so two such paths are still compared as
// text.
std::string resolved(const std::string& path) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    return error ? path : real.string();
}

}  // namespace

// Selects the chat, gets its folder loaded and reports through done. The answer can come before
// this method returns: on a refusal, or when the folder is already open.
void AppModel::activateChatHandoff(const Uuid& id, std::function<void(bool)> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (isShuttingDown_) return done(false);
    // These tests all come before the selection is changed, so a refusal here leaves the user's
    // chat and workspace as they were.
    if (foregroundRun_->isGenerating() || foregroundRun_->isDeveloping() || foregroundRun_->isStoppingDevelopment())
        return done(false);
    if (computerWork_->isComputerWorkActive() || computerWork_->isPlanningControls() || isRunningScheduledTask_ ||
        scheduledTasks_->activeTaskID())
        return done(false);
    if (!composerAttachments_->pendingAttachments.empty()) return done(false);
    const Conversation* chat = conversation(id);
    const auto& organization = sidebarState_->sidebarOrganization();
    if (!chat || organization.isConversationArchived(id) || !chat->workspacePath) return done(false);
    const std::string workspacePath = *chat->workspacePath;
    // The same fallback as elsewhere: without a project path, the folder itself names the project.
    const std::string project = chat->projectPath ? *chat->projectPath : workspacePath;
    if (!organization.contains(SidebarItem::project(project))) return done(false);
    const auto folders = organization.projectSourceFolders(project);
    if (std::find(folders.begin(), folders.end(), workspacePath) == folders.end()) return done(false);

    selectConversationID(id, false);
    // The selection is read back, because the call above may not have taken effect.
    if (selectedConversationID_ != id) return done(false);
    const std::string target = resolved(workspacePath);
    QPointer<AppModel> weak(this);
    // Captures values and a weak pointer, since it may run after this method has returned and the
    // model may be gone by then. It looks at the state afresh: the user can have chosen another
    // chat or folder during the load.
    auto verify = [weak, id, target, project, done] {
        if (!weak) return done(false);
        AppModel& model = *weak;
        const auto& state = *model.workspaceState_;
        done(!model.isShuttingDown_ && model.selectedConversationID_ == id && !state.isLoadingWorkspace() &&
             state.workspaceURL() && resolved(state.workspaceURL()->string()) == target && state.developmentWorkspace &&
             state.selectedProjectPath() == project && !model.workspaceError());
    };
    // With the right folder already open no load is needed, and verify runs at once. Both paths
    // are resolved, so a link to the folder counts as the same one.
    const auto& open = workspaceState_->workspaceURL();
    if (open && resolved(open->string()) == target && workspaceState_->developmentWorkspace) return verify();
    const Uuid selection = prepareWorkspaceSelection(workspacePath, project);
    loadWorkspaceFolder(workspacePath, id, selection, project, std::move(verify));
}

// Runs in stages: remember the present state, write the destination, activate it, then either
// leave the request as the draft or put the old state back.
void AppModel::handOffChat(const TessalChatHandoffRequest& request, std::function<void(bool)> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    struct Before {
        std::optional<Uuid> selected;
        std::optional<std::filesystem::path> workspace;
        std::optional<std::string> project;
        ComposerMode mode;
        std::string draft;
    };
    // Must be taken before prepareChatHandoff and the activation, which change the selection and
    // the workspace. A failure restores from these values.
    const Before before{selectedConversationID_, workspaceState_->workspaceURL(),
                        workspaceState_->selectedProjectPath(), composer_->mode(), composer_->draft()};
    const auto transaction = prepareChatHandoff(request);
    if (!transaction) return done(false);
    const Uuid destinationID = transaction->destination.id;
    QPointer<AppModel> weak(this);
    activateChatHandoff(destinationID, [weak, request, transaction = *transaction, before, destinationID,
                                        done](bool activated) {
        if (!weak) return done(false);
        AppModel& model = *weak;
        const Conversation* chat = model.conversation(destinationID);
        const auto& organization = model.sidebarState_->sidebarOrganization();
        // A successful activation isn't enough: the chat could have changed while the folder
        // loaded. A message added in between, for example, makes the lists differ, and the
        // hand-off counts as failed.
        const bool verified =
            activated && model.selectedConversationID_ == destinationID && chat &&
            chat->messages == transaction.destination.messages &&
            chat->workspacePath == transaction.destination.workspacePath &&
            (chat->projectPath ? chat->projectPath : chat->workspacePath) == request.destination.projectPath &&
            !organization.isConversationArchived(destinationID) && !model.isSidebarConversationActive(destinationID) &&
            (!chat->queuedMessages || chat->queuedMessages->empty());
        if (verified) {
            model.composer_->setDraft(text::trimmed(request.prompt));
            // The text is read back from the composer, so what is prepared for sending is the
            // draft as the composer holds it.
            model.prepareChatHandoffSend(destinationID, model.composer_->draft());
            return done(true);
        }
        // The error shown by the failing step stays the one the user reads.
        const std::string message =
            model.workspaceError()
                ? model.workspaceError()->message
                : TessalAppText::string("handoffUnavailable", "The selected project or chat is no longer available.");
        // Comes before the selection is restored, and after the message was picked, as it saves
        // the history and may change the error.
        model.restorePreparedChatHandoff(transaction);
        auto finish = [weak, before, message, done] {
            if (!weak) return done(false);
            AppModel& model = *weak;
            // The old draft returns only if the old selection did; otherwise it would land in a
            // chat it wasn't typed for.
            if (model.selectedConversationID_ == before.selected) model.composer_->setDraft(before.draft);
            // Set last, because the selecting and loading before it may change the error shown.
            model.setErrorMessage(message);
            done(false);
        };
        // If another chat is selected by now, that choice is respected and just the message is
        // shown.
        if (model.selectedConversationID_ != destinationID) return finish();
        if (before.selected) {
            model.selectConversationID(*before.selected, true);
            return finish();
        }
        // No chat was selected before, so the empty state is rebuilt: a new conversation, no
        // workspace, then the earlier folder if there was one.
        model.conversationsModel_->newConversation();
        model.clearWorkspace();
        // Project and mode are put back after the folder has loaded, and only while still no chat
        // is selected; a chat picked during the load keeps its own.
        auto restoreEmpty = [weak, before, finish] {
            if (weak && !weak->selectedConversationID_) {
                weak->workspaceState_->setSelectedProjectPath(before.project);
                weak->composer_->setMode(before.mode);
            }
            finish();
        };
        if (!before.workspace) return restoreEmpty();
        model.loadWorkspaceFolder(*before.workspace, std::nullopt, std::nullopt, before.project,
                                  std::move(restoreEmpty));
    });
}

}  // namespace tessal
