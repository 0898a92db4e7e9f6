/*
 * Takes a snapshot of the selected chat together with the project changes that belong to it, and
 * acts on requests that bring such a snapshot back. The chat, the folder or the mode may have
 * changed in between, so the opening methods compare the snapshot with the present state and do
 * nothing on a mismatch. Files and changes are shown through the inspector and need the same open
 * folder; activity needs only the same chat and a response. Everything is read from shared model
 * state, and the opening methods must run on the main thread.
 */
#include "TessalApp/Core/AppModel.h"

namespace tessal {
namespace {

// The open folder's path as stored; paths compare as text.
std::optional<std::string> openFolderPath(const TessalWorkspaceState& state) {
    if (!state.workspaceURL()) return std::nullopt;
    return state.workspaceURL()->string();
}

}  // namespace

TessalTaskOverviewSnapshot AppModel::taskOverview() const {
    const Conversation* chat = selectedConversation();
    const auto openFolder = openFolderPath(*workspaceState_);
    // With no chat selected the open folder stands in for the chat's, so the comparison below
    // succeeds and a folder opened before any chat still shows its changes.
    const std::optional<std::string> chatFolder = chat ? chat->workspacePath : openFolder;
    TessalTaskOverviewProject project;
    // The inspector's changes describe the open folder. If the chat belongs to another one, the
    // project stays empty rather than showing changes that are not the chat's.
    if (composer_->mode() != ComposerMode::chat && chatFolder && openFolder && *openFolder == *chatFolder)
        project = {chatFolder, inspector_->developmentChanges};
    return TessalTaskOverviewSnapshot(chat, std::move(project));
}

void AppModel::openOverviewInspector(ProjectInspectorTab tab, const TessalTaskOverviewSnapshot& context) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (context.conversationID != selectedConversationID_) return;
    if (!context.project.path) return;
    const auto openFolder = openFolderPath(*workspaceState_);
    if (!openFolder || *openFolder != *context.project.path) return;
    if (composer_->mode() == ComposerMode::chat) return;
    appNavigation_->setTrackingSelection(std::nullopt);
    inspector_->setInspectorTab(tab);
    appNavigation_->setShowWorkspace(true);
}

void AppModel::openOverviewOutput(const std::string& path, const TessalTaskOverviewSnapshot& context) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (context.conversationID != selectedConversationID_ || !context.project.path) return;
    const auto openFolder = openFolderPath(*workspaceState_);
    if (!openFolder || *openFolder != *context.project.path || composer_->mode() == ComposerMode::chat) return;
    const auto& changes = inspector_->developmentChanges;
    // The snapshot can be older than the inspector's list, so the output must still be among the
    // current changes.
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& change) { return change.path == path; })) return;
    const auto& files = inspector_->developmentFiles;
    const auto file = std::find_if(files.begin(), files.end(), [&](const auto& entry) { return entry.path == path; });
    // A changed path that is in the file listing opens as a file. One that is not, such as a
    // deleted file, is shown as a change instead.
    if (file != files.end()) {
        // Copied because the iterator points into the inspector's list, and the path should not
        // depend on that list during the calls below.
        const std::string listed = file->path;
        openOverviewInspector(ProjectInspectorTab::files, context);
        openProjectFile(listed);
        return;
    }
    openOverviewInspector(ProjectInspectorTab::changes, context);
    inspector_->selectedChangePath = path;
    inspector_->publish();
}

void AppModel::openOverviewActivity(const TessalTaskOverviewSnapshot& context, const std::optional<Uuid>& subagentID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The missing ID is tested separately: with no chat selected, two empty values would compare
    // equal and pass.
    if (!context.conversationID || context.conversationID != selectedConversationID_) return;
    if (!context.response) return;
    openActivity(*context.conversationID, context.response->id, subagentID, std::nullopt);
}

}  // namespace tessal
