// The open project: loading a folder (its listings on a worker, published in one
// main-thread slice while the load's selection token is current), clearing it,
// and the project checks of sending.

#include <QPointer>

#include "Development/Basics/DevelopmentError.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Limit for the listing that is published as the workspace files; the one below is for the
// inspector's list. They are separate calls, so the two lists can differ in length.
constexpr int kChatInventoryFiles = 300;
constexpr std::int64_t kDevelopmentFiles = 500;

std::string standardized(const std::filesystem::path& path) { return sidebar_text::standardizedPath(path.string()); }

// The change to preselect after a load. The empty case is handled first because front() on an
// empty vector is undefined.
std::optional<std::string> firstChangePath(const std::vector<DevelopmentChange>& changes) {
    return changes.empty() ? std::nullopt : std::optional(changes.front().path);
}

}  // namespace

// Stops a running response only if its route is foregroundOnly, so responses on other routes carry
// on when the project is changed or closed.
void AppModel::stopForegroundOnlyResponse() {
    if (foregroundRun_->isGenerating() &&
        foregroundRun_->route().kind == TessalForegroundRunRoute::Kind::foregroundOnly)
        sending_->stopGeneration();
}

// Empties what was listed for the previous folder. Clearing the workspace keeps the selected
// change path, while preparing a new selection drops it.
void AppModel::resetInspector(bool keepSelectedChange) {
    workspaceState_->setWorkspaceFiles({});
    inspector_->developmentFiles.clear();
    inspector_->developmentChanges.clear();
    inspector_->projectFilePreview.clear();
    inspector_->selectedProjectFilePath.reset();
    if (!keepSelectedChange) inspector_->selectedChangePath.reset();
    inspector_->publish();
}

// Closes the project without opening another. The chat's stored paths are not altered here, so a
// caller that also wants a different chat must arrange that itself.
void AppModel::clearWorkspace() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    stopForegroundOnlyResponse();
    workspaceState_->workspace.reset();
    workspaceState_->setWorkspaceURL(std::nullopt);
    workspaceState_->setSelectedProjectPath(std::nullopt);
    workspaceState_->developmentWorkspace.reset();
    resetInspector(true);
    composerAttachments_->resetForWorkspaceSelection();
    // A load that was under way does not lower this flag once its token is stale, so it has to be
    // lowered here.
    workspaceState_->setLoadingWorkspace(false);
    // Forgets the folder that commitWorkspaceLoad and the adoption store under this key.
    workspaceState_->defaults()->removeObject("workspacePath");
    bumpRevision();
}

// Shows the new folder as chosen before anything has been listed, with the old workspaces dropped
// so they cannot be paired with the new path. It leaves the loading flag raised and starts no
// work, so the caller must follow with a load, passing the returned token to show which selection
// it belongs to.
Uuid AppModel::prepareWorkspaceSelection(const std::filesystem::path& folder,
                                         const std::optional<std::string>& projectPath) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    workspaceState_->workspace.reset();
    workspaceState_->developmentWorkspace.reset();
    const std::string path = standardized(folder);
    workspaceState_->setWorkspaceURL(std::filesystem::path(path));
    // Without a project path the folder counts as its own project.
    workspaceState_->setSelectedProjectPath(projectPath ? projectPath : std::optional(path));
    resetInspector(false);
    composerAttachments_->resetForWorkspaceSelection();
    workspaceState_->setLoadingWorkspace(true);
    setStatusMessage(TessalAppText::string("statusOpeningProject", "Opening project…"));
    bumpRevision();
    return composerAttachments_->selectionToken;
}

// Loads without tying the request to a chat or a token, so apart from shutdown it takes over from
// whatever is selected.
void AppModel::loadWorkspace(const std::filesystem::path& folder, std::optional<std::string> projectPath,
                             std::function<void()> done) {
    loadWorkspaceFolder(folder, std::nullopt, std::nullopt, std::move(projectPath), std::move(done));
}

