/*
 * Turns a snapshot of the chats and the sidebar's organization into the flat list of rows to show.
 * Index holds the lookups and folded search texts and is remade when the chats, the indexed parts
 * of the organization or the language's folding change. Build walks the sections over it on each
 * call and reads the query, the selection and the expansion anew. Both name a chat by its position
 * in the snapshot's vector, so rows make sense only beside that vector. TessalSidebarProjectLabels
 * works apart from them and tells projects of the same name apart.
 */
#include "TessalApp/Sidebar/TessalSidebarEntries.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Collation.h"
#include "Platform/Immortal.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Support/TessalSearchFold.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// Chats listed under a project until it shows all of them; a sixth chat brings the overflow row.
constexpr std::size_t kPreviewChats = 5;

// Splits a path at its slashes and drops empty pieces: "/a//b/" gives "a" and "b", while "" and
// "/" give nothing.
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> result;
    std::size_t start = 0;
    // After a trailing slash start equals the size; that last round finds an empty piece and
    // stops.
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto piece = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) result.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return result;
}

// Of "a", "b" and "c", a count of 2 gives "b/c"; a count of 3 or more gives the whole.
std::string joinedSuffix(const std::vector<std::string>& parts, std::size_t count) {
    std::string result;
    const std::size_t from = parts.size() > count ? parts.size() - count : 0;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (i > from) result += '/';
        result += parts[i];
    }
    return result;
}

// Works on the text alone: "/a/b" gives "/a", while "/a" and a name without a slash both give "/".
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The largest std::size_t, which no position in projectNames can reach.
constexpr std::size_t kNoProject = static_cast<std::size_t>(-1);

// Texts end to end in one buffer: a search reads them front to back, where a heap string
// each would cost a cache miss a text.
class FoldedTexts {
public:
    // Text i begins where the one before it ended, or at 0. An empty text still adds an end, which
    // keeps positions in step with the chats.
    void add(std::string_view text) {
        text_ += text;
        ends_.push_back(text_.size());
    }
    // Sets `marks[i]` for each text i that `asked` names (1), not yet marked, that holds
    // `query` (folded).
    void markHolding(std::string_view query, const std::vector<char>& asked, std::vector<char>& marks) const {
        const std::string_view all(text_);
        std::size_t begin = 0;
        // begin moves to the current text's end before i advances, for skipped texts too. With
        // "ab", "" and "cde" the ends are 2, 2 and 5, so the third text is the 3 bytes from 2.
        // Searching one slice at a time keeps a query from matching across two neighbours.
        for (std::size_t i = 0; i < ends_.size(); begin = ends_[i++])
            if (asked[i] && !marks[i] && foldedContains(all.substr(begin, ends_[i] - begin), query)) marks[i] = 1;
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;  // where each text ends in text_
};

}  // namespace

// Does the work that needs the whole conversation once, so that builds can run on the small
// record.
TessalSidebarChatRecord sidebarChatRecord(const Conversation& conversation) {
    TessalSidebarChatRecord record;
    record.id = conversation.id;
    record.title = conversation.title;
    record.projectPath = conversation.projectPath;
    record.workspacePath = conversation.workspacePath;
    record.isUnread = conversation.isUnread.value_or(false);
    record.hasFailedResponse = sidebarHasFailedResponse(conversation);
    // Made once here; chat rows borrow it through sidebarEntryID instead of building a string
    // each.
    record.entryID = "chat:" + conversation.id.text();
    // The project path wins over the workspace path. With neither, standardizedProject and
    // projectKey are not set, and the index reads an empty key as no project.
    const auto& project = conversation.projectPath ? conversation.projectPath : conversation.workspacePath;
    if (project) {
        record.standardizedProject = sidebar_text::standardizedPath(*project);
        record.projectKey = sidebar_text::canonicalKey(record.standardizedProject);
    }
    return record;
}

// Judges the newest assistant message alone: the walk starts at the end, skips other roles and
// returns at the first assistant message. A failure followed by a good answer no longer counts,
// while a new question after a failure leaves the mark in place. No answer, or one without
// activity, counts as not failed.
bool sidebarHasFailedResponse(const Conversation& conversation) {
    for (auto message = conversation.messages.rbegin(); message != conversation.messages.rend(); ++message) {
        if (message->role != "assistant") continue;
        return message->activity && message->activity->state() == ResponseActivity::State::failed;
    }
    return false;
}

