#pragma once

// The one record behind the sidebar: the user's folders, every registered project and
// chat, pins, placements in folders, expansion, project labels and source folders, and
// the archive. A plain value that changes only through its own operations, each of
// which makes all its checks before its first change, so a thrown
// SidebarOrganizationError leaves the value as it was. Texts compare under canonical
// equivalence (composed and decomposed forms are equal); an absent folder id stands for
// the top level.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalCore/Organisation/SidebarFolder.h"
#include "TessalCore/Organisation/SidebarItem.h"
#include "TessalCore/Organisation/SidebarText.h"
#include "TessalCore/Organisation/TessalSidebarProjectName.h"
#include "TessalCore/Organisation/TessalSidebarProjectSources.h"

namespace tessal {

class SidebarOrganization {
public:
    // Version 1, everything empty.
    SidebarOrganization() = default;

    const std::vector<SidebarFolder>& folders() const { return folders_; }
    const std::vector<std::string>& allProjects() const { return allProjects_; }
    const std::vector<Uuid>& conversationIDs() const { return conversationIDs_; }
    const std::set<Uuid>& archivedConversationIDs() const { return archivedConversationIDs_; }
    const std::vector<SidebarItem>& pinnedItems() const { return pinnedItems_; }
    const std::vector<TessalSidebarProjectName>& projectNames() const { return projectNames_; }

    // Folders. A new folder goes last among its siblings and starts expanded.
    Uuid createFolder(std::string_view name, std::optional<Uuid> parentID = std::nullopt);
    void renameFolder(Uuid id, std::string_view name);
    void moveFolder(Uuid id, std::optional<Uuid> toParent);
    // Moves the folder's children and items up one level; a child whose name clashes
    // there gets " (2)", " (3)"... within 80 characters and 320 bytes.
    void removeFolder(Uuid id);
    void setFolderExpanded(Uuid id, bool expanded);
    bool isFolderExpanded(Uuid id) const;
    std::vector<SidebarFolder> folderChildren(std::optional<Uuid> parentID) const;
    // The top-level ancestor first, the folder itself last; empty for none.
    std::vector<SidebarFolder> breadcrumb(std::optional<Uuid> folderID) const;

    // Items. Moving and pinning register an item the record does not know yet.
    void move(const SidebarItem& item, std::optional<Uuid> folderID);
    void togglePin(const SidebarItem& item);
    void removeItem(const SidebarItem& item);
    std::optional<Uuid> folderID(const SidebarItem& item) const;
    bool isPinned(const SidebarItem& item) const;
    bool contains(const SidebarItem& item) const;
    // Projects first, then chats, each in order of registration.
    std::vector<SidebarItem> items(std::optional<Uuid> folderID) const;

    // Projects, conversations and the archive.
    void registerProject(std::string_view path);
    // False when the chat was already registered.
    bool registerConversation(Uuid id);
    // As registerConversation for each, in one pass over the registered ones.
    void registerConversations(const std::vector<Uuid>& ids);
    void renameProject(std::string_view path, std::string_view name);
    void updateProject(std::string_view path, std::string_view name, const std::vector<std::string>& sourceFolders);
    std::string projectDisplayName(std::string_view path) const;
    std::vector<std::string> projectSourceFolders(std::string_view path) const;
    void archiveConversations(const std::vector<Uuid>& ids);
    void restoreConversation(Uuid id);
    bool isConversationArchived(Uuid id) const;
    void setProjectExpanded(std::string_view path, bool expanded);
    bool isProjectExpanded(std::string_view path) const;

    // Checks every invariant of a stored record and reports the first that fails.
    void validate() const;

    // Lists element by element, sets by membership.
    friend bool operator==(const SidebarOrganization& a, const SidebarOrganization& b);

    // The eleven members of sidebar.json; reading validates the result and fails with
    // a DecodingError at the top level whose reason is the validation message.
    friend void to_json(Json& json, const SidebarOrganization& organization);
    friend void from_json(const Json& json, SidebarOrganization& organization);

    // An item placed in a folder, as stored (project paths standardised).
    struct Placement {
        SidebarItem item;
        Uuid folderID;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    // Every placement, for readers that index them once instead of asking per item.
    const std::vector<Placement>& placements() const { return placements_; }

private:
    // The rules shared by the operations and validate().
    void requireFolder(std::optional<Uuid> id) const;
    void requireUniqueName(std::string_view name, std::optional<Uuid> parentID, std::optional<Uuid> excluding) const;
    bool hasFolder(Uuid id) const;
    static std::string folderName(std::string_view name);
    static std::string projectPath(std::string_view path);
    static std::string projectName(std::string_view name);

    // An item in the form in which the record stores it; none for a refused project path.
    static std::optional<SidebarItem> normalized(const SidebarItem& item);
    SidebarItem registerItem(const SidebarItem& item);
    bool isProjectRegistered(std::string_view standardized) const;
    // Registers an already standardised path.
    void registerStandardizedProject(const std::string& standardized);

    std::int64_t version_ = 1;
    std::vector<SidebarFolder> folders_;
    std::vector<std::string> allProjects_;
    std::vector<Uuid> conversationIDs_;
    std::set<Uuid> archivedConversationIDs_;
    std::vector<SidebarItem> pinnedItems_;
    std::vector<TessalSidebarProjectName> projectNames_;
    std::vector<TessalSidebarProjectSources> projectSources_;
    std::vector<Placement> placements_;
    std::set<Uuid> expandedFolders_;
    sidebar_text::CanonicalTextSet expandedProjects_;
};

}  // namespace tessal
