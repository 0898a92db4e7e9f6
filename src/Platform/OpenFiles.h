#pragma once

// Asks which files this process holds open, from /proc/self/fd: for code that must wait
// until a library's own threads have closed what they wrote. To open or read files use
// SafeFile.h.

#include <filesystem>

namespace tessal::open_files {

// Whether a descriptor of this process refers to `folder` (an absolute path) or a file
// below it. Compared by whole path components, so "WebTabs2" is not below "WebTabs". False
// for a relative or empty path and when /proc cannot be read.
bool anyUnder(const std::filesystem::path& folder);

}  // namespace tessal::open_files