std::string sidebarHintTitle(TessalSidebarHint hint) {
    switch (hint) {
        case TessalSidebarHint::emptyFolder:
            return TessalAppText::string("sidebarEmptyFolder", "Empty folder");
        case TessalSidebarHint::emptyProjects:
            return TessalAppText::string("sidebarEmptyProjects", "Open a local project to get started.");
        case TessalSidebarHint::noResults:
            // Leaves the switch for the return at the end, which gives the function a text on
            // every path.
            break;
    }
    return TessalAppText::string("sidebarNoResults", "No matching projects, chats, or folders.");
}

namespace {

// The parts of the organisation an index reads, compared byte for byte: the index keeps
// the texts it was built from, so a canonically equal but differently written text counts
// as a change.
bool sameItem(const SidebarItem& a, const SidebarItem& b) {
    return a.kind() == b.kind() && a.path() == b.path() && a.conversationID() == b.conversationID();
}

// A project's label as written, byte for byte.
bool sameLabel(const TessalSidebarProjectName& a, const TessalSidebarProjectName& b) {
    return a.path == b.path && a.name == b.name;
}

// Folders, pins, labels and placements are compared in order, so moving one without altering it
// counts as a change, as the index is built in that order. Expansion is left out because Build
// reads it from the snapshot; opening a folder then costs no new index.
bool sameIndexedParts(const SidebarOrganization& a, const SidebarOrganization& b) {
    const auto sameFolder = [](const SidebarFolder& x, const SidebarFolder& y) {
        return x.id == y.id && x.name == y.name && x.parentID == y.parentID;
    };
    const auto samePlacement = [](const SidebarOrganization::Placement& x, const SidebarOrganization::Placement& y) {
        return x.folderID == y.folderID && sameItem(x.item, y.item);
    };
    return std::ranges::equal(a.folders(), b.folders(), sameFolder) && a.allProjects() == b.allProjects() &&
           a.archivedConversationIDs() == b.archivedConversationIDs() &&
           std::ranges::equal(a.pinnedItems(), b.pinnedItems(), sameItem) &&
           std::ranges::equal(a.projectNames(), b.projectNames(), sameLabel) &&
           std::ranges::equal(a.placements(), b.placements(), samePlacement);
}

}  // namespace

// What a build reads of the organisation and the chats besides their expansion, with
// each chat's texts folded: made when either changes, kept while only the query, the
// selection or an expansion does (every keystroke of a search).
struct TessalSidebarEntriesBuilder::Index {
    // A copy of its own, because children points at its folders. The index sits behind index_, so
    // moving the builder leaves those pointers valid.
    SidebarOrganization organization;
    // The records indexed, kept only to compare when the snapshot gives no revision.
    std::vector<TessalSidebarChatRecord> chats;
    // 0 stands for a snapshot without a revision; isCurrent then compares the records themselves.
    std::uint64_t chatsRevision = 0;
    // The folded texts depend on this, so a change of it makes the index outdated.
    bool turkish = false;

    std::unordered_map<std::string, std::string> names;  // canonical key -> label
    std::unordered_set<std::string> registered;          // canonical keys of projects
    std::unordered_set<Uuid> pinnedChats;
    std::unordered_set<std::string> pinnedProjects;
    std::unordered_map<Uuid, Uuid> chatFolder;
    std::unordered_map<std::string, Uuid> projectFolder;
    std::unordered_map<Uuid, std::size_t> chatIndex;  // first pinned chat with an id
    // The key without a value holds the top-level folders here, and the projects outside folders
    // in folderProjects.
    std::map<std::optional<Uuid>, std::vector<const SidebarFolder*>> children;
    std::map<std::optional<Uuid>, std::vector<std::string>> folderProjects;
    std::unordered_map<Uuid, std::vector<std::size_t>> folderChats;
    std::unordered_map<std::string, std::vector<std::size_t>> projectChats;
    // Chats listed on their own: not pinned, archived, placed in a folder or part of a registered
    // project.
    std::vector<std::size_t> topChats;
    // Filled on demand by Build::breadcrumb.
    std::unordered_map<Uuid, std::string> breadcrumbs;
    // A project's display name and chats by the path the organisation lists it under:
    // every build asks for them, a search's several times a project, and each answer
    // standardises the path.
    struct Project {
        std::string displayName;
        // Points into projectChats or at a shared empty list. projectChats does not change after
        // the constructor, so the pointer holds as long as the index does.
        const std::vector<std::size_t>* chats = nullptr;
    };
    std::unordered_map<std::string, Project> projects;

    // Each chat's texts as the search compares them, folded: its title, its project path
    // (else its workspace path) and the workspace path beside a project path, each empty
    // where the chat has none; and its project's folded display name, with a path.
    FoldedTexts titles;
    FoldedTexts paths;
    FoldedTexts workspaces;
    std::vector<std::size_t> chatProject;   // into projectNames; kNoProject without a path
    std::vector<std::string> projectNames;  // folded display names of the chats' projects
    // The last search's folded query and which chats matched it.
    std::string lastQuery;
    std::vector<char> lastMatches;
    std::size_t lastRows = 0;

