// The open project: loading a folder (its listings on a worker, published in one
// main-thread slice while the load's selection token is current), clearing it,
// and the project checks of sending.

#include <QPointer>

#include "Development/Basics/ProjectFolderRefusal.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Workspace/TessalProjectOpeningFailure.h"
#include "TessalApp/Workspace/TessalWorkspaceHost.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"
#include "TessalApp/Workspace/TessalWorkspaceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalApp/Workspace/TessalWorkspaceText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Caps for the two listings a load makes on the worker: at most 300 names are asked of `files`,
// 500 of `listFiles`.
constexpr int kChatInventoryFiles = 300;
constexpr std::int64_t kDevelopmentFiles = 500;

// Gives paths one spelling, so that folders and project paths can be compared as strings and
// looked up in the sidebar organization.
std::string standardized(const std::filesystem::path& path) { return sidebar_text::standardizedPath(path.string()); }

// The change to preselect once a project has loaded; an empty list yields no selection.
std::optional<std::string> firstChangePath(const std::vector<DevelopmentChange>& changes) {
    return changes.empty() ? std::nullopt : std::optional(changes.front().path);
}

}  // namespace

// A response on another kind of route keeps running while the open folder changes, so both
// generating and route are checked before the host is told to stop.
void TessalWorkspaceModel::stopForegroundOnlyResponse() {
    if (foregroundRun_->isGenerating() &&
        foregroundRun_->route().kind == TessalForegroundRunRoute::Kind::foregroundOnly)
        host_.stopGeneration();
}

// Empties what was listed for the previous folder. Clearing passes true and keeps the selected
// change's path; preparing a new selection passes false. The inspector's fields are plain
// assignments, so `publish` must come after the last of them.
void TessalWorkspaceModel::resetInspector(bool keepSelectedChange) {
    workspace_->setWorkspaceFiles({});
    inspector_->developmentFiles.clear();
    inspector_->developmentChanges.clear();
    inspector_->projectFilePreview.clear();
    inspector_->selectedProjectFilePath.reset();
    if (!keepSelectedChange) inspector_->selectedChangePath.reset();
    inspector_->publish();
}

// The banner is shared with other errors. It is taken down only while its message equals the text
// `failWorkspaceLoad` recorded, so an error that replaced it stays visible.
void TessalWorkspaceModel::forgetFailedOpen() {
    if (statusLines_->error() && workspace_->workspaceOpeningError &&
        statusLines_->error()->message == *workspace_->workspaceOpeningError)
        statusLines_->setError(std::nullopt);
    // The record goes even when the banner shows something else.
    workspace_->workspaceOpeningError.reset();
}

void TessalWorkspaceModel::clearWorkspace() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    stopForegroundOnlyResponse();
    forgetFailedOpen();
    // A status about the folder that was chosen no longer holds.
    const auto status = statusLines_->status();
    // The match is on the shown text, and any other status stays.
    if (status && (*status == TessalWorkspaceText::projectUnavailable().text() ||
                   *status == TessalWorkspaceText::openProjectForEdits().text()))
        statusLines_->setStatus(std::nullopt);
    workspace_->workspace.reset();
    workspace_->setWorkspaceURL(std::nullopt);
    // This also drops the selected project, so a caller that wants to keep one must set it again
    // afterwards, as `selectConversationProject` does.
    workspace_->setSelectedProjectPath(std::nullopt);
    workspace_->setDevelopmentWorkspace(nullptr);
    resetInspector(true);
    attachments_->resetForWorkspaceSelection();
    workspace_->setLoadingWorkspace(false);
    // Undoes what `commitWorkspaceLoad` stored, so the defaults no longer name a folder that has
    // been closed.
    workspace_->defaults()->removeObject("workspacePath");
}

// Puts the model into the loading state without reading the folder. The caller hands the returned
// token to `loadWorkspaceFolder`, which gives up if another selection has replaced it by then.
Uuid TessalWorkspaceModel::prepareWorkspaceSelection(const std::filesystem::path& folder,
                                                     const std::optional<std::string>& projectPath) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    workspace_->workspace.reset();
    // With no development workspace set, `selectedProjectBindingMatches` answers false until the
    // load has been committed.
    workspace_->setDevelopmentWorkspace(nullptr);
    const std::string path = standardized(folder);
    workspace_->setWorkspaceURL(std::filesystem::path(path));
    // Without a project path the folder counts as its own project: "/work/app" alone selects
    // "/work/app", while with the project "/work/suite" it selects "/work/suite".
    workspace_->setSelectedProjectPath(projectPath ? projectPath : std::optional(path));
    resetInspector(false);
    attachments_->resetForWorkspaceSelection();
    workspace_->setLoadingWorkspace(true);
    statusLines_->setStatus(TessalShownText::key("statusOpeningProject", "Opening project…"));
    return attachments_->selectionToken;
}

