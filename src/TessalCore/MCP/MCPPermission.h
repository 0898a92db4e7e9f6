#pragma once

// What an MCP connection may call: read-only tools only, or also other tools once the
// user approved the single call.

#include <array>
#include <optional>
#include <string_view>

namespace tessal {

enum class MCPPermission { readOnly, askForWrites };

inline constexpr std::array<MCPPermission, 2> allMCPPermissions{MCPPermission::readOnly, MCPPermission::askForWrites};

std::string_view toRaw(MCPPermission permission);
std::optional<MCPPermission> mcpPermissionFromRaw(std::string_view raw);
// "Read only", "Ask before changes".
std::string_view displayName(MCPPermission permission);

}  // namespace tessal
