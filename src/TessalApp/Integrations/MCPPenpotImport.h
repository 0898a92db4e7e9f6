#pragma once

// The Penpot URL of the Codex tool's configuration (".codex/config.toml"), read with
// the few rules that file needs here, never a whole TOML reader: the last `url = "..."`
// line of the "[mcp_servers.penpot]" table, its value taken literally between the first
// two double quotes. A key that merely begins with "url" (such as `url_token`) counts
// too, as the rule has always read it.

#include <optional>
#include <string>
#include <string_view>

namespace tessal::MCPPenpotImport {

std::optional<std::string> url(std::string_view configuration);

}  // namespace tessal::MCPPenpotImport
