/*
 * Builds a snapshot of the selected chat and later acts on one handed back. The user may have
 * changed chat, folder or mode in between, so the actions compare the snapshot with the state they
 * depend on and silently do nothing when it differs. openOutput goes through openInspector to
 * bring up the right tab before it fills in what the tab shows.
 */
#include "TessalApp/Workspace/TessalTaskOverviewModel.h"

#include <algorithm>

#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {
namespace {

// The open folder's path as stored; paths compare as text.
std::optional<std::string> openFolderPath(const TessalWorkspaceState& state) {
    if (!state.workspaceURL()) return std::nullopt;
    return state.workspaceURL()->string();
}

}  // namespace

TessalTaskOverviewModel::TessalTaskOverviewModel(TessalTaskOverviewHost& host, Collaborators collaborators,
                                                 QObject* parent)
    : QObject(parent),
      host_(host),
      executor_(std::move(collaborators.executor)),
      navigation_(collaborators.navigation),
      workspace_(collaborators.workspace),
      inspector_(collaborators.inspector),
      composer_(collaborators.composer),
      chats_(collaborators.chats) {}

TessalTaskOverviewSnapshot TessalTaskOverviewModel::snapshot() const {
    const Conversation* chat = chats_->selected();
    const auto openFolder = openFolderPath(*workspace_);
    // The open folder stands in only when no chat is selected. A chat that works in "/a" while
    // "/b" is open therefore gets an empty project, not the changes of "/b".
    const std::optional<std::string> chatFolder = chat ? chat->workspacePath : openFolder;
    TessalTaskOverviewProject project;
    if (composer_->mode() != ComposerMode::chat && chatFolder && openFolder && *openFolder == *chatFolder)
        project = {chatFolder, inspector_->developmentChanges};
    return TessalTaskOverviewSnapshot(chat, std::move(project));
}

void TessalTaskOverviewModel::openInspector(ProjectInspectorTab tab, const TessalTaskOverviewSnapshot& context) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (context.conversationID != chats_->selectedID()) return;
    if (!context.project.path) return;
    const auto openFolder = openFolderPath(*workspace_);
    if (!openFolder || *openFolder != *context.project.path) return;
    if (composer_->mode() == ComposerMode::chat) return;
    navigation_->setTrackingSelection(std::nullopt);
    inspector_->setInspectorTab(tab);
    navigation_->setShowWorkspace(true);
}

void TessalTaskOverviewModel::openOutput(const std::string& path, const TessalTaskOverviewSnapshot& context) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Repeats openInspector's conditions because that method does not report whether it declined;
    // without them the preview or the selected change would be set regardless.
    if (context.conversationID != chats_->selectedID() || !context.project.path) return;
    const auto openFolder = openFolderPath(*workspace_);
    if (!openFolder || *openFolder != *context.project.path || composer_->mode() == ComposerMode::chat) return;
    const auto& changes = inspector_->developmentChanges;
    // The path must be among the changes first: a file that is listed but unchanged opens nothing.
    if (std::none_of(changes.begin(), changes.end(), [&](const auto& change) { return change.path == path; })) return;
    const auto& files = inspector_->developmentFiles;
    const auto file = std::find_if(files.begin(), files.end(), [&](const auto& entry) { return entry.path == path; });
    if (file != files.end()) {
        // Copied because the iterator points into developmentFiles, and the next call changes
        // inspector state, which could lead to that list being replaced.
        const std::string listed = file->path;
        openInspector(ProjectInspectorTab::files, context);
        host_.openProjectFile(listed);
        return;
    }
    openInspector(ProjectInspectorTab::changes, context);
    // The path is a plain field, so publish has to follow the assignment to announce it.
    inspector_->selectedChangePath = path;
    inspector_->publish();
}

void TessalTaskOverviewModel::openActivity(const TessalTaskOverviewSnapshot& context,
                                           const std::optional<Uuid>& subagentID) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The id must be present as well as equal, since it is dereferenced for the host.
    if (!context.conversationID || context.conversationID != chats_->selectedID()) return;
    if (!context.response) return;
    host_.openActivityPanel(*context.conversationID, context.response->id, subagentID);
}

}  // namespace tessal
