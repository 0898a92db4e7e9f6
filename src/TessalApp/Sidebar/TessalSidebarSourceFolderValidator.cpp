/*
 * Turns the chosen folders into canonical paths, or throws at the first one that cannot be a
 * source folder. Each path is checked as written, then resolved, and only the resolved form is put
 * to the project policy and compared for duplicates.
 */
#include "TessalApp/Sidebar/TessalSidebarSourceFolderValidator.h"

#include <filesystem>
#include <set>

#include "Development/Basics/ProjectPathPolicy.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal::sidebar_source_folders {
namespace {

constexpr std::size_t kMaximumFolders = 16;

// "." and ".." resolved without the disk, no trailing "/" (a link in the last
// component is therefore not followed).
std::filesystem::path standardized(const std::string& path) {
    // Normalising "/w/x/../app/" gives "/w/app/", and the loop then drops the slash. The size test
    // keeps "/" itself from becoming empty.
    auto text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::vector<std::string> validate(const std::vector<std::string>& paths) {
    if (paths.empty() || paths.size() > kMaximumFolders) throw SidebarOrganizationError::invalidSourceFolders();
    std::set<std::string> seen;
    std::vector<std::string> result;
    result.reserve(paths.size());
    for (const auto& path : paths) {
        if (path.empty() || path.front() != '/') throw SidebarOrganizationError::invalidSourceFolders();
        const auto location = standardized(path);
        std::error_code error;
        // Looks at the last component itself, so a link to a folder has the type of a link and is
        // refused below.
        const auto status = std::filesystem::symlink_status(location, error);
        if (error) throw std::filesystem::filesystem_error("lstat", location, error);
        // A missing folder throws the same exception type whether it is reported by the error code
        // or only by the file type.
        if (status.type() == std::filesystem::file_type::not_found)
            throw std::filesystem::filesystem_error("lstat", location,
                                                    std::make_error_code(std::errc::no_such_file_or_directory));
        if (status.type() != std::filesystem::file_type::directory)
            throw SidebarOrganizationError::invalidSourceFolders();
        // Resolves links in the parent folders: with /link pointing to /real, /link/app becomes
        // /real/app.
        const auto canonical = std::filesystem::canonical(location);
        // The home folder, "/", the system roots, and anything that is, holds or lies
        // inside the storage root or a credential folder.
        if (ProjectPathPolicy::refusesProjectRoot(canonical)) throw SidebarOrganizationError::invalidSourceFolders();
        // The set keeps comparison keys, while the result keeps the canonical path itself.
        if (!seen.insert(sidebar_text::canonicalKey(canonical.string())).second)
            throw SidebarOrganizationError::invalidSourceFolders();
        result.push_back(canonical.string());
    }
    return result;
}

}  // namespace tessal::sidebar_source_folders
