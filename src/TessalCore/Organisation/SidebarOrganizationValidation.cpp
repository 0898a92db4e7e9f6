// The check of a whole organisation against every invariant of a stored record, in a
// fixed order; the first failing step is reported.

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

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

// A conversation is registered when its id is; a project when its path is in standard
// form and registered.
bool isStandardAndRegistered(const SidebarItem& item, const sidebar_text::CanonicalTextSet& projects,
                             const std::unordered_set<Uuid>& conversations) {
    if (!item.isProject()) return conversations.count(item.conversationID()) > 0;
    if (!sidebar_text::isAcceptablePath(item.path())) return false;
    std::string standardized = sidebar_text::standardizedPath(item.path());
    return sidebar_text::canonicallyEqual(standardized, item.path()) && projects.contains(standardized);
}

}  // namespace

// Every look-up goes through a set or map built once, so that a file at the size budget
// is checked in time that grows with its size, not with its square or cube.
void SidebarOrganization::validate() const {
    if (version_ != 1) invalid("The saved version is not supported.");

    std::unordered_map<Uuid, std::size_t> folderIndex;  // id -> position in folders_
    folderIndex.reserve(folders_.size());
    for (std::size_t index = 0; index < folders_.size(); ++index) folderIndex.emplace(folders_[index].id, index);
    if (folderIndex.size() != folders_.size()) invalid("Folder identifiers are duplicated.");

    // How many folders share a parent and a name under the sibling-name rule.
    std::map<std::pair<std::optional<Uuid>, std::string>, std::size_t> siblingNames;
    std::vector<std::string> foldedNames;
    foldedNames.reserve(folders_.size());
    for (const auto& folder : folders_) {
        foldedNames.push_back(sidebar_text::foldedKey(folder.name));
        ++siblingNames[{folder.parentID, foldedNames.back()}];
    }

    // The cycle test walks each chain of parents once: a folder whose chain is known to
    // end is not walked again, and meeting a folder of the walk in progress is a cycle.
    enum class Chain : unsigned char { unknown, walking, ends };
    std::vector<Chain> chains(folders_.size(), Chain::unknown);
    std::vector<std::size_t> walk;
    for (std::size_t index = 0; index < folders_.size(); ++index) {
        const auto& folder = folders_[index];
        std::string stored = folderName(folder.name);
        if (!sidebar_text::canonicallyEqual(stored, folder.name)) invalid("A folder name is invalid.");
        if (folder.parentID && folderIndex.count(*folder.parentID) == 0)
            throw SidebarOrganizationError::folderNotFound();
        if (siblingNames[{folder.parentID, foldedNames[index]}] > 1)
            throw SidebarOrganizationError::duplicateFolderName();
        walk.clear();
        for (std::size_t current = index; chains[current] != Chain::ends;) {
            if (chains[current] == Chain::walking) invalid("Folder nesting contains a cycle.");
            chains[current] = Chain::walking;
            walk.push_back(current);
            const auto& parentID = folders_[current].parentID;
            if (!parentID) break;
            auto parent = folderIndex.find(*parentID);
            if (parent == folderIndex.end()) break;  // reported when that folder's own turn comes
            current = parent->second;
        }
        for (std::size_t walked : walk) chains[walked] = Chain::ends;
    }

    sidebar_text::CanonicalTextSet projects;
    for (const auto& path : allProjects_) projects.insert(path);
    if (projects.size() != allProjects_.size()) invalid("Project references are duplicated.");
    for (const auto& path : allProjects_) {
        if (!sidebar_text::canonicallyEqual(projectPath(path), path)) invalid("A project path is invalid.");
    }

    if (pathsRepeat(projectNames_)) invalid("Project labels are duplicated.");
    for (const auto& label : projectNames_) {
        if (!projects.contains(label.path)) invalid("A project label has no registered project.");
        if (!sidebar_text::canonicallyEqual(projectName(label.name), label.name))
            invalid("A project label is invalid.");
    }

    if (pathsRepeat(projectSources_)) invalid("Project source records are duplicated.");
    for (const auto& sources : projectSources_) {
        if (!projects.contains(sources.path)) invalid("Project sources have no registered project.");
        auto folders = TessalSidebarProjectSources::normalizedFolders(sources.folders);
        if (!(TessalSidebarProjectSources{sources.path, folders} == sources))
            invalid("Project source folders are invalid.");
    }

    std::unordered_set<Uuid> conversations(conversationIDs_.begin(), conversationIDs_.end());
    if (conversations.size() != conversationIDs_.size()) invalid("Conversation identifiers are duplicated.");
    for (const auto& id : archivedConversationIDs_) {
        if (conversations.count(id) == 0) invalid("An archived conversation is not registered.");
    }

    std::unordered_set<SidebarItem> pinned(pinnedItems_.begin(), pinnedItems_.end());
    if (pinned.size() != pinnedItems_.size()) invalid("A pinned item is invalid.");
    for (const auto& item : pinnedItems_) {
        if (!isStandardAndRegistered(item, projects, conversations)) invalid("A pinned item is invalid.");
    }

    std::unordered_set<SidebarItem> placed;
    for (const auto& placement : placements_) placed.insert(placement.item);
    if (placed.size() != placements_.size()) invalid("An item has multiple placements.");
    for (const auto& placement : placements_) {
        if (!isStandardAndRegistered(placement.item, projects, conversations) ||
            folderIndex.count(placement.folderID) == 0) {
            invalid("An item placement is invalid.");
        }
    }

    for (const auto& id : expandedFolders_) {
        if (folderIndex.count(id) == 0) invalid("An expanded item is invalid.");
    }
    for (const auto& path : expandedProjects_.values()) {
        if (!projects.contains(path)) invalid("An expanded item is invalid.");
    }
}

}  // namespace tessal
