// The sidebar's listings of projects, folders and chats, the running-work test of a
// chat, and the operations on whole projects and on the archive.

#include <algorithm>
#include <filesystem>

#include "Platform/MainExecutor.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Sidebar/TessalSidebarModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// A chat's project, lexically standardised: its project path, else its workspace path.
std::optional<std::string> sidebarChatProjectOf(const Conversation& conversation) {
    // Binds to a field of `conversation`, so no path is copied here. The workspace path counts
    // only while no project path is set.
    const auto& path = conversation.projectPath ? conversation.projectPath : conversation.workspacePath;
    if (!path) return std::nullopt;
    return sidebar_text::standardizedPath(*path);
}

}  // namespace

// Listings.

std::vector<std::string> TessalSidebarModel::sidebarProjects(const std::optional<Uuid>& folderID) const {
    // An absent `folderID` equals only an absent folder, so std::nullopt lists the projects that
    // lie in no folder. Pinned projects are left out whatever their folder.
    const auto& organization = state_->sidebarOrganization();
    std::vector<std::string> result;
    for (const auto& path : organization.allProjects()) {
        const auto item = SidebarItem::project(path);
        if (!organization.isPinned(item) && organization.folderID(item) == folderID) result.push_back(path);
    }
    return result;
}

// Lists one folder's chats or, without `folderID`, those that lie in no folder and under no
// registered project. A chat of the registered project /w/app is skipped at the top level, where
// sidebarProjectChats gives it instead; once filed in folder F it comes from sidebarChats(F) and
// no longer from sidebarProjectChats. The pointers refer to elements of the chat list and must not
// be kept past a change to it.
std::vector<const Conversation*> TessalSidebarModel::sidebarChats(const std::optional<Uuid>& folderID) const {
    const auto& organization = state_->sidebarOrganization();
    sidebar_text::CanonicalTextSet registered;
    // Only the top level asks for registered projects; inside a folder a chat is listed whatever
    // its project.
    if (!folderID)
        for (const auto& path : organization.allProjects()) registered.insert(path);
    std::vector<const Conversation*> result;
    for (const auto& conversation : chats_->chats()) {
        if (organization.isConversationArchived(conversation.id)) continue;
        const auto item = SidebarItem::conversation(conversation.id);
        if (organization.isPinned(item) || organization.folderID(item) != folderID) continue;
        if (!folderID) {
            const auto project = sidebarChatProjectOf(conversation);
            if (project && registered.contains(*project)) continue;
        }
        result.push_back(&conversation);
    }
    return result;
}

// Both sides are standardised before they are compared, so the caller may pass the path in another
// spelling. Pinned and filed chats are left out, or they would show a second time under their
// project.
std::vector<const Conversation*> TessalSidebarModel::sidebarProjectChats(const std::string& path) const {
    const auto& organization = state_->sidebarOrganization();
    const auto wanted = sidebar_text::standardizedPath(path);
    std::vector<const Conversation*> result;
    for (const auto& conversation : chats_->chats()) {
        if (organization.isConversationArchived(conversation.id)) continue;
        const auto project = sidebarChatProjectOf(conversation);
        if (!project || !sidebar_text::canonicallyEqual(*project, wanted)) continue;
        const auto item = SidebarItem::conversation(conversation.id);
        if (organization.isPinned(item) || organization.folderID(item)) continue;
        result.push_back(&conversation);
    }
    return result;
}

// A folder below `excluding` has that id in its breadcrumb and is dropped. With B in A and C in B,
// moving B rules out C, because putting B into C would close a cycle.
std::vector<SidebarFolder> TessalSidebarModel::sidebarFolderMoveTargets(const Uuid& excluding) const {
    const auto& organization = state_->sidebarOrganization();
    std::vector<SidebarFolder> result;
    for (const auto& folder : organization.folders()) {
        const auto chain = organization.breadcrumb(folder.id);
        if (std::none_of(chain.begin(), chain.end(), [&](const SidebarFolder& f) { return f.id == excluding; }))
            result.push_back(folder);
    }
    return result;
}

// The archive.

