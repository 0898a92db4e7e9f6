#pragma once

// Reading, replacing and removing project files through the project folder's descriptor:
// bounded reads of regular files only, atomic replacement through a temporary file,
// never following a symbolic link and never waiting on a FIFO or a device.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Development/Workspace/ProjectFolder.h"

namespace tessal {

class ProjectFiles {
public:
    static constexpr std::size_t maximumFileBytes = 512000;

    explicit ProjectFiles(const ProjectFolder& folder) : folder_(folder) {}

    const ProjectFolder& folder() const { return folder_; }

    // The file's bytes, or nullopt when it (or a folder on its way) does not exist.
    // Throws DevelopmentError for refused paths, links, anything but a regular file and
    // files over the limit.
    std::optional<std::string> readData(const std::string& path) const;
    // Creates or replaces the file through a temporary file and a rename, creating
    // missing folders. Checks for cancellation once the data is on disk, before the
    // rename. Throws DevelopmentError, the platform's write errors or CancellationError.
    void atomicWrite(const std::string& path, std::string_view data) const;
    // Removes one file (checking for cancellation first). Throws DevelopmentError.
    void removeFile(const std::string& path) const;

    // The longest prefix of at most `cap` bytes that is valid UTF-8 after dropping 0 to 3
    // trailing bytes; empty when none is.
    static std::string utf8Prefix(std::string_view bytes, std::size_t cap);

private:
    const ProjectFolder& folder_;
};

}  // namespace tessal