// Runs in three stages: checks and a snapshot on the main thread, the listings on a worker, then
// `commitWorkspaceLoad` or `failWorkspaceLoad` back on the main thread. Each way out, stale loads
// included, ends in `finish`, so a caller waiting for `done` is not left hanging.
void TessalWorkspaceModel::loadWorkspaceFolder(const std::filesystem::path& folder,
                                               std::optional<Uuid> expectedConversationID,
                                               std::optional<Uuid> expectedSelectionID,
                                               std::optional<std::string> projectPath, std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    // Checked before anything is changed, so an outdated request leaves the current selection and
    // its loading flag as they are.
    if (quitState_->isQuitting() || (expectedConversationID && chats_->selectedID() != expectedConversationID) ||
        (expectedSelectionID && attachments_->selectionToken != *expectedSelectionID)) {
        finish();
        return;
    }
    stopForegroundOnlyResponse();
    // The project's key in the sidebar. It can differ from the folder, since a project may have
    // several source folders.
    const std::string resolved = projectPath ? *projectPath : standardized(folder);
    prepareWorkspaceSelection(folder, resolved);
    // The new token makes earlier loads stale. It also uses up the caller's token: a second call
    // with the same `expectedSelectionID` ends at the check above.
    attachments_->selectionToken = Uuid::random();
    const Uuid token = attachments_->selectionToken;
    workspace_->setLoadingWorkspace(true);
    attachments_->setPendingAttachments({});

    // What the worker needs of main-thread state, taken now.
    const auto& organization = sidebar_->sidebarOrganization();
    // The answers are copied as values here because the organization and the cache belong to the
    // main thread and may change while the worker lists.
    const bool isSidebarProject = organization.contains(SidebarItem::project(resolved));
    const auto sourceFolders = organization.projectSourceFolders(resolved);
    const auto cache = workspace_->developmentWorkspaces;
    // The model may be gone before the worker ends, so `weak` is tested in main-thread slices
    // only. The local `executor` keeps the worker's lambda from capturing `this`, which using a
    // member inside it would do.
    QPointer<TessalWorkspaceModel> weak(this);
    auto executor = executor_;
    startDetachedWork({}, [=, finish = std::move(finish)] {
        // Whether the load's token is still current and the application not quitting.
        auto current = [&] {
            // The worker waits for the main thread's answer; a cancelled call counts as no longer
            // current.
            try {
                return callOnMain<bool>(*executor, {}, [weak, token] {
                    return weak && !weak->quitState_->isQuitting() && weak->attachments_->selectionToken == token;
                });
            } catch (const CancellationError&) {
                return false;
            }
        };
        // `finish` runs after the failure was shown, and also when the model is gone or the load
        // has become stale.
        const auto fail = [&](TessalShownText reason) {
            executor->post([weak, token, reason = std::move(reason), finish] {
                if (weak) weak->failWorkspaceLoad(token, reason);
                finish();
            });
        };
        WorkspaceLoad load;
        // What a failure says depends on what the load was doing.
        auto step = TessalProjectOpeningStep::folder;
        try {
            load.workspace = std::make_shared<ProjectWorkspace>(folder);
            // Refused before its files are walked: the home folder or the root would be
            // walked through first.
            if (ProjectPathPolicy::refusesProjectRoot(load.workspace->rootURL()))
                throw ProjectFolderRefusal(ProjectFolderRefusal::Kind::refusedRoot,
                                           "Choose a specific project folder.");
            step = TessalProjectOpeningStep::listing;
            load.rootPath = load.workspace->rootURL().string();
            // A registered project opens only through one of its source folders, and the
            // comparison uses the root the workspace reports, not the path passed in. A project
            // that is not in the sidebar has no such list and skips this check.
            if (isSidebarProject &&
                std::find(sourceFolders.begin(), sourceFolders.end(), load.rootPath) == sourceFolders.end()) {
                fail(TessalShownText::key(
                    "sidebarSourceFolderRemoved",
                    "This chat’s source folder is no longer attached. Select a source folder to start a new chat."));
                return;
            }
            load.files = load.workspace->files(kChatInventoryFiles);
            // Spares an outdated load the second listing. This is a shortcut only, since the
            // commit checks the token again.
            if (!current()) {
                executor->post([finish] { finish(); });
                return;
            }
            // Reusing the cached object matters beyond speed: `developmentRefreshes_` is keyed by
            // its address, so one project keeps to one refresh slot.
            const auto cached = cache.find(load.rootPath);
            step = TessalProjectOpeningStep::records;
            load.development = cached != cache.end()
                                   ? cached->second
                                   : std::make_shared<DevelopmentWorkspace>(load.workspace->rootURL());
            step = TessalProjectOpeningStep::listing;
            load.developmentFiles = load.development->listFiles(kDevelopmentFiles, ListedNames::shown);
            load.changes = load.development->changes();
        } catch (...) {
            // `step` still holds the stage that threw. A refused root arrives here as `folder`, a
            // failure to construct the development workspace as `records`.
            fail(projectOpeningFailure(std::current_exception(), standardized(folder), step));
            return;
        }
        executor->post(
            [weak, token, load = std::move(load), folder, projectPath, resolved, expectedConversationID, finish] {
                if (weak) weak->commitWorkspaceLoad(token, load, folder, projectPath, resolved, expectedConversationID);
                finish();
            });
    });
}

