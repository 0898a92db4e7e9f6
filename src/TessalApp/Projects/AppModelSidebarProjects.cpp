// The sidebar's listings of projects, folders and chats, the running-work test of a
// chat, and the operations on whole projects and on the archive.

#include <algorithm>
#include <filesystem>

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// A chat's project, lexically standardised: its project path, else its workspace path.
std::optional<std::string> sidebarChatProjectOf(const Conversation& conversation) {
    // The project path wins: a chat with project /a and workspace /a/src belongs to /a. Both are
    // optionals of the chat, so the reference binds without a copy.
    const auto& path = conversation.projectPath ? conversation.projectPath : conversation.workspacePath;
    if (!path) return std::nullopt;
    return sidebar_text::standardizedPath(*path);
}

}  // namespace

// Listings.

std::vector<std::string> AppModel::sidebarProjects(const std::optional<Uuid>& folderID) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    std::vector<std::string> result;
    for (const auto& path : organization.allProjects()) {
        const auto item = SidebarItem::project(path);
        // Matches direct placement, so a project in a nested folder appears under that folder
        // alone. With no folder ID the unfiled projects are returned. Pinned ones are left out at
        // either level.
        if (!organization.isPinned(item) && organization.folderID(item) == folderID) result.push_back(path);
    }
    return result;
}

// Chats placed directly in the given folder or, without one, the loose chats of the top level. A
// chat in a folder is listed there even if its project is registered; the project test applies to
// the top level alone.
std::vector<const Conversation*> AppModel::sidebarChats(const std::optional<Uuid>& folderID) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    sidebar_text::CanonicalTextSet registered;
    // Built for the top level only, as the folder case does not consult it.
    if (!folderID)
        for (const auto& path : organization.allProjects()) registered.insert(path);
    std::vector<const Conversation*> result;
    for (const auto& conversation : conversations_) {
        if (organization.isConversationArchived(conversation.id)) continue;
        const auto item = SidebarItem::conversation(conversation.id);
        if (organization.isPinned(item) || organization.folderID(item) != folderID) continue;
        if (!folderID) {
            const auto project = sidebarChatProjectOf(conversation);
            // Unfiled chats of a registered project are returned by sidebarProjectChats, so
            // listing them here would show them twice. A chat whose project is not registered
            // stays at the top level.
            if (project && registered.contains(*project)) continue;
        }
        // The pointers refer into conversations_, so the result must be used before that vector
        // changes.
        result.push_back(&conversation);
    }
    return result;
}

// The chats shown beneath a project. Being pinned or filed in a folder takes a chat out of this
// list, whereas sidebarProjectConversations still counts it as the project's.
std::vector<const Conversation*> AppModel::sidebarProjectChats(const std::string& path) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    const auto wanted = sidebar_text::standardizedPath(path);
    std::vector<const Conversation*> result;
    for (const auto& conversation : conversations_) {
        if (organization.isConversationArchived(conversation.id)) continue;
        const auto project = sidebarChatProjectOf(conversation);
        // Both sides have been standardised by now, so a different spelling of the path does not
        // hide a chat.
        if (!project || !sidebar_text::canonicallyEqual(*project, wanted)) continue;
        const auto item = SidebarItem::conversation(conversation.id);
        if (organization.isPinned(item) || organization.folderID(item)) continue;
        result.push_back(&conversation);
    }
    return result;
}

std::vector<SidebarFolder> AppModel::sidebarFolderMoveTargets(const Uuid& excluding) const {
    const auto& organization = sidebarState_->sidebarOrganization();
    std::vector<SidebarFolder> result;
    for (const auto& folder : organization.folders()) {
        const auto chain = organization.breadcrumb(folder.id);
        // Keeps a folder from being moved beneath itself. In A > B > C with B excluded, C is
        // dropped because its chain contains B, while A remains a valid target.
        if (std::none_of(chain.begin(), chain.end(), [&](const SidebarFolder& f) { return f.id == excluding; }))
            result.push_back(folder);
    }
    return result;
}

// The archive.

std::vector<const Conversation*> AppModel::archivedSidebarConversations() const {
    const auto& organization = sidebarState_->sidebarOrganization();
    std::vector<const Conversation*> result;
    for (const auto& conversation : conversations_)
        if (organization.isConversationArchived(conversation.id)) result.push_back(&conversation);
    // Newest first; the stable sort keeps chats with the same time in their order in
    // conversations_.
    std::stable_sort(result.begin(), result.end(),
                     [](const Conversation* a, const Conversation* b) { return a->updatedAt > b->updatedAt; });
    return result;
}

// Returns false for an unknown chat, otherwise the result of the sidebar change. Restoring and
// expanding happen in one change, so they are applied together.
bool AppModel::restoreSidebarConversation(const Uuid& id) {
    const auto found = std::find_if(conversations_.begin(), conversations_.end(),
                                    [&](const Conversation& conversation) { return conversation.id == id; });
    if (found == conversations_.end()) return false;
    const auto project = found->projectPath ? found->projectPath : found->workspacePath;
    return changeSidebar([&](SidebarOrganization& organization) {
        organization.restoreConversation(id);
        // Restoring alone could leave the chat hidden in a collapsed project, so the project and
        // the folders above it are opened. An unregistered project has no entry to open.
        if (project && organization.contains(SidebarItem::project(*project))) {
            organization.setProjectExpanded(*project, true);
            expandSidebarAncestors(organization.folderID(SidebarItem::project(*project)), organization);
        }
        // The chat may be filed in a folder of its own, apart from its project, so that path is
        // opened too.
        expandSidebarAncestors(organization.folderID(SidebarItem::conversation(id)), organization);
    });
}

// Projects and their running work.

