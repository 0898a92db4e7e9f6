#pragma once

// One line of a project file that matched a search.

#include <string>

namespace tessal {

struct WorkspaceSearchMatch {
    std::string path;    // relative to the project folder
    int lineNumber = 0;  // from 1
    std::string line;    // at most 500 characters

    // "src/main.c:12"
    std::string id() const { return path + ":" + std::to_string(lineNumber); }

    friend bool operator==(const WorkspaceSearchMatch&, const WorkspaceSearchMatch&) = default;
};

}  // namespace tessal