    // Pins and placements are gathered first, because filing the projects and chats further down
    // depends on them.
    Index(const TessalSidebarSnapshot& s, TessalSidebarSearch& search)
        : organization(s.organization),
          chats(s.chatsRevision != 0 ? std::vector<TessalSidebarChatRecord>() : s.chats),
          chatsRevision(s.chatsRevision),
          turkish(search.isTurkish()) {
        for (const auto& label : organization.projectNames())
            names[sidebar_text::canonicalKey(label.path)] = label.name;
        for (const auto& path : organization.allProjects()) registered.insert(sidebar_text::canonicalKey(path));
        for (const auto& item : organization.pinnedItems()) {
            if (item.isProject())
                pinnedProjects.insert(sidebar_text::canonicalKey(item.path()));
            else
                pinnedChats.insert(item.conversationID());
        }
        for (const auto& placement : organization.placements()) {
            if (placement.item.isProject())
                projectFolder[sidebar_text::canonicalKey(placement.item.path())] = placement.folderID;
            else
                chatFolder[placement.item.conversationID()] = placement.folderID;
        }
        for (const auto& folder : organization.folders()) children[folder.parentID].push_back(&folder);
        // A pinned project is skipped, so it gets its row in the pinned section and not a second
        // one under a folder or the projects.
        for (const auto& path : organization.allProjects()) {
            const auto key = sidebar_text::canonicalKey(path);
            if (pinnedProjects.contains(key)) continue;
            const auto placed = projectFolder.find(key);
            folderProjects[placed == projectFolder.end() ? std::nullopt : std::optional(placed->second)].push_back(
                path);
        }
        // The first rule that fits decides: pinned, archived, in a folder, in a registered
        // project, else on its own. i is the position in s.chats that the lists and rows carry on.
        for (std::size_t i = 0; i < s.chats.size(); ++i) {
            const auto& chat = s.chats[i];
            // Only pinned chats are looked up by id.
            if (pinnedChats.contains(chat.id)) {
                chatIndex.emplace(chat.id, i);
                // Keeps a pinned chat out of the folder, project and top lists. Whether it is
                // archived is checked in run.
                continue;
            }
            if (organization.isConversationArchived(chat.id)) continue;
            if (const auto placed = chatFolder.find(chat.id); placed != chatFolder.end()) {
                folderChats[placed->second].push_back(i);
            } else if (!chat.projectKey.empty() && registered.contains(chat.projectKey)) {
                projectChats[chat.projectKey].push_back(i);
            } else {
                // The project is not registered, so the chat is listed on its own. It is filed
                // under the key as well, since a pinned path that is not registered looks for its
                // chats there.
                if (!chat.projectKey.empty()) projectChats[chat.projectKey].push_back(i);
                topChats.push_back(i);
            }
        }
        // Hides the member of the same name within the constructor. Its views point at keys in
        // s.chats, which outlives it.
        std::unordered_map<std::string_view, std::size_t> projects;  // canonical key -> index into projectNames
        chatProject.reserve(s.chats.size());
        // Each chat adds one entry to titles, paths, workspaces and chatProject, even when it is
        // pinned or archived, so that position i means chat i in all four.
        for (const auto& chat : s.chats) {
            titles.add(search.folded(chat.title));
            const auto& path = chat.projectPath ? chat.projectPath : chat.workspacePath;
            paths.add(path ? search.folded(*path) : std::string_view());
            workspaces.add(chat.projectPath && chat.workspacePath ? search.folded(*chat.workspacePath)
                                                                  : std::string_view());
            if (!path) {
                chatProject.push_back(kNoProject);
                continue;
            }
            // The number offered is the position of the name about to be added. Chats with keys A,
            // B, A get 0, 1, 0 and leave two names, so a search tests a project's name once
            // however many chats it has.
            const auto [found, added] = projects.emplace(chat.projectKey, projectNames.size());
            if (added) projectNames.push_back(search.folded(chatProjectName(chat)));
            chatProject.push_back(found->second);
        }
    }

    // A snapshot with a revision is judged by that number. One without needs an index that was
    // also made without, and equal records. The organization is compared last, only when language
    // and chats agree.
    bool isCurrent(const TessalSidebarSnapshot& s, const TessalSidebarSearch& search) const {
        const bool sameChats =
            s.chatsRevision != 0 ? s.chatsRevision == chatsRevision : chatsRevision == 0 && chats == s.chats;
        return turkish == search.isTurkish() && sameChats && sameIndexedParts(organization, s.organization);
    }

