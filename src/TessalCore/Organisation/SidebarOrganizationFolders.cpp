// Creating, renaming, moving, removing and expanding folders, and the folder-name and
// sibling-name rules.

#include <algorithm>
#include <unordered_set>

#include "Platform/Text.h"
#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {
namespace {

// Tells whether a folder directly under parentID already has this name, by folded key, so
// spellings that fold alike count as one name. The excluding id leaves out the folder being
// renamed or moved, which could otherwise clash with itself.
bool takenUnder(const std::vector<SidebarFolder>& folders, std::string_view name, std::optional<Uuid> parentID,
                std::optional<Uuid> excluding) {
    const std::string key = sidebar_text::foldedKey(name);
    return std::any_of(folders.begin(), folders.end(), [&](const SidebarFolder& folder) {
        if (excluding && folder.id == *excluding) return false;
        return folder.parentID == parentID && sidebar_text::foldedKey(folder.name) == key;
    });
}

// "name (n)" within 80 characters and 320 bytes: the name's prefix loses whole
// characters until prefix and suffix fit both bounds.
std::string suffixedName(const std::string& name, int n) {
    // The suffix is plain ASCII, so its byte count is also its character count: " (2)" takes 4 and
    // leaves 76 of the 80 characters for the name.
    const std::string suffix = " (" + std::to_string(n) + ")";
    auto characters = text::graphemes(name);
    std::size_t keep = std::min(characters.size(), sidebar_text::kMaximumNameCharacters - suffix.size());
    // The byte bound can be the tighter one. A name of 40 flag emoji at 8 bytes each is 320 bytes;
    // the character bound keeps all 40, then the loop below drops one, giving 312 + 4 = 316.
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < keep; ++i) bytes += characters[i].size();
    while (keep > 0 && bytes + suffix.size() > sidebar_text::kMaximumNameBytes) bytes -= characters[--keep].size();
    if (keep == 0) return suffix.substr(1);  // never a name that begins with a blank
    std::string candidate;
    for (std::size_t i = 0; i < keep; ++i) candidate += characters[i];
    return candidate + suffix;
}

}  // namespace

void SidebarOrganization::requireUniqueName(std::string_view name, std::optional<Uuid> parentID,
                                            std::optional<Uuid> excluding) const {
    if (takenUnder(folders_, name, parentID, excluding)) throw SidebarOrganizationError::duplicateFolderName();
}

Uuid SidebarOrganization::createFolder(std::string_view name, std::optional<Uuid> parentID) {
    requireFolder(parentID);
    std::string stored = folderName(name);
    requireUniqueName(stored, parentID, std::nullopt);
    Uuid id = Uuid::random();
    // Appending is what makes it last among its siblings, since folderChildren() keeps the order
    // of folders_.
    folders_.push_back(SidebarFolder{id, std::move(stored), parentID});
    expandedFolders_.insert(id);
    return id;
}

void SidebarOrganization::renameFolder(Uuid id, std::string_view name) {
    auto folder = std::find_if(folders_.begin(), folders_.end(), [&](const SidebarFolder& f) { return f.id == id; });
    if (folder == folders_.end()) throw SidebarOrganizationError::folderNotFound();
    std::string stored = folderName(name);
    // Passing the folder's own id lets it take a new spelling whose folded key is the same as that
    // of its present name.
    requireUniqueName(stored, folder->parentID, id);
    folder->name = std::move(stored);
}

void SidebarOrganization::moveFolder(Uuid id, std::optional<Uuid> toParent) {
    auto folder = std::find_if(folders_.begin(), folders_.end(), [&](const SidebarFolder& f) { return f.id == id; });
    if (folder == folders_.end()) throw SidebarOrganizationError::folderNotFound();
    requireFolder(toParent);
    // The breadcrumb includes toParent itself, so a move into the folder itself is refused too.
    // With A > B > C, moving A under C finds A in the path A, B, C. For the top level the path is
    // empty and nothing is refused.
    for (const auto& ancestor : breadcrumb(toParent)) {
        if (ancestor.id == id) throw SidebarOrganizationError::folderCycle();
    }
    requireUniqueName(folder->name, toParent, id);
    // Descendants refer to their parent by id and so come along unchanged. The folder keeps its
    // position in folders_, which decides its order among the new siblings.
    folder->parentID = toParent;
}

void SidebarOrganization::removeFolder(Uuid id) {
    auto found = std::find_if(folders_.begin(), folders_.end(), [&](const SidebarFolder& f) { return f.id == id; });
    if (found == folders_.end()) throw SidebarOrganizationError::folderNotFound();
    // Copied now, because the erase below invalidates the iterator.
    const std::optional<Uuid> target = found->parentID;
    folders_.erase(std::remove_if(folders_.begin(), folders_.end(), [&](const SidebarFolder& f) { return f.id == id; }),
                   folders_.end());
    expandedFolders_.erase(id);
    // The removed folder is already out of folders_, so a child that shares its name can move up
    // without a suffix.
    for (auto& child : folders_) {
        if (child.parentID != id) continue;
        std::string name = child.name;
        // Each try starts from the child's original name, so the sequence is "Notes (2)", "Notes
        // (3)" and not "Notes (2) (2)".
        for (int n = 2; takenUnder(folders_, name, target, child.id); ++n) name = suffixedName(child.name, n);
        child.name = std::move(name);
        // Set before the next child is looked at, so that later children are also checked against
        // those already moved up.
        child.parentID = target;
    }
    // Items at the top level have no placement record, so there the records are erased instead of
    // redirected, and items() then lists those items for an absent folder id.
    if (target) {
        for (auto& placement : placements_) {
            if (placement.folderID == id) placement.folderID = *target;
        }
    } else {
        placements_.erase(std::remove_if(placements_.begin(), placements_.end(),
                                         [&](const Placement& placement) { return placement.folderID == id; }),
                          placements_.end());
    }
}

void SidebarOrganization::setFolderExpanded(Uuid id, bool expanded) {
    requireFolder(id);
    if (expanded) {
        expandedFolders_.insert(id);
    } else {
        expandedFolders_.erase(id);
    }
}

// An unknown id simply gives false here, whereas setFolderExpanded() throws for it.
bool SidebarOrganization::isFolderExpanded(Uuid id) const { return expandedFolders_.count(id) > 0; }

std::vector<SidebarFolder> SidebarOrganization::folderChildren(std::optional<Uuid> parentID) const {
    std::vector<SidebarFolder> children;
    for (const auto& folder : folders_) {
        if (folder.parentID == parentID) children.push_back(folder);
    }
    return children;
}

std::vector<SidebarFolder> SidebarOrganization::breadcrumb(std::optional<Uuid> folderID) const {
    std::vector<SidebarFolder> path;
    std::unordered_set<Uuid> visited;
    for (auto current = folderID; current;) {
        // Stops at a folder seen before; a parent chain that loops would otherwise never end.
        if (!visited.insert(*current).second) break;
        auto folder =
            std::find_if(folders_.begin(), folders_.end(), [&](const SidebarFolder& f) { return f.id == *current; });
        // A parent id without a folder also ends the walk, and the part of the path found so far
        // is returned.
        if (folder == folders_.end()) break;
        path.insert(path.begin(), *folder);
        current = folder->parentID;
    }
    return path;
}

}  // namespace tessal