void TessalWorkspaceModel::failWorkspaceLoad(const Uuid& token, const TessalShownText& reason) {
    // A newer selection owns the loading flag and the status line, so a stale failure must touch
    // neither.
    if (attachments_->selectionToken != token) return;
    if (!quitState_->isQuitting()) {
        // Made when shown, so that the banner follows a change of language.
        auto message = TessalShownText::made([reason] {
            return TessalAppText::bundle().format("statusWorkspaceOpenFailure", "Workspace could not be opened. %@",
                                                  {reason.text()});
        });
        // Recorded before `message` is moved away; `forgetFailedOpen` later compares the banner
        // with this text.
        workspace_->workspaceOpeningError = message.text();
        statusLines_->setErrorMessage(std::move(message));
        statusLines_->setStatus(TessalWorkspaceText::projectUnavailable());
    }
    workspace_->setLoadingWorkspace(false);
}

// Runs without leaving the main thread, so no other main-thread work sees half of the new project.
void TessalWorkspaceModel::commitWorkspaceLoad(const Uuid& token, const WorkspaceLoad& load,
                                               const std::filesystem::path& folder,
                                               const std::optional<std::string>& projectPath,
                                               const std::string& resolved,
                                               const std::optional<Uuid>& expectedConversationID) {
    if (attachments_->selectionToken != token)
        return;  // stale: the newer selection owns every field, the loading flag too
    // The token is still current here, so no newer load will lower the flag; it has to be done
    // before leaving.
    if (quitState_->isQuitting() || (expectedConversationID && chats_->selectedID() != expectedConversationID)) {
        workspace_->setLoadingWorkspace(false);
        return;
    }
    const std::string& rootPath = load.rootPath;
    workspace_->workspace = load.workspace;
    workspace_->setWorkspaceURL(load.workspace->rootURL());
    const bool registered = sidebar_->sidebarOrganization().contains(SidebarItem::project(resolved));
    // A folder opened as its own unregistered project takes the root's spelling, so that project
    // and root agree. A registered project keeps its sidebar key, and a differing project path is
    // kept too: folder "/work/app" with project "/work/suite" selects "/work/suite".
    const std::string selectedPath =
        !registered && (!projectPath || *projectPath == standardized(folder)) ? rootPath : standardized(resolved);
    workspace_->setSelectedProjectPath(selectedPath);
    workspace_->setWorkspaceFiles(load.files);
    workspace_->setDevelopmentWorkspace(load.development);
    // The next load of this root finds the object here.
    workspace_->developmentWorkspaces[rootPath] = load.development;
    inspector_->developmentFiles = load.developmentFiles;
    inspector_->developmentChanges = load.changes;
    inspector_->selectedProjectFilePath.reset();
    inspector_->projectPreviewID = Uuid::random();
    inspector_->projectFilePreview.clear();
    inspector_->selectedChangePath = firstChangePath(load.changes);
    inspector_->publish();
    attachments_->setAttachedFiles({});
    workspace_->defaults()->setString("workspacePath", rootPath);
    workspace_->recordRecentWorkspace(selectedPath);
    statusLines_->setStatus(std::nullopt);
    // Preparing a selection leaves the banner of an earlier failed open standing; it goes once a
    // folder has opened.
    forgetFailedOpen();
    host_.changeSidebarOrganization([&](SidebarOrganization& organization) {
        // A project already in the sidebar keeps its name and source folders. A new one is named
        // from its last path component, "app" for "/work/app", with the root as its one source
        // folder.
        if (!organization.contains(SidebarItem::project(selectedPath)))
            organization.updateProject(
                selectedPath, sidebar_text::nameFromFolder(std::filesystem::path(selectedPath).filename().string()),
                {rootPath});
    });
    if (expectedConversationID) {
        if (auto* chat = chats_->edit(*expectedConversationID)) {
            // A chat without a project path counts its folder as the project. If folder and
            // project both match already, nothing is written or saved, and the project path stays
            // unset.
            const auto effective = chat->projectPath ? chat->projectPath : chat->workspacePath;
            if (chat->workspacePath != rootPath || effective != selectedPath) {
                chat->workspacePath = rootPath;
                chat->projectPath = selectedPath;
                chats_->save();
            }
        }
    }
    // The calls above reach other objects; had one of them started a newer selection, the flag
    // would belong to that one.
    if (attachments_->selectionToken == token) workspace_->setLoadingWorkspace(false);
}

