#pragma once

// The workspace paragraph of the development system prompt: the active project folder
// as quoted path data, and where the agent keeps working.

#include <filesystem>
#include <string>

namespace tessal::TessalDevelopmentWorkspaceGuidance {

std::string prompt(const std::filesystem::path& folder);

}  // namespace tessal::TessalDevelopmentWorkspaceGuidance
