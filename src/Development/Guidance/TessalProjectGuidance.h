#pragma once

// Reads a project's guidance for agents (AGENTS.override.md, else AGENTS.md, at the
// project root) defensively: relative to the opened folder, never through a symbolic
// link, only a regular file of at most 32 KiB of UTF-8 text without zero bytes, and
// wraps it in the text that keeps it below the user's request and the system rules.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessal::TessalProjectGuidance {

inline constexpr std::size_t maximumBytes = 32768;

// The wrapped guidance, or nothing when neither file gives a text that is not blank.
// Throws TessalProjectGuidanceError.
std::optional<std::string> read(const std::filesystem::path& projectURL);

}  // namespace tessal::TessalProjectGuidance