    // The display name of a chat's project, from the key its record keeps.
    std::string_view chatProjectName(const TessalSidebarChatRecord& chat) const {
        // A label wins; otherwise the last component is used, "web" for "/srv/web". "/" and a path
        // without a slash are returned whole. The view points into names or into the record, so it
        // lasts only as long as they stay unchanged.
        const auto found = names.find(chat.projectKey);
        if (found != names.end()) return found->second;
        const auto slash = chat.standardizedProject.find_last_of('/');
        return slash == std::string::npos || chat.standardizedProject.size() == 1
                   ? std::string_view(chat.standardizedProject)
                   : std::string_view(chat.standardizedProject).substr(slash + 1);
    }
};

// One build: a walk of the sections over the index.
struct TessalSidebarEntriesBuilder::Build {
    // Must be the snapshot the index is current for, since positions found in the index are used
    // on s.chats.
    const TessalSidebarSnapshot& s;
    TessalSidebarSearch& search;
    Index& indexed;
    bool active = false;
    // Whether each chat matches the query, for a search.
    std::vector<char> chatMatches;

    // Matches the chats before the walk starts, so that the walk itself only looks up marks.
    Build(const TessalSidebarSnapshot& snapshot, TessalSidebarSearch& searcher, Index& index)
        : s(snapshot), search(searcher), indexed(index) {
        active = search.isActive();
        // Without a query chatMatches stays empty, so conversationMatches may be called only while
        // active.
        if (!active) {
            indexed.lastQuery.clear();
            return;
        }
        // Every chat is listed somewhere in a search, so all are asked at once, a pass over
        // each kind of text front to back. A chat that missed the last query misses this
        // one too when this one narrows it (a keystroke that adds to the end of the query).
        const auto& query = search.foldedQuery();
        // A new index has no matches yet, so the sizes differ and its first search asks every
        // chat. When "re" matched chats 0 and 3 and the query grows to "rep", only those two are
        // asked again.
        const bool narrows = search.narrows(indexed.lastQuery) && indexed.lastMatches.size() == s.chats.size();
        std::vector<char> asked = narrows ? std::move(indexed.lastMatches) : std::vector<char>(s.chats.size(), 1);
        chatMatches.assign(s.chats.size(), 0);
        // Each pass skips the chats marked so far, so a match in the title saves the comparisons
        // of both paths.
        indexed.titles.markHolding(query, asked, chatMatches);
        indexed.paths.markHolding(query, asked, chatMatches);
        indexed.workspaces.markHolding(query, asked, chatMatches);
        // A name is tested once per project, and the result then goes to that project's chats that
        // are still unmarked.
        std::vector<char> nameMatches(indexed.projectNames.size());
        for (std::size_t i = 0; i < nameMatches.size(); ++i)
            nameMatches[i] = search.matchesFolded(indexed.projectNames[i]) ? 1 : 0;
        for (std::size_t i = 0; i < chatMatches.size(); ++i)
            if (asked[i] && !chatMatches[i] && indexed.chatProject[i] != kNoProject)
                chatMatches[i] = nameMatches[indexed.chatProject[i]];
        // Stored together, because the next narrowing holds only if these marks belong to this
        // query. lastMatches may have been moved from above and gets its value back here.
        indexed.lastQuery = query;
        indexed.lastMatches = chatMatches;
    }

    // Cached under the path as written, while label and chats are found by its canonical key. An
    // unordered_map keeps references to its elements valid when others are added, so a caller may
    // hold this result while it asks for further projects.
    const Index::Project& project(const std::string& path) {
        auto& projects = indexed.projects;
        if (const auto found = projects.find(path); found != projects.end()) return found->second;
        const auto standardized = sidebar_text::standardizedPath(path);
        const auto key = sidebar_text::canonicalKey(standardized);
        const auto named = indexed.names.find(key);
        Index::Project project{
            named != indexed.names.end() ? named->second : sidebar_text::lastPathComponent(standardized),
            &in(indexed.projectChats, key)};
        return projects.emplace(path, std::move(project)).first->second;
    }
    const std::string& displayName(const std::string& path) { return project(path).displayName; }
    const std::vector<std::size_t>& chatsOfProject(const std::string& path) { return *project(path).chats; }

    // Cached in the index, which is replaced when a folder's name or parent changes, so a kept
    // text cannot go stale.
    const std::string& breadcrumb(const Uuid& id) {
        auto& breadcrumbs = indexed.breadcrumbs;
        if (const auto found = breadcrumbs.find(id); found != breadcrumbs.end()) return found->second;
        return breadcrumbs.emplace(id, folderBreadcrumb(s.organization, id)).first->second;
    }