// Checks and snapshots on the main thread, lists on a worker, then commits or fails back on the
// main thread. The token created here decides at each return whether the result still counts. The
// done callback also runs after a failure, a stale load or an early refusal, so it signals the end
// of the load and not its success.
void AppModel::loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid> expectedConversationID,
                                   std::optional<Uuid> expectedSelectionID, std::optional<std::string> projectPath,
                                   std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    // An expectation that was not given is not tested. A refused load returns before changing
    // anything.
    if (isShuttingDown_ || (expectedConversationID && selectedConversationID_ != expectedConversationID) ||
        (expectedSelectionID && composerAttachments_->selectionToken != *expectedSelectionID)) {
        finish();
        return;
    }
    stopForegroundOnlyResponse();
    // The project may differ from the folder: opening /p/src for project /p gives /p here, while
    // opening /p/src alone gives /p/src.
    const std::string resolved = projectPath ? *projectPath : standardized(folder);
    // Repeated even when the caller has prepared the selection already, because loadWorkspace
    // arrives here without having done so.
    prepareWorkspaceSelection(folder, resolved);
    // A new token for this load makes an earlier one stale, even for the same folder. The caller's
    // token was compared above, so it can be replaced now.
    composerAttachments_->selectionToken = Uuid::random();
    const Uuid token = composerAttachments_->selectionToken;
    workspaceState_->setLoadingWorkspace(true);
    composerAttachments_->pendingAttachments.clear();

    // What the worker needs of main-thread state, taken now.
    const auto& organization = sidebarState_->sidebarOrganization();
    // Looked up by the project, not by the folder, since it decides whether the source folder test
    // in the worker applies.
    const bool isSidebarProject = organization.contains(SidebarItem::project(resolved));
    const auto sourceFolders = organization.projectSourceFolders(resolved);
    // A copy of the map, so the worker can search it while the main thread goes on changing the
    // original.
    const auto cache = workspaceState_->developmentWorkspaces;
    QPointer<AppModel> weak(this);
    auto executor = executor_;
    // The worker must keep to the local copies and reach the model through weak on the main
    // thread; naming a member in here would capture the model itself.
    startDetachedWork({}, [=, finish = std::move(finish)] {
        // Whether the load's token is still current and the application not quitting.
        auto current = [&] {
            try {
                // The token belongs to the main thread, so the question is asked there and the
                // worker waits for the answer. A cancelled call counts as no longer current.
                return callOnMain<bool>(*executor, {}, [weak, token] {
                    return weak && !weak->isShuttingDown_ && weak->composerAttachments_->selectionToken == token;
                });
            } catch (const CancellationError&) {
                return false;
            }
        };
        WorkspaceLoad load;
        try {
            load.workspace = std::make_shared<ProjectWorkspace>(folder);
            load.rootPath = load.workspace->rootURL().string();
            // A registered project accepts only its listed source folders. If /p lists just
            // /p/app, opening /p/old for it fails here and the message reaches the user through
            // failWorkspaceLoad. An unregistered project has no list to test against.
            if (isSidebarProject &&
                std::find(sourceFolders.begin(), sourceFolders.end(), load.rootPath) == sourceFolders.end())
                throw DevelopmentError(TessalAppText::string(
                    "sidebarSourceFolderRemoved",
                    "This chat’s source folder is no longer attached. Select a source folder to start a new chat."));
            load.files = load.workspace->files(kChatInventoryFiles);
            // Asked between the two listings, so an outdated load is spared the second. It leaves
            // the model alone, because the newer selection owns that state, but still reports its
            // end.
            if (!current()) {
                executor->post([finish] { finish(); });
                return;
            }
            // An existing workspace for this root is reused, including one registered by an
            // adoption, so going back to a folder does not create a second one.
            const auto cached = cache.find(load.rootPath);
            load.development = cached != cache.end()
                                   ? cached->second
                                   : std::make_shared<DevelopmentWorkspace>(load.workspace->rootURL());
            load.developmentFiles = load.development->listFiles(kDevelopmentFiles, ListedNames::shown);
            load.changes = load.development->changes();
        } catch (...) {
            // The exception is captured while still inside the handler, and its text is made later
            // on the main thread.
            executor->post([weak, token, failure = std::current_exception(), finish] {
                if (weak) weak->failWorkspaceLoad(token, errorSentence(failure));
                finish();
            });
            return;
        }
        executor->post(
            [weak, token, load = std::move(load), folder, projectPath, resolved, expectedConversationID, finish] {
                if (weak) weak->commitWorkspaceLoad(token, load, folder, projectPath, resolved, expectedConversationID);
                // Comes after the commit, so the callback sees the published project, and runs
                // even when the model is gone.
                finish();
            });
    });
}