std::vector<const Conversation*> TessalSidebarModel::archivedSidebarConversations() const {
    const auto& organization = state_->sidebarOrganization();
    std::vector<const Conversation*> result;
    for (const auto& conversation : chats_->chats())
        if (organization.isConversationArchived(conversation.id)) result.push_back(&conversation);
    // Latest change first; the stable sort keeps chats with equal times in the order of the chat
    // list.
    std::stable_sort(result.begin(), result.end(),
                     [](const Conversation* a, const Conversation* b) { return a->updatedAt > b->updatedAt; });
    return result;
}

bool TessalSidebarModel::restoreSidebarConversation(const Uuid& id) {
    const auto* found = chat(id);
    if (!found) return false;
    // Copied by value, so the change below does not read through `found`.
    const auto project = found->projectPath ? found->projectPath : found->workspacePath;
    return changeSidebar([&](SidebarOrganization& organization) {
        organization.restoreConversation(id);
        // A chat can belong to a project and also lie in a folder, so both ways to it are opened:
        // the project with the folders around it here, the chat's own folders after. A project the
        // sidebar does not hold is skipped.
        if (project && organization.contains(SidebarItem::project(*project))) {
            organization.setProjectExpanded(*project, true);
            expandSidebarAncestors(organization.folderID(SidebarItem::project(*project)), organization);
        }
        expandSidebarAncestors(organization.folderID(SidebarItem::conversation(id)), organization);
    });
}

// Projects and their running work.

std::vector<const Conversation*> TessalSidebarModel::allSidebarProjectChats(const std::string& path) const {
    // Unlike sidebarProjectChats, this keeps archived, pinned and filed chats. The removal and
    // archive checks build on it, so that work running in a chat the project's own listing leaves
    // out still counts.
    const auto wanted = sidebar_text::standardizedPath(path);
    std::vector<const Conversation*> result;
    for (const auto& conversation : chats_->chats()) {
        const auto project = sidebarChatProjectOf(conversation);
        if (project && sidebar_text::canonicallyEqual(*project, wanted)) result.push_back(&conversation);
    }
    return result;
}

int TessalSidebarModel::sidebarProjectActiveChatCount(const std::string& path) const {
    int count = 0;
    for (const auto* conversation : allSidebarProjectChats(path))
        if (isSidebarConversationActive(conversation->id)) ++count;
    return count;
}

// A chat is active if any one source of work names it: a side chat's answer, a foreground
// response, a waiting agent goal, computer work, a development run being stopped or a scheduled
// run. The count and the removal check both rest on this test, so a new kind of work has to be
// added here to hold a project back.
bool TessalSidebarModel::isSidebarConversationActive(const Uuid& id) const {
    if (host_.isSideChatAnswering(id)) return true;
    if (foregroundRun_->response(id)) return true;
    const auto& goal = computerWork_->pendingAgentGoal();
    if (goal && goal->conversationID == id) return true;
    // Computer work is asked for without a chat id, so it is put down to the selected chat.
    if (chats_->selectedID() == id && computerWork_->isComputerWorkActive()) return true;
    // A run that is still stopping counts as work until the stop is complete.
    if (foregroundRun_->isStoppingDevelopment() && foregroundRun_->stoppingDevelopmentConversationID() == id)
        return true;
    return scheduledTasks_->activeRunConversationID() == id;
}

// Refuses while the application quits, while a chat of the project is active, or while general
// work runs in the active project. saveSidebarProject and archiveSidebarProject depend on it too,
// through their own checks.
bool TessalSidebarModel::canRemoveSidebarProject(const std::string& path) const {
    if (quitState_->isQuitting()) return false;
    for (const auto* conversation : allSidebarProjectChats(path))
        if (isSidebarConversationActive(conversation->id)) return false;
    const auto active = workspace_->activeProjectPath();
    if (active && *active == sidebar_text::standardizedPath(path)) {
        // These states are asked for without a chat id, so the loop above can miss them. They hold
        // back only the active project; another project stays removable while they last.
        if (foregroundRun_->isGenerating() || computerWork_->isComputerWorkActive() ||
            foregroundRun_->isStoppingDevelopment() || TessalScheduledRunState::running(scheduledRun_))
            return false;
    }
    return true;
}

