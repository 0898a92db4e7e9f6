#pragma once

// Installs a skill package folder into a folder of installed skills, complete or not at
// all: the copy is built in a hidden staging folder beside the destination and moved into
// place with a rename that never replaces anything. An identical installation counts as
// done; a different one is left untouched. One installation at a time; any thread.

#include <filesystem>
#include <mutex>

#include "TessalCore/Skills/TessalSkillInstallRequest.h"

namespace tessal {

class TessalSkillInstaller {
public:
    static constexpr std::string_view stagingPrefix = ".tessal-skill-install-";

    // The installed folder (installation folder / identifier). Throws
    // TessalSkillInstallError, SafeFileError for a failed system call, or
    // CancellationError; a failure removes the staging folder first.
    std::filesystem::path install(const TessalSkillInstallRequest& request);

private:
    std::mutex mutex_;
};

}  // namespace tessal