std::vector<const Conversation*> AppModel::sidebarProjectConversations(const std::string& path) const {
    // Archived, pinned and filed chats are included on purpose: the removal and archive checks
    // must see work running in chats that the project's visible list leaves out.
    const auto wanted = sidebar_text::standardizedPath(path);
    std::vector<const Conversation*> result;
    for (const auto& conversation : conversations_) {
        const auto project = sidebarChatProjectOf(conversation);
        if (project && sidebar_text::canonicallyEqual(*project, wanted)) result.push_back(&conversation);
    }
    return result;
}

int AppModel::sidebarProjectActiveChatCount(const std::string& path) const {
    int count = 0;
    for (const auto* conversation : sidebarProjectConversations(path))
        if (isSidebarConversationActive(conversation->id)) ++count;
    return count;
}

// One source of work is enough to make a chat active. The sources are kept in different places, so
// a new kind of background work needs a test here, or its project could be removed while it runs.
bool AppModel::isSidebarConversationActive(const Uuid& id) const {
    if (isSideChatGenerating(id)) return true;
    if (foregroundRun_->response(id)) return true;
    const auto& goal = computerWork_->pendingAgentGoal();
    if (goal && goal->conversationID == id) return true;
    // The computer work flag names no chat, so it is attributed to the selected one.
    if (selectedConversationID_ == id && computerWork_->isComputerWorkActive()) return true;
    // A run that is being stopped still counts, until the stop has completed.
    if (foregroundRun_->isStoppingDevelopment() && foregroundRun_->stoppingDevelopmentConversationID() == id)
        return true;
    return scheduledTasks_->activeRunConversationID() == id;
}

// Two tests: the project's own chats first, then, if it is the open project, running work in
// general. The second covers work that is not tied to one of the project's chats but may be using
// the open folder.
bool AppModel::canRemoveSidebarProject(const std::string& path) const {
    if (isShuttingDown_) return false;
    for (const auto* conversation : sidebarProjectConversations(path))
        if (isSidebarConversationActive(conversation->id)) return false;
    const auto active = sidebarActiveProjectPath();
    if (active && *active == sidebar_text::standardizedPath(path)) {
        if (foregroundRun_->isGenerating() || computerWork_->isComputerWorkActive() ||
            foregroundRun_->isStoppingDevelopment() || isRunningScheduledTask_)
            return false;
    }
    return true;
}

bool AppModel::removeSidebarProject(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canRemoveSidebarProject(path)) {
        setErrorMessage(TessalAppText::string("sidebarRemoveProjectUnavailable",
                                              "This project cannot be removed while its work is running."));
        return false;
    }
    const auto standardized = sidebar_text::standardizedPath(path);
    const auto active = sidebarActiveProjectPath();
    // Determined before the sidebar changes, as it decides afterwards whether the open project
    // must be closed.
    const bool wasActive = active && *active == standardized;
    // If the change is not accepted, the recent list and the open project stay as they are.
    if (!changeSidebar(
            [&](SidebarOrganization& organization) { organization.removeItem(SidebarItem::project(standardized)); }))
        return false;
    auto recents = workspaceState_->recentWorkspacePaths();
    // Only absolute entries are compared; empty and relative ones are kept. Several spellings of
    // the same project are removed in one pass.
    std::erase_if(recents, [&](const std::string& recent) {
        return !recent.empty() && recent.front() == '/' &&
               sidebar_text::canonicallyEqual(sidebar_text::standardizedPath(recent), standardized);
    });
    workspaceState_->setRecentWorkspacePaths(std::move(recents));
    workspaceState_->saveRecentWorkspacePaths();
    // Removing the open project would leave a chat and a workspace bound to it, so a new chat is
    // started and the folder closed. Removing another project does not disturb the current work.
    if (wasActive) {
        conversationsModel_->newConversation();
        clearWorkspace();
    }
    return true;
}

// Uses the same running-work test as removal, and also needs at least one chat that is not
// archived yet.
bool AppModel::canArchiveSidebarProject(const std::string& path) const {
    if (!canRemoveSidebarProject(path)) return false;
    const auto& organization = sidebarState_->sidebarOrganization();
    const auto chats = sidebarProjectConversations(path);
    return std::any_of(chats.begin(), chats.end(), [&](const Conversation* conversation) {
        return !organization.isConversationArchived(conversation->id);
    });
}

bool AppModel::archiveSidebarProject(const std::string& path) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canArchiveSidebarProject(path)) {
        // The refusal has two possible causes. If removal would be allowed, nothing is running and
        // the project has no chats left to archive; otherwise it is busy.
        setErrorMessage(
            canRemoveSidebarProject(path)
                ? TessalAppText::string("sidebarArchiveUnavailable", "This project has no chats available to archive.")
                : TessalAppText::string("sidebarProjectBusy", "Wait for this project’s running work to finish first."));
        return false;
    }
    std::vector<Uuid> ids;
    // Chats already archived are passed along too. The IDs are collected before the change and
    // used again below to test the selected chat.
    for (const auto* conversation : sidebarProjectConversations(path)) ids.push_back(conversation->id);
    if (!changeSidebar([&](SidebarOrganization& organization) { organization.archiveConversations(ids); }))
        return false;
    // The selected chat must not stay open once archived, so a new one takes its place, but only
    // after the change was accepted.
    if (selectedConversationID_ && std::find(ids.begin(), ids.end(), *selectedConversationID_) != ids.end())
        conversationsModel_->newConversation();
    return true;
}

void AppModel::revealSidebarProject(const std::string& path) {
    // No existence check: the file manager says what it cannot show.
    const auto folders = sidebarState_->sidebarOrganization().projectSourceFolders(path);
    // The port is optional; without it the request has no effect.
    if (sidebarPorts_.revealFolders) sidebarPorts_.revealFolders(folders);
}

}  // namespace tessal
