#pragma once

// Prepares a folder the user adds as a project: writes the starter files that are
// missing and never touches an existing file, folder or link. Every file is written
// in full into a temporary file in the folder, synchronised, and only then linked to
// its name without replacing anything, so a failed write leaves nothing behind.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Development/Guidance/TessalProjectSetupTemplates.h"

namespace tessal {

struct TessalProjectSetupResult {
    std::vector<std::string> createdPaths;
    std::vector<std::string> preservedPaths;

    bool operator==(const TessalProjectSetupResult&) const = default;
};

struct TessalProjectSetup {
    // Creates the missing starter files in the folder, in template order. Throws
    // TessalProjectSetupError for a folder that is not a local path (no path), not a
    // folder (ENOTDIR) or a symbolic link (ELOOP), the home folder or a system root
    // (EACCES), and for any failed system call with its error number and path. Files
    // created before a failure stay; a later call creates only what is missing.
    static TessalProjectSetupResult prepare(const std::filesystem::path& folder);

    // Tests replace the system's write call to make a write fail part of the way.
    using WriteCall = std::function<ssize_t(int fd, const void* bytes, std::size_t count)>;
    static void setWriteCallForTesting(WriteCall call);
};

}  // namespace tessal
