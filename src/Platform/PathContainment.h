#pragma once

// Whether a path lies in a folder, compared name by name over written paths that are
// already normal (no ".", "..", doubled or trailing "/", as `normal` makes them): "/a/bc"
// is not in "/a/b", and nothing is looked up on disk, so a caller resolves links first
// where they matter.

#include <filesystem>
#include <string>
#include <string_view>

namespace tessal::paths {

// `path` as written, made normal: lexically ("a/./b/../c" is "a/c") and without a
// trailing "/" but for the root's.
std::filesystem::path normal(const std::filesystem::path& path);

// `path` is `folder` or lies below it; every absolute path lies in "/".
bool isWithin(std::string_view path, std::string_view folder);
// `path` lies below `folder`, and is not `folder` itself.
bool isStrictlyWithin(std::string_view path, std::string_view folder);

inline bool isWithin(const std::string& path, const std::string& folder) {
    return isWithin(std::string_view(path), std::string_view(folder));
}
inline bool isStrictlyWithin(const std::string& path, const std::string& folder) {
    return isStrictlyWithin(std::string_view(path), std::string_view(folder));
}
inline bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return isWithin(std::string_view(path.native()), std::string_view(folder.native()));
}
inline bool isStrictlyWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return isStrictlyWithin(std::string_view(path.native()), std::string_view(folder.native()));
}

}  // namespace tessal::paths
