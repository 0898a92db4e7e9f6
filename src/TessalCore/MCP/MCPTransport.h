#pragma once

// How the client reaches an MCP server: Streamable HTTP or a local command's standard streams.

#include <array>
#include <optional>
#include <string_view>

namespace tessal {

enum class MCPTransport { http, stdio };

inline constexpr std::array<MCPTransport, 2> allMCPTransports{MCPTransport::http, MCPTransport::stdio};

std::string_view toRaw(MCPTransport transport);
std::optional<MCPTransport> mcpTransportFromRaw(std::string_view raw);
// "Streamable HTTP", "Local command (stdio)".
std::string_view displayName(MCPTransport transport);

}  // namespace tessal
