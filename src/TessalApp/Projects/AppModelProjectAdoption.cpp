// A folder the agent created or opened as its project becomes the chat's project: the
// owner is checked, the folder listed on a worker and verified, the sidebar and the
// chat's paths updated and saved, and, for the selected chat, the folder shown.

#include <QPointer>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/FileOperations/TessalFolderCreation.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Limit handed to ProjectWorkspace::files. It and the 500 below equal the limits
// loadWorkspaceFolder uses, so keep the pairs in step if an adopted folder is to list as much as
// one opened by hand.
constexpr int kAdoptedProjectFiles = 300;
constexpr std::int64_t kAdoptedDevelopmentFiles = 500;

// Returned rather than thrown, because one caller wraps it in an exception_ptr for the reply and
// the other throws it. It answers both a refused root and a folder that fails the check made just
// before publishing.
DevelopmentError handoffUnavailable() {
    return DevelopmentError(
        TessalAppText::string("handoffUnavailable", "The selected project or chat is no longer available."));
}

// The text promises an unchanged project, so publishAdoptedProject throws this either before the
// chat is touched or after the chat's old values are put back.
DevelopmentError folderSaveFailed() {
    return DevelopmentError(TessalAppText::string(
        "folderSaveFailed", "Could not save the new project selection. The current project is unchanged."));
}

// The chat's project from now on: the project that lists the folder as a source folder
// (the chat's current one first), else the folder itself.
std::string movedProjectPath(const SidebarOrganization& organization, const std::string& folder,
                             const std::optional<std::string>& current) {
    // A folder that is itself a registered project wins at once, even when another project also
    // lists it as a source folder.
    if (organization.contains(SidebarItem::project(folder))) return folder;
    std::vector<std::string> listing;
    for (const auto& project : organization.allProjects()) {
        const auto sources = organization.projectSourceFolders(project);
        if (std::find(sources.begin(), sources.end(), folder) != sources.end()) listing.push_back(project);
    }
    // With /b and /c both listing /x/lib, a chat now in /b stays in /b. A chat in /d has two equal
    // candidates, so nothing is picked between them and /x/lib becomes a project of its own.
    if (current && std::find(listing.begin(), listing.end(), *current) != listing.end()) return *current;
    if (listing.size() == 1) return listing.front();
    return folder;
}

// Filled by the worker and then read by the main-thread closure. The shared pointer to it lets the
// closure be copied without copying the lists, and the worker does not touch it after posting.
struct Listing {
    std::shared_ptr<ProjectWorkspace> project;
    std::vector<WorkspaceFile> files;
    std::vector<DevelopmentFile> developmentFiles;
    std::vector<DevelopmentChange> changes;
};

}  // namespace

// Ownership is tested here and again in publishAdoptedProject, because the response may end or
// lose its claim while the worker lists the folder. The result goes to reply: a value once
// published, a CancellationError when the owner no longer fits, or the error that stopped the
// listing or the publishing.
void AppModel::adoptCreatedProject(std::shared_ptr<DevelopmentWorkspace> workspace, const Uuid& generationID,
                                   const Uuid& conversationID, OneShotReply<std::monostate> reply) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto cancelled = [reply] { reply.fail(std::make_exception_ptr(CancellationError())); };
    const auto owner = foregroundRun_->responseForGeneration(generationID);
    if (isRunningScheduledTask() || !owner || owner->conversationID != conversationID ||
        !agentRequests_->ownsInteractiveWorkResponse(*owner))
        return cancelled();
    // Copied as a value from the workspace's own root, so the worker and the later main-thread
    // step compare against the same path.
    const std::filesystem::path folder = workspace->rootURL();
    // The model chose this folder: refuse what may never be a project root, here and not
    // only in the workspace's constructor.
    std::error_code ignored;
    // Symbolic links are resolved first, so a link that points at a refused root is judged by its
    // target. On an error this overload returns an empty path, and the folder is then judged as
    // given.
    const auto canonical = std::filesystem::weakly_canonical(folder, ignored);
    if (ProjectPathPolicy::refusesProjectRoot(canonical.empty() ? folder : canonical))
        return (void)reply.fail(std::make_exception_ptr(handoffUnavailable()));

    // The model may be destroyed while the worker runs. The worker passes this pointer on without
    // following it; it is tested and used on the main thread, and the executor is copied so that
    // posting does not need the model.
    QPointer<AppModel> weak(this);
    auto executor = executor_;
    const TessalResponseIdentity identity = *owner;
    startDetachedWork({}, [weak, executor, workspace, folder, identity, reply, cancelled] {
        auto listing = std::make_shared<Listing>();
        try {
            listing->project = std::make_shared<ProjectWorkspace>(folder);
            listing->files = listing->project->files(kAdoptedProjectFiles);
            listing->developmentFiles = workspace->listFiles(kAdoptedDevelopmentFiles, ListedNames::shown);
            listing->changes = workspace->changes();
        } catch (...) {
            // A listing failure is answered from the worker itself, before anything of the model
            // has changed.
            reply.fail(std::current_exception());
            return;
        }
        executor->post([weak, workspace, folder, identity, reply, cancelled, listing] {
            if (!weak) return cancelled();
            try {
                // Publishing reports failure by throwing, which the handler below turns into a
                // failed reply. A new early exit in publishAdoptedProject must therefore throw as
                // well, or the caller would be told the folder was adopted.
                weak->publishAdoptedProject(workspace, folder, identity, listing->project, listing->files,
                                            listing->developmentFiles, listing->changes);
                reply(std::monostate{});
            } catch (...) {
                reply.fail(std::current_exception());
            }
        });
    });
}