// No active project passes, and so does one missing from the sidebar, which has no source folders
// to compare. An active project without an open folder fails.
bool TessalWorkspaceModel::selectedProjectSourceFolderIsAttached() const {
    const auto active = workspace_->activeProjectPath();
    if (!active) return true;
    if (!workspace_->workspaceURL()) return false;
    const std::string root = standardized(*workspace_->workspaceURL());
    const auto& organization = sidebar_->sidebarOrganization();
    if (!organization.contains(SidebarItem::project(*active))) return true;
    const auto folders = organization.projectSourceFolders(*active);
    return std::find(folders.begin(), folders.end(), root) != folders.end();
}

bool TessalWorkspaceModel::selectedProjectBindingMatches() const {
    const auto& development = workspace_->developmentWorkspace;
    const auto& url = workspace_->workspaceURL();
    // False while a folder is loading or after a failed load, as the development workspace is
    // unset then.
    if (!development || !url || development->rootURL() != *url) return false;
    const auto* selected = chats_->selected();
    // With no chat selected there is no binding that could disagree with the open folder.
    if (!selected) return true;
    if (!selected->workspacePath || standardized(*selected->workspacePath) != standardized(*url)) return false;
    const auto effective = selected->projectPath ? selected->projectPath : selected->workspacePath;
    const auto active = workspace_->activeProjectPath();
    // Folders are standardized before comparing, but project paths are compared exactly as stored.
    if (!active || effective != active) return false;
    return selectedProjectSourceFolderIsAttached();
}

void TessalWorkspaceModel::selectConversationProject(const Uuid& id, bool loadProject) {
    const auto* selected = chats_->selected();
    // The selection may have moved on since the caller took `id`.
    if (!selected || selected->id != id) return;
    const auto workspacePath = selected->workspacePath;
    const auto projectPath = selected->projectPath ? selected->projectPath : workspacePath;
    const auto& organization = sidebar_->sidebarOrganization();
    if (workspacePath && projectPath && organization.contains(SidebarItem::project(*projectPath))) {
        const auto folders = organization.projectSourceFolders(*projectPath);
        // The chat's folder was detached from its project, for example a chat in "/work/old" when
        // the project now lists only "/work/app". This is checked even when `loadProject` is
        // false.
        if (std::find(folders.begin(), folders.end(), sidebar_text::standardizedPath(*workspacePath)) ==
            folders.end()) {
            clearWorkspace();
            // Must follow `clearWorkspace`, which unsets the project; keeping it selected lets the
            // user pick another of its folders.
            workspace_->setSelectedProjectPath(projectPath);
            statusLines_->setStatus(TessalShownText::key(
                "sidebarSourceFolderRemoved",
                "This chat’s source folder is no longer attached. Select a source folder to start a new chat."));
            return;
        }
    }
    workspace_->setSelectedProjectPath(projectPath);
    if (!loadProject) return;
    if (workspacePath) {
        const auto& open = workspace_->workspaceURL();
        // A missing development workspace means the folder is still loading or failed to open, so
        // the load starts afresh even though the path matches.
        if (!open || open->string() != *workspacePath || !workspace_->developmentWorkspace) {
            const Uuid selection = prepareWorkspaceSelection(*workspacePath, projectPath);
            // Passing `id` drops the result if another chat is selected before the load ends.
            loadWorkspaceFolder(*workspacePath, id, selection, projectPath, nullptr);
        } else if (composer_->mode() != ComposerMode::chat) {
            refreshProject();
        }
        return;
    }
    // A chat without a folder must not keep the previous chat's folder open.
    if (workspace_->workspaceURL()) clearWorkspace();
}

}  // namespace tessal
