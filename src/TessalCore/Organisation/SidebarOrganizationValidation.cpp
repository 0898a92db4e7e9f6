// The check of a whole organisation against every invariant of a stored record, in a
// fixed order; the first failing step is reported.

#include <algorithm>
#include <unordered_set>

#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {
namespace {

[[noreturn]] void invalid(const char* detail) { throw SidebarOrganizationError::invalidOrganization(detail); }

template <class Records>
bool pathsRepeat(const Records& records) {
    sidebar_text::CanonicalTextSet paths;
    return std::any_of(records.begin(), records.end(), [&](const auto& record) { return !paths.insert(record.path); });
}

}  // namespace

bool SidebarOrganization::isStandardAndRegistered(const SidebarItem& item) const {
    if (!item.isProject()) {
        return std::find(conversationIDs_.begin(), conversationIDs_.end(), item.conversationID()) != conversationIDs_.end();
    }
    if (!sidebar_text::isAcceptablePath(item.path())) return false;
    std::string standardized = sidebar_text::standardizedPath(item.path());
    return sidebar_text::canonicallyEqual(standardized, item.path()) && isProjectRegistered(standardized);
}

void SidebarOrganization::validate() const {
    if (version_ != 1) invalid("The saved version is not supported.");

    std::unordered_set<Uuid> folderIDs;
    for (const auto& folder : folders_) folderIDs.insert(folder.id);
    if (folderIDs.size() != folders_.size()) invalid("Folder identifiers are duplicated.");

    for (const auto& folder : folders_) {
        std::string stored = folderName(folder.name);
        if (!sidebar_text::canonicallyEqual(stored, folder.name)) invalid("A folder name is invalid.");
        requireFolder(folder.parentID);
        requireUniqueName(folder.name, folder.parentID, folder.id);
        std::unordered_set<Uuid> visited{folder.id};
        for (auto current = folder.parentID; current;) {
            if (!visited.insert(*current).second) invalid("Folder nesting contains a cycle.");
            auto parent = std::find_if(folders_.begin(), folders_.end(), [&](const SidebarFolder& f) { return f.id == *current; });
            if (parent == folders_.end()) break;
            current = parent->parentID;
        }
    }

    sidebar_text::CanonicalTextSet projects;
    for (const auto& path : allProjects_) projects.insert(path);
    if (projects.size() != allProjects_.size()) invalid("Project references are duplicated.");
    for (const auto& path : allProjects_) {
        if (!sidebar_text::canonicallyEqual(projectPath(path), path)) invalid("A project path is invalid.");
    }

    if (pathsRepeat(projectNames_)) invalid("Project labels are duplicated.");
    for (const auto& label : projectNames_) {
        if (!isProjectRegistered(label.path)) invalid("A project label has no registered project.");
        if (!sidebar_text::canonicallyEqual(projectName(label.name), label.name)) invalid("A project label is invalid.");
    }

    if (pathsRepeat(projectSources_)) invalid("Project source records are duplicated.");
    for (const auto& sources : projectSources_) {
        if (!isProjectRegistered(sources.path)) invalid("Project sources have no registered project.");
        auto folders = TessalSidebarProjectSources::normalizedFolders(sources.folders);
        if (!(TessalSidebarProjectSources{sources.path, folders} == sources)) invalid("Project source folders are invalid.");
    }

    std::unordered_set<Uuid> conversations(conversationIDs_.begin(), conversationIDs_.end());
    if (conversations.size() != conversationIDs_.size()) invalid("Conversation identifiers are duplicated.");
    for (const auto& id : archivedConversationIDs_) {
        if (conversations.count(id) == 0) invalid("An archived conversation is not registered.");
    }

    std::unordered_set<SidebarItem> pinned(pinnedItems_.begin(), pinnedItems_.end());
    if (pinned.size() != pinnedItems_.size()) invalid("A pinned item is invalid.");
    for (const auto& item : pinnedItems_) {
        if (!isStandardAndRegistered(item)) invalid("A pinned item is invalid.");
    }

    std::unordered_set<SidebarItem> placed;
    for (const auto& placement : placements_) placed.insert(placement.item);
    if (placed.size() != placements_.size()) invalid("An item has multiple placements.");
    for (const auto& placement : placements_) {
        if (!isStandardAndRegistered(placement.item) || folderIDs.count(placement.folderID) == 0) {
            invalid("An item placement is invalid.");
        }
    }

    for (const auto& id : expandedFolders_) {
        if (folderIDs.count(id) == 0) invalid("An expanded item is invalid.");
    }
    for (const auto& path : expandedProjects_.values()) {
        if (!isProjectRegistered(path)) invalid("An expanded item is invalid.");
    }
}

}  // namespace tessal