// The order matters: checks first, then the sidebar, then the chat and its history, and the
// visible state last. A throw from the checks leaves everything as it was, and later steps can be
// undone until the history is saved.
void AppModel::publishAdoptedProject(const std::shared_ptr<DevelopmentWorkspace>& workspace,
                                     const std::filesystem::path& folder, const TessalResponseIdentity& owner,
                                     const std::shared_ptr<ProjectWorkspace>& listed,
                                     const std::vector<WorkspaceFile>& files,
                                     const std::vector<DevelopmentFile>& developmentFiles,
                                     const std::vector<DevelopmentChange>& changes) {
    if (!agentRequests_->ownsInteractiveWorkResponse(owner) || isRunningScheduledTask()) throw CancellationError();
    const auto index = std::find_if(conversations_.begin(), conversations_.end(),
                                    [&owner](const Conversation& chat) { return chat.id == owner.conversationID; });
    // The chat can have been deleted while the folder was being listed.
    if (index == conversations_.end()) throw CancellationError();
    const std::string path = folder.string();
    // The folder is looked up again now, since it may have changed since the listing. No result,
    // or one that differs from the workspace's root, stops the adoption.
    const auto existing = TessalFolderCreation::existingDestination(TessalFolderCreationRequest(path, folder));
    if (!existing || *existing != workspace->rootURL()) throw handoffUnavailable();
    // A full copy, put back as it is if the history cannot be saved.
    const Conversation saved = *index;
    const auto current = saved.projectPath ? saved.projectPath : saved.workspacePath;
    // Copied by value on purpose: it is the state to return to, and a reference would show the
    // changes made below.
    const SidebarOrganization organization = sidebarState_->sidebarOrganization();
    const std::string projectPath = movedProjectPath(organization, path, current);
    // The sidebar is edited when the folder is to be its own project. If another project was
    // chosen it already lists the folder, and the condition stops before the edit.
    if (projectPath == path && !changeSidebarOrganization([&](SidebarOrganization& changed) {
            if (changed.contains(SidebarItem::project(path))) {
                auto sources = changed.projectSourceFolders(path);
                if (std::find(sources.begin(), sources.end(), path) != sources.end()) return;
                // A registered project that lacks its own folder as a source gets it at the front,
                // and keeps its display name and its other sources.
                sources.insert(sources.begin(), path);
                changed.updateProject(path, changed.projectDisplayName(path), sources);
            } else {
                changed.updateProject(path, sidebar_text::nameFromFolder(folder.filename().string()), {path});
            }
        }))
        throw folderSaveFailed();
    // Looked up again by ID, so the iterator found above is not relied on after the sidebar
    // change.
    auto* chat = conversation(owner.conversationID);
    chat->workspacePath = path;
    chat->projectPath = projectPath;
    if (!saveHistory()) {
        *conversation(owner.conversationID) = saved;
        changeSidebarOrganization([&organization](SidebarOrganization& changed) { changed = organization; });
        throw folderSaveFailed();
    }
    conversationChanged(owner.conversationID);
    // Stored before the selection test, so a chat in the background benefits too:
    // loadWorkspaceFolder looks here by root path and reuses this workspace.
    workspaceState_->developmentWorkspaces[workspace->rootURL().string()] = workspace;
    // For a chat that is not selected the adoption ends here, and the project on screen stays as
    // it is.
    if (selectedConversationID_ != owner.conversationID) return;
    setCreatedProjectWorkspace(listed, workspace);
    workspaceState_->setWorkspaceURL(folder);
    workspaceState_->setSelectedProjectPath(projectPath);
    workspaceState_->setWorkspaceFiles(files);
    inspector_->developmentFiles = developmentFiles;
    inspector_->developmentChanges = changes;
    // The open file and its preview belong to the previous folder, so they are dropped before the
    // inspector is published.
    inspector_->selectedProjectFilePath.reset();
    inspector_->projectFilePreview.clear();
    inspector_->selectedChangePath = changes.empty() ? std::nullopt : std::optional<std::string>(changes.front().path);
    inspector_->publish();
    composerAttachments_->attachedFiles.clear();
    // The folder and the project are remembered separately. If /w/lib was adopted under project
    // /w, the stored workspace path is /w/lib while the recent entry is /w.
    workspaceState_->defaults()->setString("workspacePath", path);
    workspaceState_->recordRecentWorkspace(projectPath);
    bumpRevision();
}

}  // namespace tessal
