#pragma once

// The opened project folder: its canonical path and the descriptor held on it, from
// which every project path is reached one component at a time without following a
// symbolic link.

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/SafeFile.h"

namespace tessal {

class ProjectFolder {
public:
    // The folder that holds a path's last component, and that component.
    struct Parent {
        FileDescriptor folder;
        std::string name;
    };

    // Opens the folder at `givenURL`. The path is judged in its normalised form, so
    // "link", "link/" and "link/." are all the link itself. Throws ProjectFolderRefusal for a
    // link, a file or a folder the path policy refuses, SafeFileError for a missing one.
    explicit ProjectFolder(const std::filesystem::path& givenURL);

    // The canonical project folder (symbolic links resolved, no trailing "/").
    const std::filesystem::path& rootURL() const { return rootURL_; }

    // Walks to the folder that holds `path`'s last component; with `create`, missing
    // folders are made (0755). Throws DevelopmentError.
    Parent parentDescriptor(const std::string& path, bool create) const;
    // As parentDescriptor(path, false), but nullopt when a folder on the way does not
    // exist. Judged without following links: a link on the way is refused whether or not
    // its target exists, so the answer never tells what lies outside the project.
    std::optional<Parent> existingParent(const std::string& path) const;

private:
    std::optional<Parent> walk(const std::string& path, bool create, bool missingIsAbsent) const;

    std::filesystem::path rootURL_;
    FileDescriptor rootFD_;
};

}  // namespace tessal
