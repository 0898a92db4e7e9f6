// Placing, pinning and removing projects and chats.

#include <algorithm>

#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {

// The counterpart of projectPath() that does not throw. With it the queries and removeItem() treat
// a refused path as an item that is not there, while registerItem() reports it as an error.
std::optional<SidebarItem> SidebarOrganization::normalized(const SidebarItem& item) {
    if (!item.isProject()) return item;
    if (!sidebar_text::isAcceptablePath(item.path())) return std::nullopt;
    return SidebarItem::project(sidebar_text::standardizedPath(item.path()));
}

// Callers must go on with the returned item and not their argument: a project's path may have
// changed in standardising, and later comparisons do not standardise again.
SidebarItem SidebarOrganization::registerItem(const SidebarItem& item) {
    if (!item.isProject()) {
        registerConversation(item.conversationID());
        return item;
    }
    std::string path = projectPath(item.path());
    registerStandardizedProject(path);
    return SidebarItem::project(std::move(path));
}

void SidebarOrganization::move(const SidebarItem& item, std::optional<Uuid> folderID) {
    // Comes before registerItem(), which changes the record; an unknown folder must not leave the
    // item registered.
    requireFolder(folderID);
    if (item.isProject()) projectPath(item.path());  // refuse before anything is registered
    SidebarItem stored = registerItem(item);
    // Dropping the old placement first keeps an item in one folder at most. A move to the top
    // level is complete after this step, as no new record is added for it.
    placements_.erase(std::remove_if(placements_.begin(), placements_.end(),
                                     [&](const Placement& placement) { return placement.item == stored; }),
                      placements_.end());
    if (folderID) placements_.push_back(Placement{std::move(stored), *folderID});
}

void SidebarOrganization::togglePin(const SidebarItem& item) {
    SidebarItem stored = registerItem(item);
    // std::remove shifts the kept pins forward and returns their new end. If that is still end(),
    // nothing matched, and the item becomes the last pin.
    auto pinned = std::remove(pinnedItems_.begin(), pinnedItems_.end(), stored);
    if (pinned != pinnedItems_.end()) {
        // Unpinning does not unregister: the registration above stands in both branches.
        pinnedItems_.erase(pinned, pinnedItems_.end());
    } else {
        pinnedItems_.push_back(std::move(stored));
    }
}

void SidebarOrganization::removeItem(const SidebarItem& item) {
    auto stored = normalized(item);
    if (!stored) return;
    // Each list that can mention the item is cleared, not just the registry. Otherwise registering
    // the same project or chat again would bring back its old label, source folders, expansion or
    // archived state.
    if (stored->isProject()) {
        const std::string& path = stored->path();
        // Generic, because the name and the source records are different types that both have a
        // path.
        auto samePath = [&](const auto& record) { return sidebar_text::canonicallyEqual(record.path, path); };
        allProjects_.erase(
            std::remove_if(allProjects_.begin(), allProjects_.end(),
                           [&](const std::string& p) { return sidebar_text::canonicallyEqual(p, path); }),
            allProjects_.end());
        expandedProjects_.erase(path);
        projectNames_.erase(std::remove_if(projectNames_.begin(), projectNames_.end(), samePath), projectNames_.end());
        projectSources_.erase(std::remove_if(projectSources_.begin(), projectSources_.end(), samePath),
                              projectSources_.end());
    } else {
        Uuid id = stored->conversationID();
        conversationIDs_.erase(std::remove(conversationIDs_.begin(), conversationIDs_.end(), id),
                               conversationIDs_.end());
        archivedConversationIDs_.erase(id);
    }
    placements_.erase(std::remove_if(placements_.begin(), placements_.end(),
                                     [&](const Placement& placement) { return placement.item == *stored; }),
                      placements_.end());
    pinnedItems_.erase(std::remove(pinnedItems_.begin(), pinnedItems_.end(), *stored), pinnedItems_.end());
}

// The result is empty for an item at the top level, but also for an unregistered item or a refused
// path. Use contains() to tell the first case from the other two.
std::optional<Uuid> SidebarOrganization::folderID(const SidebarItem& item) const {
    auto stored = normalized(item);
    if (!stored) return std::nullopt;
    for (const auto& placement : placements_) {
        if (placement.item == *stored) return placement.folderID;
    }
    return std::nullopt;
}

bool SidebarOrganization::isPinned(const SidebarItem& item) const {
    auto stored = normalized(item);
    return stored && std::find(pinnedItems_.begin(), pinnedItems_.end(), *stored) != pinnedItems_.end();
}

bool SidebarOrganization::contains(const SidebarItem& item) const {
    auto stored = normalized(item);
    if (!stored) return false;
    if (stored->isProject()) return isProjectRegistered(stored->path());
    return std::find(conversationIDs_.begin(), conversationIDs_.end(), stored->conversationID()) !=
           conversationIDs_.end();
}

std::vector<SidebarItem> SidebarOrganization::items(std::optional<Uuid> folderID) const {
    std::vector<SidebarItem> result;
    auto keep = [&](SidebarItem item) {
        // The parameter hides the method of the same name, hence this->. When the parameter is
        // absent, the comparison picks the items without a placement. Each call scans placements_,
        // so the work grows with the number of items times the number of placements.
        if (this->folderID(item) == folderID) result.push_back(std::move(item));
    };
    for (const auto& path : allProjects_) keep(SidebarItem::project(path));
    for (const auto& id : conversationIDs_) keep(SidebarItem::conversation(id));
    return result;
}

}  // namespace tessal