    bool matches(std::string_view text) { return search.matches(text); }

    bool conversationMatches(std::size_t index) const { return chatMatches[index] != 0; }

    // The entry's own id is not set; sidebarEntryID reads it from the chat's record. showsProject
    // is false under a project's row, which already names the project.
    void chatRow(std::vector<TessalSidebarEntry>& out, std::size_t index, int depth, bool pinned, bool showsProject) {
        TessalSidebarEntry entry;
        entry.kind = TessalSidebarEntryKind::chat;
        entry.depth = depth;
        entry.chat = index;
        entry.isPinned = pinned;
        entry.showsProject = showsProject;
        out.push_back(std::move(entry));
    }

    void appendProject(std::vector<TessalSidebarEntry>& out, const std::string& path, int depth, bool pinned,
                       bool inherited) {
        // inherited says that a folder around this project matched the query. Such a match, or one
        // on the project's name or path, lists all of its chats. Otherwise the project appears
        // with its matching chats alone, or not at all when it has none.
        const bool projectMatches = inherited || (active && (matches(displayName(path)) || matches(path)));
        const auto& chats = chatsOfProject(path);
        if (active && !projectMatches &&
            std::none_of(chats.begin(), chats.end(), [&](std::size_t i) { return conversationMatches(i); }))
            return;
        TessalSidebarEntry row;
        row.id = "project:" + path;
        row.kind = TessalSidebarEntryKind::project;
        row.depth = depth;
        row.path = path;
        row.isPinned = pinned;
        // A search shows the project open without touching its stored expansion.
        row.expanded = active || s.organization.isProjectExpanded(path);
        // Read before row is moved into the list.
        const bool expanded = row.expanded;
        out.push_back(std::move(row));
        if (!expanded) return;
        std::vector<std::size_t> included;
        for (const auto index : chats)
            if (!active || projectMatches || conversationMatches(index)) included.push_back(index);
        // With 8 chats this lists 5 and an overflow row. Once the path is in expandedChatProjects
        // it lists all 8 and keeps the overflow row, whose showsAll tells the two states apart. A
        // search lists what it found without an overflow row.
        const bool showsAll = active || s.expandedChatProjects.contains(path);
        for (const auto index : visibleChats(included, s.chats, s.selectedID, showsAll))
            chatRow(out, index, depth + 1, false, false);
        if (!active && included.size() > kPreviewChats) {
            TessalSidebarEntry overflow;
            overflow.id = "overflow:" + path;
            overflow.kind = TessalSidebarEntryKind::overflow;
            overflow.depth = depth + 1;
            overflow.path = path;
            overflow.showsAll = showsAll;
            out.push_back(std::move(overflow));
        }
    }

    // An absent key reads as an empty list.
    template <typename Map>
    static const typename Map::mapped_type& in(const Map& map, const typename Map::key_type& key) {
        // One lasting empty list per map type, so that the reference may be kept, as
        // Index::Project does. The lookup adds no entry to the map.
        static const auto& none = immortal<typename Map::mapped_type>();
        const auto found = map.find(key);
        return found == map.end() ? none : found->second;
    }
    const std::vector<std::string>& projectsIn(const std::optional<Uuid>& folder) const {
        return in(indexed.folderProjects, folder);
    }
    const std::vector<const SidebarFolder*>& childrenOf(const std::optional<Uuid>& folder) const {
        return in(indexed.children, folder);
    }
    const std::vector<std::size_t>& chatsIn(const Uuid& folder) const { return in(indexed.folderChats, folder); }

    // Looks at the folder's name and breadcrumb, its projects, its chats and then its subfolders,
    // and stops at the first hit.
    bool folderHasMatch(const SidebarFolder& folder, const std::set<Uuid>& visited) {
        if (!active || visited.contains(folder.id)) return false;
        // The breadcrumb carries the names of the folders above, so a folder inside "Clients" is
        // found by "clients" through its place.
        if (matches(folder.name) || matches(breadcrumb(folder.id))) return true;
        for (const auto& path : projectsIn(folder.id)) {
            if (matches(path) || matches(displayName(path))) return true;
            for (const auto index : chatsOfProject(path))
                if (conversationMatches(index)) return true;
        }
        for (const auto index : chatsIn(folder.id))
            if (conversationMatches(index)) return true;
        // visited holds the folders on the way down, which would end the walk if parent ids formed
        // a loop. Each level works on a copy, so one branch does not affect its siblings.
        auto below = visited;
        below.insert(folder.id);
        for (const auto* child : childrenOf(folder.id))
            if (folderHasMatch(*child, below)) return true;
        return false;
    }

