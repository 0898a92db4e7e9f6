/*
 * Reads the link behind each entry of /proc/self/fd and stops at the first target in the folder.
 */
#include "Platform/OpenFiles.h"

#include <algorithm>
#include <system_error>

namespace tessal::open_files {

bool anyUnder(const std::filesystem::path& folder) {
    auto root = folder.lexically_normal();
    if (!root.is_absolute()) return false;
    // A trailing slash leaves an empty last component, which would match no file below the folder.
    if (root.has_relative_path() && root.filename().empty()) root = root.parent_path();
    std::error_code error;
    std::filesystem::directory_iterator descriptors("/proc/self/fd", error);
    if (error) return false;
    for (const auto& descriptor : descriptors) {
        std::error_code unreadable;
        const auto target = std::filesystem::read_symlink(descriptor.path(), unreadable);
        // The descriptor of the listing itself, or one closed meanwhile.
        if (unreadable) continue;
        // Reaching the root's end means that all its components lead the target's.
        const auto [end, _] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
        if (end == root.end()) return true;
    }
    return false;
}

}  // namespace tessal::open_files
