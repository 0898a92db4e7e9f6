// Registering projects and conversations, project labels and source folders, the
// archive and the expansion of projects.

#include <algorithm>
#include <unordered_set>

#include "TessalCore/Organisation/SidebarOrganization.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"

namespace tessal {
namespace {

// Keeps one record for each path: older records whose path is canonically equal are dropped before
// the new one is appended, which is what validate() demands. A replaced record therefore moves to
// the end of its list.
template <class Record>
void replaceRecord(std::vector<Record>& records, Record record) {
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const Record& r) { return sidebar_text::canonicallyEqual(r.path, record.path); }),
                  records.end());
    // Moved only after the erase, because the predicate still reads the path of `record`.
    records.push_back(std::move(record));
}

}  // namespace

// Expects a path that projectPath() has already put in standard form. A new project starts
// expanded; one already registered returns early and so keeps the state the user left it in.
void SidebarOrganization::registerStandardizedProject(const std::string& standardized) {
    if (isProjectRegistered(standardized)) return;
    allProjects_.push_back(standardized);
    expandedProjects_.insert(standardized);
}

void SidebarOrganization::registerProject(std::string_view path) { registerStandardizedProject(projectPath(path)); }

bool SidebarOrganization::registerConversation(Uuid id) {
    if (std::find(conversationIDs_.begin(), conversationIDs_.end(), id) != conversationIDs_.end()) return false;
    conversationIDs_.push_back(id);
    return true;
}

void SidebarOrganization::registerConversations(const std::vector<Uuid>& ids) {
    // Built once, so a batch needs no scan of the whole list for each id. The set also catches
    // repeats within the batch: with A registered, {B, A, B} appends B once.
    std::unordered_set<Uuid> known(conversationIDs_.begin(), conversationIDs_.end());
    for (const auto& id : ids)
        if (known.insert(id).second) conversationIDs_.push_back(id);
}

void SidebarOrganization::renameProject(std::string_view path, std::string_view name) {
    // Path and name are both converted before the first change, so an exception from either leaves
    // the project list and the labels as they were.
    std::string standardized = projectPath(path);
    std::string label = projectName(name);
    registerStandardizedProject(standardized);
    replaceRecord(projectNames_, TessalSidebarProjectName{standardized, std::move(label)});
}

void SidebarOrganization::updateProject(std::string_view path, std::string_view name,
                                        const std::vector<std::string>& sourceFolders) {
    std::string standardized = projectPath(path);
    std::string label = projectName(name);
    // Throws on a refused folder list, so it has to run before the registration; otherwise a
    // failed update would leave a new project or a new label behind.
    auto folders = TessalSidebarProjectSources::normalizedFolders(sourceFolders);
    registerStandardizedProject(standardized);
    replaceRecord(projectNames_, TessalSidebarProjectName{standardized, std::move(label)});
    replaceRecord(projectSources_, TessalSidebarProjectSources{standardized, std::move(folders)});
}

std::string SidebarOrganization::projectDisplayName(std::string_view path) const {
    std::string standardized = sidebar_text::standardizedPath(path);
    for (const auto& label : projectNames_) {
        if (sidebar_text::canonicallyEqual(label.path, standardized)) return label.name;
    }
    // A project without a label takes the name of its folder: "/work/app" shows as "app", and the
    // root as "/".
    return sidebar_text::nameFromFolder(sidebar_text::lastPathComponent(standardized));
}

std::vector<std::string> SidebarOrganization::projectSourceFolders(std::string_view path) const {
    std::string standardized = sidebar_text::standardizedPath(path);
    for (const auto& sources : projectSources_) {
        if (sidebar_text::canonicallyEqual(sources.path, standardized)) return sources.folders;
    }
    // Without a record, the project's own folder is its single source folder.
    return {standardized};
}

void SidebarOrganization::archiveConversations(const std::vector<Uuid>& ids) {
    // All ids are checked before the insertion, so one unregistered id leaves the archive
    // unchanged.
    for (const auto& id : ids) {
        if (std::find(conversationIDs_.begin(), conversationIDs_.end(), id) == conversationIDs_.end()) {
            throw SidebarOrganizationError::invalidOrganization("An archived conversation is not registered.");
        }
    }
    archivedConversationIDs_.insert(ids.begin(), ids.end());
}

void SidebarOrganization::restoreConversation(Uuid id) { archivedConversationIDs_.erase(id); }

bool SidebarOrganization::isConversationArchived(Uuid id) const { return archivedConversationIDs_.count(id) > 0; }

void SidebarOrganization::setProjectExpanded(std::string_view path, bool expanded) {
    std::string standardized = projectPath(path);
    // Must come before the change of state: registering a new project expands it, so a collapse
    // done first would be undone. It also keeps expanded paths within the registered projects, as
    // validate() requires.
    registerStandardizedProject(standardized);
    if (expanded) {
        expandedProjects_.insert(standardized);
    } else {
        expandedProjects_.erase(standardized);
    }
}

bool SidebarOrganization::isProjectExpanded(std::string_view path) const {
    // A relative path has to be refused here, since standardizedPath() would turn "a" into "/a"
    // and could match another project.
    if (!sidebar_text::isAcceptablePath(path)) return false;
    return expandedProjects_.contains(sidebar_text::standardizedPath(path));
}

}  // namespace tessal
