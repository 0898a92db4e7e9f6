#pragma once

// A read-only view of one project folder that gives plain chats project context: a
// bounded, sorted list of its readable source and documentation files, a bounded
// excerpt of one of them, a case-insensitive line search and a summary for a model.
// It never writes, never follows or lists a symbolic link, and never shows hidden
// entries, generated trees or files that commonly hold secrets. Every path is walked
// one descriptor at a time, so a link swapped in during a call cannot lead outside.
//
// A folder that cannot be a project or cannot be listed is a ProjectFolderRefusal; the
// other refusals are LocalAIError::workspace with a finished sentence; failures of the
// file system pass through as SafeFileError. Immutable after construction, so any thread
// may call it; every call reads the folder afresh.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Organisation/WorkspaceFile.h"
#include "TessalCore/Organisation/WorkspaceSearchMatch.h"

namespace tessal {

class ProjectWorkspace {
public:
    // Refuses a file, a link or anything but a folder (ProjectFolderRefusal); `rootURL()`
    // is then the canonical path of the folder.
    explicit ProjectWorkspace(const std::filesystem::path& rootURL);

    const std::filesystem::path& rootURL() const { return rootURL_; }

    // At most `limit` (1 to 2000) files, the first ones the walk finds, sorted by path
    // as a file manager sorts (case-insensitive, digit runs by value).
    std::vector<WorkspaceFile> files(int limit) const;
    // The first `maxBytes` (1 to 65536) bytes as text, with a marker when cut. A character
    // the cap cuts in half is dropped; invalid bytes among the last three show as U+FFFD.
    std::string readFile(std::string_view relativePath, int maxBytes) const;
    // Lines that contain the trimmed query, ignoring case, over the first 100 files;
    // at most `limit` (1 to 100) matches. Files that cannot be read are left out.
    std::vector<WorkspaceSearchMatch> search(std::string_view query, int limit) const;
    // The project's name, a note on what the list is, and one line per file.
    std::string contextSummary(int maxFiles) const;

private:
    std::filesystem::path rootURL_;
};

}  // namespace tessal