// A stale failure is dropped silently, as its message would be about a folder the user has left.
// For a current one the chosen folder stays selected without a development workspace, which lets
// openChosenWorkspace try it again.
void AppModel::failWorkspaceLoad(const Uuid& token, const std::string& description) {
    if (composerAttachments_->selectionToken != token) return;
    if (!isShuttingDown_) {
        const std::string message = TessalAppText::bundle().format("statusWorkspaceOpenFailure",
                                                                   "Workspace could not be opened. %@", {description});
        // Remembered so that a later successful load can tell this banner from another error.
        workspaceState_->workspaceOpeningError = message;
        setWorkspaceError(TessalWorkspaceError{message, false});
        setStatusMessage(TessalAppText::string("statusProjectUnavailable",
                                               "Project unavailable · Open it again or choose another project."));
    }
    workspaceState_->setLoadingWorkspace(false);
    bumpRevision();
}

// Publishes the load in one go on the main thread. The token is compared before anything is
// written, and what the worker collected is taken over unchanged.
void AppModel::commitWorkspaceLoad(const Uuid& token, const WorkspaceLoad& load, const std::filesystem::path& folder,
                                   const std::optional<std::string>& projectPath, const std::string& resolved,
                                   const std::optional<Uuid>& expectedConversationID) {
    if (composerAttachments_->selectionToken != token)
        return;  // stale: the newer selection owns every field, the loading flag too
    // The token is still current but the chat is not the expected one, or the application is
    // quitting. No newer load will lower the flag, so that is done here and nothing else is
    // published.
    if (isShuttingDown_ || (expectedConversationID && selectedConversationID_ != expectedConversationID)) {
        workspaceState_->setLoadingWorkspace(false);
        bumpRevision();
        return;
    }
    const std::string& rootPath = load.rootPath;
    workspaceState_->workspace = load.workspace;
    workspaceState_->setWorkspaceURL(load.workspace->rootURL());
    const bool registered = sidebarState_->sidebarOrganization().contains(SidebarItem::project(resolved));
    // For an unregistered project that is just the folder, the loaded root is used, which can be
    // spelled differently from the folder asked for. Otherwise the project stands: folder /p/src
    // under registered /p selects /p.
    const std::string selectedPath =
        !registered && (!projectPath || *projectPath == standardized(folder)) ? rootPath : standardized(resolved);
    workspaceState_->setSelectedProjectPath(selectedPath);
    workspaceState_->setWorkspaceFiles(load.files);
    workspaceState_->developmentWorkspace = load.development;
    // Stored under the root path, the same key the worker searches with on the next load.
    workspaceState_->developmentWorkspaces[rootPath] = load.development;
    inspector_->developmentFiles = load.developmentFiles;
    inspector_->developmentChanges = load.changes;
    inspector_->selectedProjectFilePath.reset();
    inspector_->projectPreviewID = Uuid::random();
    inspector_->projectFilePreview.clear();
    inspector_->selectedChangePath = firstChangePath(load.changes);
    inspector_->publish();
    composerAttachments_->attachedFiles.clear();
    // The folder is what is stored here, while the recent list below receives the project; the two
    // differ when the folder is one source of a larger project.
    workspaceState_->defaults()->setString("workspacePath", rootPath);
    workspaceState_->recordRecentWorkspace(selectedPath);
    setStatusMessage(std::nullopt);
    // Removes the banner only if it still shows an earlier opening failure, so an unrelated error
    // stays visible.
    if (workspaceError() && workspaceState_->workspaceOpeningError &&
        workspaceError()->message == *workspaceState_->workspaceOpeningError)
        setWorkspaceError(std::nullopt);
    workspaceState_->workspaceOpeningError.reset();
    // Opening a folder registers its project if it is new, with the loaded root as its single
    // source folder. A registered project keeps its name and sources.
    changeSidebarOrganization([&](SidebarOrganization& organization) {
        if (!organization.contains(SidebarItem::project(selectedPath)))
            organization.updateProject(
                selectedPath, sidebar_text::nameFromFolder(std::filesystem::path(selectedPath).filename().string()),
                {rootPath});
    });
    if (expectedConversationID) {
        if (auto* chat = conversation(*expectedConversationID)) {
            const auto effective = chat->projectPath ? chat->projectPath : chat->workspacePath;
            // Saved only when something differs. A chat with workspace path /p and no project path
            // already counts as project /p, so reopening /p writes nothing.
            if (chat->workspacePath != rootPath || effective != selectedPath) {
                chat->workspacePath = rootPath;
                chat->projectPath = selectedPath;
                saveHistory();
            }
        }
    }
    // Compared once more, because if one of the calls above started another selection the flag
    // belongs to that one.
    if (composerAttachments_->selectionToken == token) workspaceState_->setLoadingWorkspace(false);
    bumpRevision();
}

