#pragma once

// One readable source or documentation file of a project, by its path relative to the
// project folder.

#include <cstdint>
#include <string>

namespace tessal {

struct WorkspaceFile {
    std::string path;  // components joined by "/", no leading "/"
    std::int64_t size = 0;

    const std::string& id() const { return path; }
    std::string name() const { return path.substr(path.rfind('/') + 1); }

    friend bool operator==(const WorkspaceFile&, const WorkspaceFile&) = default;
};

}  // namespace tessal
