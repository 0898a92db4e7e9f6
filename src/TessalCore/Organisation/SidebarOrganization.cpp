/*
 * Compares whole records and supplies the checks that the operations on folders, items and
 * projects share. The name and path helpers both check and convert: they return the text in its
 * stored form or throw the matching SidebarOrganizationError, so a caller must store the result
 * and not its argument. The two lookups, for folders and for projects, are linear scans of their
 * lists.
 */
#include "TessalCore/Organisation/SidebarOrganization.h"

#include <algorithm>

#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {

bool operator==(const SidebarOrganization& a, const SidebarOrganization& b) {
    // The vector's own == would compare bytes and tell composed from decomposed paths. std::equal
    // with four iterators also returns false when the lengths differ.
    auto sameTexts = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const std::string& p, const std::string& q) {
            return sidebar_text::canonicallyEqual(p, q);
        });
    };
    return a.version_ == b.version_ && a.folders_ == b.folders_ && sameTexts(a.allProjects_, b.allProjects_) &&
           a.conversationIDs_ == b.conversationIDs_ && a.archivedConversationIDs_ == b.archivedConversationIDs_ &&
           a.pinnedItems_ == b.pinnedItems_ && a.projectNames_ == b.projectNames_ &&
           a.projectSources_ == b.projectSources_ && a.placements_ == b.placements_ &&
           a.expandedFolders_ == b.expandedFolders_ && a.expandedProjects_ == b.expandedProjects_;
}

bool SidebarOrganization::hasFolder(Uuid id) const {
    return std::any_of(folders_.begin(), folders_.end(), [&](const SidebarFolder& folder) { return folder.id == id; });
}

void SidebarOrganization::requireFolder(std::optional<Uuid> id) const {
    // An absent id passes, because the top level has no folder record to look for.
    if (id && !hasFolder(*id)) throw SidebarOrganizationError::folderNotFound();
}

std::string SidebarOrganization::folderName(std::string_view name) {
    std::string stored = sidebar_text::typedName(name);
    if (stored.empty()) throw SidebarOrganizationError::invalidFolderName();
    return stored;
}

std::string SidebarOrganization::projectPath(std::string_view path) {
    if (!sidebar_text::isAcceptablePath(path)) throw SidebarOrganizationError::invalidProjectPath();
    return sidebar_text::standardizedPath(path);
}

std::string SidebarOrganization::projectName(std::string_view name) {
    std::string stored = sidebar_text::typedName(name);
    if (stored.empty()) throw SidebarOrganizationError::invalidProjectName();
    return stored;
}

// Does no standardising itself, so the caller must pass a path that has been through projectPath()
// or normalized().
bool SidebarOrganization::isProjectRegistered(std::string_view standardized) const {
    return std::any_of(allProjects_.begin(), allProjects_.end(),
                       [&](const std::string& path) { return sidebar_text::canonicallyEqual(path, standardized); });
}

}  // namespace tessal
