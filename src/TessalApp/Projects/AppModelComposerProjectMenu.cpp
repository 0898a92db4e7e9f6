// The composer's project button and its menu of the active project's source folders.

#include <QVariantList>

#include "Platform/StoragePaths.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Projects/TessalComposerProjectMenuPresentation.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {

// Without an active project the name and the folders stay unset, so the menu has no entries and
// `projectPath` is an empty string, while the label and tool tip are still made from the input.
QVariantMap AppModel::composerProjectMenu() const {
    namespace presentation = TessalComposerProjectMenuPresentation;
    presentation::Input input;
    input.projectPath = sidebarActiveProjectPath();
    const auto& organization = sidebarState_->sidebarOrganization();
    if (input.projectPath) {
        input.projectDisplayName = organization.projectDisplayName(*input.projectPath);
        input.sourceFolders = organization.projectSourceFolders(*input.projectPath);
    }
    if (const auto& url = workspaceState_->workspaceURL()) input.workspacePath = url->string();
    // Only the workspace path is standardised; the folders are compared as the sidebar holds them,
    // so one gets its check mark only if it is stored in that same form.
    const std::string open = input.workspacePath ? sidebar_text::standardizedPath(*input.workspacePath) : std::string();
    const std::string home = StoragePaths::homeDirectory().string();
    // One answer for the whole project: its folders are all enabled or all disabled. The path is
    // tested first because the call dereferences it.
    const bool editable = input.projectPath && canEditSidebarProjectFolders(*input.projectPath);

    QVariantList folders;
    for (const auto& folder : input.sourceFolders)
        folders.append(QVariantMap{{"path", QString::fromStdString(folder)},
                                   {"label", QString::fromStdString(presentation::folderLabel(input, folder, home))},
                                   {"checked", input.workspacePath.has_value() && open == folder},
                                   {"enabled", editable}});
    return {{"label", QString::fromStdString(presentation::label(input))},
            {"toolTip", QString::fromStdString(presentation::toolTip(input))},
            {"projectPath", input.projectPath ? QString::fromStdString(*input.projectPath) : QString()},
            {"folders", folders}};
}

}  // namespace tessal
