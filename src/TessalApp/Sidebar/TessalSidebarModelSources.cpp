// A sidebar project's source folders: restoring the selected project at start-up,
// saving its name and folders, and the folder chooser of the project editor.

#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Sidebar/TessalSidebarModel.h"
#include "TessalApp/Sidebar/TessalSidebarSourceFolderValidator.h"
#include "TessalApp/Workspace/TessalProjectsModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

constexpr const char* kRestoredSidebarProjectKey = "selectedSidebarProjectPath";

// Compares the strings exactly, so both sides must already be spelled alike; callers pass
// standardised or canonical paths.
bool holdsFolder(const std::vector<std::string>& folders, const std::string& folder) {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
}

}  // namespace

// Picks the project to select for the open workspace. With workspace /w/lib and stored project
// /w/app, /w/app is selected if the sidebar still holds it and lists /w/lib among its source
// folders; otherwise /w/lib itself is. Without a workspace the selection is cleared.
void TessalSidebarModel::restoreSidebarProjectSelection() {
    const auto& url = workspace_->workspaceURL();
    std::optional<std::string> selection;
    if (url) {
        const auto root = sidebar_text::standardizedPath(url->string());
        selection = root;
        const auto& organization = state_->sidebarOrganization();
        const auto stored = workspace_->defaults()->stringForKey(kRestoredSidebarProjectKey);
        if (stored && organization.contains(SidebarItem::project(*stored)) &&
            holdsFolder(organization.projectSourceFolders(*stored), root))
            selection = *stored;
    }
    workspace_->setSelectedProjectPath(selection);
}

// Adds one condition to canRemoveSidebarProject: the active project's folders also stay fixed
// while its workspace is loading.
bool TessalSidebarModel::canEditSidebarProjectFolders(const std::string& path) const {
    if (!canRemoveSidebarProject(path)) return false;
    const auto active = workspace_->activeProjectPath();
    if (!active || *active != path) return true;
    return !workspace_->isLoadingWorkspace();
}

bool TessalSidebarModel::saveSidebarProject(const std::string& path, const std::string& name,
                                            const std::vector<std::string>& sourceFolders) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto existing = state_->sidebarOrganization().projectSourceFolders(path);
    std::vector<std::string> folders = existing;
    // Unchanged folders skip both the busy check and the validation, so a project can be renamed
    // while its work runs. The order counts, so moving a folder to the front is a change.
    if (sourceFolders != existing) {
        if (!canEditSidebarProjectFolders(path)) {
            statusLines_->setErrorMessage(TessalShownText::key(
                "sidebarSourceFoldersBusy", "Source folders can be changed when this project’s active tasks finish."));
            return false;
        }
        try {
            // From here `folders` holds canonical paths, which may differ from the text passed in.
            // A refused folder and a file system error end in the same message, and nothing has
            // been stored yet.
            folders = sidebar_source_folders::validate(sourceFolders);
        } catch (const std::exception&) {
            statusLines_->setErrorMessage(TessalShownText::key(
                "sidebarInvalidSourceFolders", "Choose between 1 and 16 distinct, existing project folders."));
            return false;
        }
    }
    if (!changeSidebar([&](SidebarOrganization& organization) { organization.updateProject(path, name, folders); }))
        return false;
    // Only folders missing from the old list count as added. Going from /a and /b to /b and /c
    // adds /c alone.
    std::vector<std::filesystem::path> added;
    for (const auto& folder : folders)
        if (!holdsFolder(existing, folder)) added.emplace_back(folder);
    const auto active = workspace_->activeProjectPath();
    const auto& url = workspace_->workspaceURL();
    // If the open workspace folder is no longer one of the project's folders, the first remaining
    // one is opened. In the same example an open /a gives way to /b, while an open /b stays.
    if (active && *active == path && url) {
        const auto root = sidebar_text::standardizedPath(url->string());
        if (!folders.empty() && !holdsFolder(folders, root))
            projects_->openSidebarProjectSourceFolder(folders.front(), path);
    }
    if (!added.empty()) host_.initializeAddedProjectFolders(added);
    return true;
}

void TessalSidebarModel::chooseSidebarProjectSourceFolders(const std::string& startFolder,
                                                           std::function<void(std::vector<std::string>)> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Each call takes a new number, which makes an earlier chooser's answer stale even if it
    // arrives later. The `done` of a stale question is not called.
    const auto question = ++folderQuestion_;
    if (!ports_.chooseFolders) {
        done({});
        return;
    }
    // The chooser may answer after the model is gone; QPointer is null by then, and the callback
    // returns before it touches a member.
    QPointer<TessalSidebarModel> weak(this);
    ports_.chooseFolders(startFolder, [weak, question, done = std::move(done)](std::vector<std::string> chosen) {
        // An answer counts only while its question is the latest one.
        if (!weak || weak->folderQuestion_ != question) return;
        std::vector<std::string> paths;
        // Empty and relative entries are dropped, so `done` may receive an empty list.
        for (const auto& folder : chosen)
            if (!folder.empty() && folder.front() == '/') paths.push_back(sidebar_text::standardizedPath(folder));
        done(std::move(paths));
    });
}

}  // namespace tessal