// The selected project comes first, since it can be set with no folder open, as
// selectConversationProject does for a detached source folder. The open folder is the fallback.
std::optional<std::string> AppModel::sidebarActiveProjectPath() const {
    if (workspaceState_->selectedProjectPath()) return workspaceState_->selectedProjectPath();
    if (workspaceState_->workspaceURL()) return standardized(*workspaceState_->workspaceURL());
    return std::nullopt;
}

// With no project there is nothing to detach, so the answer is true; a project without an open
// folder gives false. An unregistered project has no source list and counts as attached.
bool AppModel::selectedProjectSourceFolderIsAttached() const {
    const auto active = sidebarActiveProjectPath();
    if (!active) return true;
    if (!workspaceState_->workspaceURL()) return false;
    const std::string root = standardized(*workspaceState_->workspaceURL());
    const auto& organization = sidebarState_->sidebarOrganization();
    if (!organization.contains(SidebarItem::project(*active))) return true;
    const auto folders = organization.projectSourceFolders(*active);
    return std::find(folders.begin(), folders.end(), root) != folders.end();
}

// The loaded workspace, the open path, the chat's stored paths and the selected project must
// agree. Without a chat the first two are enough. While a folder is loading this is false, because
// preparing the selection drops the development workspace.
bool AppModel::selectedProjectBindingMatches() const {
    const auto& development = workspaceState_->developmentWorkspace;
    const auto& url = workspaceState_->workspaceURL();
    if (!development || !url || development->rootURL() != *url) return false;
    const auto* selected = selectedConversation();
    if (!selected) return true;
    if (!selected->workspacePath || standardized(*selected->workspacePath) != standardized(*url)) return false;
    const auto effective = selected->projectPath ? selected->projectPath : selected->workspacePath;
    const auto active = sidebarActiveProjectPath();
    if (!active || effective != active) return false;
    return selectedProjectSourceFolderIsAttached();
}

// Brings the open project in line with the chat just selected. A call for a chat that is no longer
// selected is ignored.
void AppModel::selectConversationProject(const Uuid& id, bool loadProject) {
    const auto* selected = selectedConversation();
    if (!selected || selected->id != id) return;
    // Copied out of the chat, so the calls below do not depend on the pointer into the
    // conversations.
    const auto workspacePath = selected->workspacePath;
    const auto projectPath = selected->projectPath ? selected->projectPath : workspacePath;
    const auto& organization = sidebarState_->sidebarOrganization();
    if (workspacePath && projectPath && organization.contains(SidebarItem::project(*projectPath))) {
        const auto folders = organization.projectSourceFolders(*projectPath);
        if (std::find(folders.begin(), folders.end(), sidebar_text::standardizedPath(*workspacePath)) ==
            folders.end()) {
            clearWorkspace();
            // Set after clearing, since clearWorkspace resets it. The project stays selected with
            // no folder open, which makes selectedProjectSourceFolderIsAttached answer false.
            workspaceState_->setSelectedProjectPath(projectPath);
            setStatusMessage(TessalAppText::string(
                "sidebarSourceFolderRemoved",
                "This chat’s source folder is no longer attached. Select a source folder to start a new chat."));
            return;
        }
    }
    workspaceState_->setSelectedProjectPath(projectPath);
    // Without loading, just the selected project changes and the open folder stays as it was.
    if (!loadProject) return;
    if (workspacePath) {
        const auto& open = workspaceState_->workspaceURL();
        // The right path is not enough: after a failed load it is set while the development
        // workspace is missing, and then the folder is loaded again.
        if (!open || open->string() != *workspacePath || !workspaceState_->developmentWorkspace) {
            const Uuid selection = prepareWorkspaceSelection(*workspacePath, projectPath);
            // Passing both the chat and the token lets the load be dropped if either changes
            // before it is done.
            loadWorkspaceFolder(*workspacePath, id, selection, projectPath, nullptr);
        } else if (composer_->mode() != ComposerMode::chat) {
            workspace_->refreshProject();
        }
        return;
    }
    // The chat has no folder, so the one left open by the previous chat is closed.
    if (workspaceState_->workspaceURL()) clearWorkspace();
}

}  // namespace tessal
