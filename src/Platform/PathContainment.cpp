/*
 * Tests containment on text alone: the folder must be a prefix of the path, with a slash right
 * after it.
 */
#include "Platform/PathContainment.h"

namespace tessal::paths {

std::filesystem::path normal(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool isStrictlyWithin(std::string_view path, std::string_view folder) {
    // The root already ends in its slash, so the general test would look for a second one.
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

bool isWithin(std::string_view path, std::string_view folder) {
    return path == folder || isStrictlyWithin(path, folder);
}

}  // namespace tessal::paths
