#pragma once

// The check of a project's source folders before the application model stores them:
// 1 to 16 existing folders, none a link itself, none too broad or too sensitive to be a
// project, no two naming one folder. Gives the canonical paths in the given order.

#include <string>
#include <vector>

namespace tessal::sidebar_source_folders {

// Throws SidebarOrganizationError::invalidSourceFolders at the first refused entry,
// and the file system's error (std::filesystem::filesystem_error) for a path where
// nothing can be read, such as a missing folder.
std::vector<std::string> validate(const std::vector<std::string>& paths);

}  // namespace tessal::sidebar_source_folders