    // Adds the folder's row and, while it is open, its subfolders, then its projects, then its
    // chats. In a search the folder stays when a folder around it matched or when folderHasMatch
    // finds something.
    void appendFolder(std::vector<TessalSidebarEntry>& out, const SidebarFolder& folder, int depth, bool inherited,
                      const std::set<Uuid>& visited) {
        if (visited.contains(folder.id)) return;
        if (active && !inherited && !folderHasMatch(folder, visited)) return;
        TessalSidebarEntry row;
        row.id = "folder:" + folder.id.text();
        row.kind = TessalSidebarEntryKind::folder;
        row.depth = depth;
        row.folderID = folder.id;
        row.expanded = active || s.organization.isFolderExpanded(folder.id);
        const bool expanded = row.expanded;
        out.push_back(std::move(row));
        if (!expanded) return;
        // Once the name or the breadcrumb matches, everything below is listed without a match of
        // its own.
        const bool passed = inherited || (active && (matches(folder.name) || matches(breadcrumb(folder.id))));
        auto below = visited;
        below.insert(folder.id);
        // Counted after the folder's own row, so an unchanged size means that the open folder has
        // nothing to show, and the hint takes that place. A search gives no such hint.
        const auto before = out.size();
        for (const auto* child : childrenOf(folder.id)) appendFolder(out, *child, depth + 1, passed, below);
        for (const auto& path : projectsIn(folder.id)) appendProject(out, path, depth + 1, false, passed);
        for (const auto index : chatsIn(folder.id))
            if (!active || passed || conversationMatches(index)) chatRow(out, index, depth + 1, false, true);
        if (out.size() == before && !active) {
            TessalSidebarEntry hint;
            hint.id = "empty:" + folder.id.text();
            hint.kind = TessalSidebarEntryKind::hint;
            hint.hint = TessalSidebarHint::emptyFolder;
            hint.depth = depth + 1;
            hint.folderID = folder.id;
            out.push_back(std::move(hint));
        }
    }

    static TessalSidebarEntry header(TessalSidebarSection section) {
        TessalSidebarEntry entry;
        entry.id = "section:" + std::string(sidebarSectionName(section));
        entry.kind = TessalSidebarEntryKind::section;
        entry.section = section;
        return entry;
    }

    // Fills out with pinned items, folders, projects and loose chats, in that order. clear keeps
    // the vector's room, so a caller that passes the same vector again saves the allocation.
    void run(std::vector<TessalSidebarEntry>& out) {
        out.clear();
        const auto& organization = s.organization;
        // Room for the last build's rows or for a search that lists every chat, whichever is
        // more, so that a keystroke never copies the rows to grow: a caller keeps `out`, and
        // room that no row reaches is never touched.
        out.reserve(std::max(indexed.lastRows,
                             s.chats.size() + organization.folders().size() + 2 * organization.allProjects().size()) +
                    16);
        // Each section's rows follow its header, which goes again when none came.
        auto open = [&out](TessalSidebarSection section) {
            out.push_back(header(section));
            return out.size();
        };
        // start is the size just after the header. With the header at position 7, start is 8; a
        // size that is still 8 means an empty section, and the header is removed.
        auto close = [&out](std::size_t start) {
            if (out.size() > start) return true;
            out.pop_back();
            return false;
        };

        auto start = open(TessalSidebarSection::pinned);
        for (const auto& item : organization.pinnedItems()) {
            // A pinned item keeps its folder placement although it is listed here, so a search
            // that matches the folder's breadcrumb brings it up too.
            std::optional<Uuid> folder;
            if (item.isProject()) {
                if (const auto placed = indexed.projectFolder.find(sidebar_text::canonicalKey(item.path()));
                    placed != indexed.projectFolder.end())
                    folder = placed->second;
            } else if (const auto placed = indexed.chatFolder.find(item.conversationID());
                       placed != indexed.chatFolder.end()) {
                folder = placed->second;
            }
            const bool inherited = active && folder && matches(breadcrumb(*folder));
            if (item.isProject()) {
                appendProject(out, item.path(), 0, true, inherited);
                continue;
            }
            // A pin whose chat is missing from the snapshot or archived gets no row.
            const auto found = indexed.chatIndex.find(item.conversationID());
            if (found == indexed.chatIndex.end() || organization.isConversationArchived(item.conversationID()))
                continue;
            if (!active || inherited || conversationMatches(found->second)) chatRow(out, found->second, 0, true, true);
        }
        close(start);

        start = open(TessalSidebarSection::folders);
        // Top-level folders have no parent. Each tree starts with an empty set of visited folders.
        for (const auto* folder : childrenOf(std::nullopt)) appendFolder(out, *folder, 0, false, {});
        close(start);

        start = open(TessalSidebarSection::projects);
        for (const auto& path : projectsIn(std::nullopt)) appendProject(out, path, 0, false, false);
        // The hint stands without a header, which close has just removed. When the projects are
        // all pinned or in folders this section is empty too, but allProjects is not, and no hint
        // appears.
        if (!close(start) && !active && organization.allProjects().empty()) {
            TessalSidebarEntry hint;
            hint.id = "hint:projects";
            hint.kind = TessalSidebarEntryKind::hint;
            hint.hint = TessalSidebarHint::emptyProjects;
            out.push_back(std::move(hint));
        }

        start = open(TessalSidebarSection::chats);
        for (const auto index : indexed.topChats)
            if (!active || conversationMatches(index)) chatRow(out, index, 0, false, true);
        close(start);

        // Sections without rows have taken their headers back, so an empty list means that nothing
        // was found to show.
        if (out.empty()) {
            TessalSidebarEntry hint;
            hint.id = "hint:search";
            hint.kind = TessalSidebarEntryKind::hint;
            hint.hint = TessalSidebarHint::noResults;
            out.push_back(std::move(hint));
        }
        // Sets the room that the next build on this index reserves.
        indexed.lastRows = out.size();
    }
};

