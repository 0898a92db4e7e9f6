#pragma once

// Keeps a command from leaving a Git repository behind in a project, since a later Git
// run on the host would start the programs its configuration names. Git takes a folder
// for a repository through a ".git" entry (a folder, a "gitdir:" file or a link), or
// when the folder itself holds HEAD with objects and refs. The entries present before
// the command are handed to the sandbox to keep read-only; those that appear during it
// are renamed aside afterwards, before anyone reads the result.

#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Development/Commands/CommandResult.h"

namespace tessal {

class GitEntryGuard {
public:
    // Scans `root`, never following a link. An unreadable root gives an empty scan.
    explicit GitEntryGuard(std::filesystem::path root);

    // The Git entries present at the scan that the sandbox should bind read-only
    // (folders and files), as absolute paths.
    std::vector<std::filesystem::path> protectedPaths() const;

    // Renames aside every ".git" entry and every repository HEAD that was not there at
    // the scan ("tools/.git" becomes "tools/.git.disabled-1a2b3c4d"). Call it once nothing
    // runs in the project any more.
    std::vector<DisabledGitEntry> disableNewEntries();

private:
    class Walk;

    std::filesystem::path root_;
    std::set<std::pair<dev_t, ino_t>> known_;
    std::vector<std::string> protected_;  // relative to the root
};

}  // namespace tessal
