#pragma once

// The project folder a model names for opening: a relative path of existing real
// folders inside the active project, ending in a ".xcodeproj" or ".xcworkspace" folder.
// Kept for the tool that opens such projects, which is not offered on Linux.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessal::TessalMacWorkProject {

// Throws TessalMacWorkError with the project sentence, or an Error with the file
// system's own sentence when a folder on the way cannot be read.
std::filesystem::path resolve(std::string_view path, const std::optional<std::filesystem::path>& root);

// Throws unless the item itself (a final link not followed) is a folder.
void requireDirectory(const std::filesystem::path& path);

}  // namespace tessal::TessalMacWorkProject