// chats must be the vector the entries were built from, since a chat row stores a position in it;
// at throws when that position is out of range. The reference lasts only as long as the entry or
// record it comes from.
const std::string& sidebarEntryID(const TessalSidebarEntry& entry, const std::vector<TessalSidebarChatRecord>& chats) {
    return entry.kind == TessalSidebarEntryKind::chat ? chats.at(entry.chat).entryID : entry.id;
}

// These members are defaulted here, where Index is complete, because destroying or replacing
// index_ needs the whole type.
TessalSidebarEntriesBuilder::TessalSidebarEntriesBuilder() = default;
TessalSidebarEntriesBuilder::~TessalSidebarEntriesBuilder() = default;
TessalSidebarEntriesBuilder::TessalSidebarEntriesBuilder(TessalSidebarEntriesBuilder&&) noexcept = default;
TessalSidebarEntriesBuilder& TessalSidebarEntriesBuilder::operator=(TessalSidebarEntriesBuilder&&) noexcept = default;

// Starts from an empty vector on each call; passing one's own vector to the other overload lets
// its room be used again.
std::vector<TessalSidebarEntry> TessalSidebarEntriesBuilder::build(const TessalSidebarSnapshot& snapshot) {
    std::vector<TessalSidebarEntry> entries;
    build(snapshot, entries);
    return entries;
}

void TessalSidebarEntriesBuilder::build(const TessalSidebarSnapshot& snapshot,
                                        std::vector<TessalSidebarEntry>& entries) {
    // The search is reset first, because isCurrent asks it about the language and a new Index
    // folds its texts with it. The walk runs even when the index is kept.
    search_.reset(snapshot.language, snapshot.query);
    if (!index_ || !index_->isCurrent(snapshot, search_)) index_ = std::make_unique<Index>(snapshot, search_);
    Build(snapshot, search_, *index_).run(entries);
}

// Joins the names in the order the organization gives them, as in "Work / Clients"; a single
// folder gets no separator.
std::string TessalSidebarEntriesBuilder::folderBreadcrumb(const SidebarOrganization& organization,
                                                          const Uuid& folderID) {
    std::string result;
    for (const auto& folder : organization.breadcrumb(folderID)) {
        if (!result.empty()) result += " / ";
        result += folder.name;
    }
    return result;
}

// Builds a whole label table for one answer and returns a copy, since the table ends with this
// call. For several paths, one kept TessalSidebarProjectLabels does the work once.
std::optional<std::string> TessalSidebarEntriesBuilder::projectDisambiguation(const SidebarOrganization& organization,
                                                                              const std::string& path) {
    return TessalSidebarProjectLabels(organization).disambiguation(path);
}

TessalSidebarProjectLabels::TessalSidebarProjectLabels(const SidebarOrganization& organization)
    : labels_(organization.projectNames()), projects_(organization.allProjects()) {
    // The first label of a canonical path wins, as in the organisation's own lookup.
    for (const auto& label : organization.projectNames())
        names_.emplace(sidebar_text::canonicalKey(label.path), label.name);
    // Has to follow the loop above, because displayName reads names_.
    for (const auto& path : organization.allProjects()) byName_[displayName(path)].push_back(path);
}

