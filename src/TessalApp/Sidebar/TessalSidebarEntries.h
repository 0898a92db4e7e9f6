#pragma once

// The sidebar's flat list: section headers, folders, projects, chats, hints and the
// "Show more" rows, each with a stable id and a depth, built from one snapshot of the
// organisation, light chat records, the selection, the query and the projects that
// list all their chats. Plain C++: the list model diffs two builds; views never read
// a chat's messages through it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Sidebar/TessalSidebarSearch.h"
#include "TessalApp/Sidebar/TessalSidebarSection.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

// What the sidebar needs of a chat, taken when the chat's metadata changes.
struct TessalSidebarChatRecord {
    Uuid id;
    std::string title;
    std::optional<std::string> projectPath;
    std::optional<std::string> workspacePath;
    bool isUnread = false;
    bool hasFailedResponse = false;
    // The chat's project (project path, else workspace path), standardised, and its
    // canonical key; empty without either path.
    std::string standardizedProject;
    std::string projectKey;
    // "chat:" and the upper-case id: the row's id, made once.
    std::string entryID;

    bool operator==(const TessalSidebarChatRecord&) const = default;
};

TessalSidebarChatRecord sidebarChatRecord(const Conversation& conversation);
// The newest assistant reply carries activity that failed.
bool sidebarHasFailedResponse(const Conversation& conversation);

enum class TessalSidebarEntryKind { section, folder, project, chat, hint, overflow };
enum class TessalSidebarHint { emptyFolder, emptyProjects, noResults };
std::string sidebarHintTitle(TessalSidebarHint hint);

struct TessalSidebarEntry {
    // The row's stable id; empty on a chat row, which its record's `entryID` names (a
    // search can list thousands): `sidebarEntryID` gives either.
    std::string id;
    TessalSidebarEntryKind kind = TessalSidebarEntryKind::hint;
    int depth = 0;
    TessalSidebarSection section = TessalSidebarSection::pinned;
    TessalSidebarHint hint = TessalSidebarHint::noResults;
    Uuid folderID;         // folder
    std::string path;      // project; overflow: its project
    std::size_t chat = 0;  // chat: index into the snapshot's records
    bool isPinned = false;
    bool showsProject = false;
    bool showsAll = false;
    bool expanded = false;  // folder and project: shown open, as every one is while searching

    bool operator==(const TessalSidebarEntry&) const = default;
};

// The id of a built entry, from the records it was built with.
const std::string& sidebarEntryID(const TessalSidebarEntry& entry, const std::vector<TessalSidebarChatRecord>& chats);

struct TessalSidebarSnapshot {
    const SidebarOrganization& organization;
    const std::vector<TessalSidebarChatRecord>& chats;  // newest first, as the model holds them
    std::optional<Uuid> selectedID;
    std::string query;  // trimmed; empty: no search
    std::set<std::string> expandedChatProjects;
    std::string language;  // "en", "tr", "uk"
    // Nonzero: changes whenever `chats` does, so that a kept builder compares it instead of
    // every record; zero: the records are compared.
    std::uint64_t chatsRevision = 0;
};

// The projects' display names and what tells same-named projects apart, indexed once
// from an organisation so that a list naming many projects pays for each once; use
// SidebarOrganization::projectDisplayName for a single name.
class TessalSidebarProjectLabels {
public:
    explicit TessalSidebarProjectLabels(const SidebarOrganization& organization);
    // As SidebarOrganization::projectDisplayName.
    std::string displayName(std::string_view path) const;
    // As TessalSidebarEntriesBuilder::projectDisambiguation.
    const std::optional<std::string>& disambiguation(const std::string& path);
    // Whether these labels still hold for `organization` (its projects and their names
    // byte for byte), so that a list can keep them between builds.
    bool describes(const SidebarOrganization& organization) const;

private:
    std::vector<TessalSidebarProjectName> labels_;
    std::vector<std::string> projects_;
    std::unordered_map<std::string, std::string> names_;                // canonical key -> name
    std::unordered_map<std::string, std::vector<std::string>> byName_;  // name -> projects
    std::unordered_map<std::string, std::optional<std::string>> disambiguations_;
};

// Keep one builder per list: it keeps what it indexed of the organisation and the chats
// (their texts folded) while they do not change, so a keystroke of a search pays only
// for the walk.
class TessalSidebarEntriesBuilder {
public:
    TessalSidebarEntriesBuilder();
    ~TessalSidebarEntriesBuilder();
    TessalSidebarEntriesBuilder(TessalSidebarEntriesBuilder&&) noexcept;
    TessalSidebarEntriesBuilder& operator=(TessalSidebarEntriesBuilder&&) noexcept;

    std::vector<TessalSidebarEntry> build(const TessalSidebarSnapshot& snapshot);
    // The same into `entries`, which it empties first: a list that builds again and again
    // keeps one vector, whose pages stay mapped instead of being faulted in afresh (a
    // search over thousands of chats fills megabytes each keystroke).
    void build(const TessalSidebarSnapshot& snapshot, std::vector<TessalSidebarEntry>& entries);

    // "Top / Middle / Leaf"; empty for an unknown folder.
    static std::string folderBreadcrumb(const SidebarOrganization& organization, const Uuid& folderID);
    // What tells this project from others of the same display name; none when unique.
    static std::optional<std::string> projectDisambiguation(const SidebarOrganization& organization,
                                                            const std::string& path);
    // The folders `folderID` may move into, in breadcrumb order (numeric, case ignored).
    static std::vector<SidebarFolder> sortedMoveTargets(const SidebarOrganization& organization, const Uuid& folderID,
                                                        std::string_view language);
    // Of a project's chats (indices, newest first): all, or five with the selected kept.
    static std::vector<std::size_t> visibleChats(const std::vector<std::size_t>& chats,
                                                 const std::vector<TessalSidebarChatRecord>& records,
                                                 const std::optional<Uuid>& selectedID, bool showsAll);

private:
    struct Index;
    struct Build;
    TessalSidebarSearch search_;
    std::unique_ptr<Index> index_;
};

}  // namespace tessal