bool TessalSidebarModel::removeSidebarProject(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canRemoveSidebarProject(path)) {
        statusLines_->setErrorMessage(TessalShownText::key(
            "sidebarRemoveProjectUnavailable", "This project cannot be removed while its work is running."));
        return false;
    }
    const auto standardized = sidebar_text::standardizedPath(path);
    const auto active = workspace_->activeProjectPath();
    // Settled before the sidebar changes, because the clean-up at the end needs to know what was
    // active beforehand.
    const bool wasActive = active && *active == standardized;
    // The recent paths and the workspace are touched only after this change succeeds, so a failed
    // change leaves them as they were.
    if (!changeSidebar(
            [&](SidebarOrganization& organization) { organization.removeItem(SidebarItem::project(standardized)); }))
        return false;
    auto recents = workspace_->recentWorkspacePaths();
    // Drops each recent entry that names the project's folder, however it is spelled. Entries that
    // are empty or not absolute are kept, and the test for an empty string has to come before
    // front().
    std::erase_if(recents, [&](const std::string& recent) {
        return !recent.empty() && recent.front() == '/' &&
               sidebar_text::canonicallyEqual(sidebar_text::standardizedPath(recent), standardized);
    });
    workspace_->setRecentWorkspacePaths(std::move(recents));
    workspace_->saveRecentWorkspacePaths();
    // Removing a project that is not active leaves the open chat and workspace alone.
    if (wasActive) {
        host_.startNewChat();
        host_.clearWorkspace();
    }
    return true;
}

bool TessalSidebarModel::canArchiveSidebarProject(const std::string& path) const {
    if (!canRemoveSidebarProject(path)) return false;
    const auto& organization = state_->sidebarOrganization();
    const auto chats = allSidebarProjectChats(path);
    // One unarchived chat is enough; a project with no chats, or with archived ones only, gives
    // false.
    return std::any_of(chats.begin(), chats.end(), [&](const Conversation* conversation) {
        return !organization.isConversationArchived(conversation->id);
    });
}

bool TessalSidebarModel::archiveSidebarProject(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canArchiveSidebarProject(path)) {
        // Asking canRemoveSidebarProject again tells the two refusals apart: if it holds, the lack
        // of an unarchived chat was the reason, otherwise the project is held back.
        statusLines_->setErrorMessage(
            canRemoveSidebarProject(path)
                ? TessalShownText::key("sidebarArchiveUnavailable", "This project has no chats available to archive.")
                : TessalShownText::key("sidebarProjectBusy", "Wait for this project’s running work to finish first."));
        return false;
    }
    // The ids are gathered before the change and serve twice: to archive the chats together in one
    // change, and to see whether the selected chat was among them.
    std::vector<Uuid> ids;
    for (const auto* conversation : allSidebarProjectChats(path)) ids.push_back(conversation->id);
    if (!changeSidebar([&](SidebarOrganization& organization) { organization.archiveConversations(ids); }))
        return false;
    // The selected chat has just left the listings, so a new chat takes its place. A selection
    // outside this project stays.
    if (const auto selected = chats_->selectedID();
        selected && std::find(ids.begin(), ids.end(), *selected) != ids.end())
        host_.startNewChat();
    return true;
}

void TessalSidebarModel::revealSidebarProject(const std::string& path) {
    // No existence check: the file manager says what it cannot show.
    const auto folders = state_->sidebarOrganization().projectSourceFolders(path);
    revealFolders(folders);
}

void TessalSidebarModel::revealFolders(const std::vector<std::string>& folders) const {
    if (ports_.revealFolders) ports_.revealFolders(folders);
}

bool TessalSidebarModel::hasFolderEditor(const std::string& preferred) const {
    // Both ports must be set before the editor is asked for, since calling an empty std::function
    // throws.
    return ports_.hasEditor && ports_.openInEditor && ports_.hasEditor(preferred);
}

void TessalSidebarModel::openFolderInEditor(const std::string& preferred, const std::string& folder,
                                            std::function<void(std::string failure)> done) const {
    // Without the port nothing happens and `done` is not called, so a caller that waits for it
    // should ask hasFolderEditor first.
    if (ports_.openInEditor) ports_.openInEditor(preferred, folder, std::move(done));
}

}  // namespace tessal