// Gives the label stored for the canonical path, else the last component of the standardized path.
std::string TessalSidebarProjectLabels::displayName(std::string_view path) const {
    const auto standardized = sidebar_text::standardizedPath(path);
    const auto found = names_.find(sidebar_text::canonicalKey(standardized));
    return found != names_.end() ? found->second : sidebar_text::lastPathComponent(standardized);
}

// Tells whether this table still fits the organization, so that it and its cached answers can be
// kept. Other changes, such as to folders or pins, do not matter to it.
bool TessalSidebarProjectLabels::describes(const SidebarOrganization& organization) const {
    return std::ranges::equal(labels_, organization.projectNames(), sameLabel) &&
           projects_ == organization.allProjects();
}

// Finds the shortest end of the parent path that no other project of the same display name shares.
// For "/a/x/web" beside "/b/x/web", "x" is shared, so the answer is "a/x". A name used once gets
// none.
const std::optional<std::string>& TessalSidebarProjectLabels::disambiguation(const std::string& path) {
    if (const auto found = disambiguations_.find(path); found != disambiguations_.end()) return found->second;
    // The entry exists before the outcome is known, so a name that needs no addition is remembered
    // as none and is not worked out again.
    auto& result = disambiguations_[path];
    std::vector<std::vector<std::string>> others;
    // The display name may come from a label, so paths with different last components can meet
    // here.
    if (const auto named = byName_.find(displayName(path)); named != byName_.end()) {
        for (const auto& other : named->second) {
            if (other == path) continue;
            auto parts = components(parentOf(other));
            parts.insert(parts.begin(), "/");
            others.push_back(std::move(parts));
        }
    }
    if (others.empty()) return result;
    const auto parent = parentOf(path);
    const auto mine = components(parent);
    // A path can run out of components: for "/x/web" beside "/a/x/web" the one suffix, "x", is
    // shared, so the loop ends and the whole parent "/x" is returned.
    for (std::size_t n = 1; n <= std::max<std::size_t>(1, mine.size()); ++n) {
        const auto candidate = joinedSuffix(mine, n);
        const bool unique = std::all_of(others.begin(), others.end(), [&](const std::vector<std::string>& parts) {
            // The root counts as a first component "/", so a suffix through it begins "//".
            return joinedSuffix(parts, n) != candidate;
        });
        if (unique) return result = candidate;
    }
    return result = parent;
}

// Lists the folders that folderID may be moved into, sorted by breadcrumb for the given language.
std::vector<SidebarFolder> TessalSidebarEntriesBuilder::sortedMoveTargets(const SidebarOrganization& organization,
                                                                          const Uuid& folderID,
                                                                          std::string_view language) {
    std::vector<std::pair<std::string, SidebarFolder>> keyed;
    for (const auto& folder : organization.folders()) {
        const auto chain = organization.breadcrumb(folder.id);
        // A chain that holds folderID belongs to that folder or to one beneath it, and moving
        // there would put the folder inside itself.
        if (std::any_of(chain.begin(), chain.end(), [&](const SidebarFolder& f) { return f.id == folderID; })) continue;
        keyed.emplace_back(folderBreadcrumb(organization, folder.id), folder);
    }
    const locale::Collation collation(language, locale::Collation::Strength::secondary);
    // Stable, so folders whose breadcrumbs compare equal keep the organization's order. The keys
    // were made once above rather than in each comparison.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return collation.compare(a.first, b.first) < 0; });
    std::vector<SidebarFolder> result;
    for (auto& [key, folder] : keyed) result.push_back(std::move(folder));
    return result;
}

// Keeps the selected chat in view without lengthening the preview. With 8 chats and the seventh
// selected, the positions shown are 0, 1, 2, 3 and 6.
std::vector<std::size_t> TessalSidebarEntriesBuilder::visibleChats(const std::vector<std::size_t>& chats,
                                                                   const std::vector<TessalSidebarChatRecord>& records,
                                                                   const std::optional<Uuid>& selectedID,
                                                                   bool showsAll) {
    if (showsAll || chats.size() <= kPreviewChats) return chats;
    std::vector<std::size_t> first(chats.begin(), chats.begin() + kPreviewChats);
    if (!selectedID) return first;
    const auto position =
        std::find_if(chats.begin(), chats.end(), [&](std::size_t index) { return records[index].id == *selectedID; });
    // A selection outside this project, or already among the first five, changes nothing.
    if (position == chats.end() || position - chats.begin() < static_cast<std::ptrdiff_t>(kPreviewChats)) return first;
    // The selected chat takes the fifth place, so the order of the list is kept.
    first.back() = *position;
    return first;
}

}  // namespace tessal
