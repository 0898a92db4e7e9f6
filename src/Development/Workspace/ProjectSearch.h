#pragma once

// The bounded listing and line search of a project: what the agent's list and search
// tools and the project views see, whatever the project's size.

#include <cstdint>
#include <string>
#include <vector>

#include "Development/Workspace/DevelopmentFile.h"
#include "Development/Workspace/ProjectFiles.h"

namespace tessal {

// Which names a listing holds.
enum class ListedNames {
    reachable,  // only those every tool may reach
    // also those refused only for their characters (control or format characters), for
    // the user's own list of files, which shows them made visible
    shown,
};

class ProjectSearch {
public:
    explicit ProjectSearch(const ProjectFiles& files) : files_(files) {}

    // The allowed regular files of at most 512,000 bytes, at most `limit` (clamped to
    // 1...2,000) of the first 20,000 items of a depth-first walk that never follows a
    // link, sorted as a file manager sorts. Throws ProjectFolderRefusal when the folder
    // cannot be read.
    std::vector<DevelopmentFile> listFiles(std::int64_t limit, ListedNames names = ListedNames::reachable) const;
    // "<path>:<line>: <text>" for each line of the first 150 listed files that contains
    // `query` (case-insensitive), at most `limit` (clamped to 1...100) lines, joined with
    // line feeds. Throws DevelopmentError for an empty or over-long query.
    std::string search(const std::string& query, std::int64_t limit) const;

private:
    const ProjectFiles& files_;
};

}  // namespace tessal
