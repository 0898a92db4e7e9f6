// The open project as the send path sees it: the sidebar's selected project, the
// project a new chat joins, and the project of a selected chat.

#include "TessalApp/Core/AppModel.h"

namespace tessal {

std::optional<std::string> AppModel::sidebarActiveProjectPath() const { return workspaceState_->selectedProjectPath(); }

void AppModel::registerSidebarConversation(const Uuid&) {}

bool AppModel::selectedProjectBindingMatches() const { return true; }

bool AppModel::selectedProjectSourceFolderIsAttached() const { return true; }

void AppModel::selectConversationProject(const Uuid& id, bool loadProject)
{
    const auto* selected = selectedConversation();
    if (!selected || selected->id != id)
        return;
    const auto workspacePath = selected->workspacePath;
    workspaceState_->setSelectedProjectPath(selected->projectPath ? selected->projectPath : workspacePath);
    if (!loadProject)
        return;
    (void)workspacePath;
}

}  // namespace tessal
