#pragma once

// One tool an MCP server advertises: its name as the server gave it, description,
// argument schema and annotations, and whether it counts as read-only.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "Platform/Json.h"

namespace tessal {

struct MCPTool {
    std::string name;
    std::optional<std::string> description;
    DevelopmentJSONObject inputSchema;
    std::optional<DevelopmentJSONObject> annotations;

    const std::string& id() const { return name; }

    // True only when the annotations say "readOnlyHint": true and no word of the name is,
    // or hides, a changing verb of a language the rule knows (`mcp_tool_names::mayChange`):
    // "git_status", "get_post" and "list_allowed_directories" read; "git_commit",
    // "post_message", "get_und_loeschen" and "listANDDELETE" ask.
    bool isReadOnly() const;

    bool operator==(const MCPTool&) const = default;
};

// A tool a server advertised that broke the tool limits: left out of the connection, the
// server's other tools kept.
struct MCPLeftOutTool {
    enum class Reason { invalidName, invalidSchema, tooLarge };
    // As the server wrote it, cut to the tool name limit; empty when it was too long to read.
    std::string name;
    Reason reason = Reason::invalidName;

    bool operator==(const MCPLeftOutTool&) const = default;
};

// "name" and "inputSchema" required; "description" and "annotations" may be absent or
// null; other keys ignored.
void to_json(Json& json, const MCPTool& tool);
void from_json(const Json& json, MCPTool& tool);

// The length of json::writeCompact(json::encode(tool)), counted without building either.
std::size_t compactByteCount(const MCPTool& tool);

}  // namespace tessal
