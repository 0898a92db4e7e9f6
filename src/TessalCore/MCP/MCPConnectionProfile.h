#pragma once

// One MCP server the user added (no secrets): an HTTP endpoint or a local command with
// its arguments, whether it is enabled, and what it may call.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "TessalCore/MCP/MCPPermission.h"
#include "TessalCore/MCP/MCPTransport.h"

namespace tessal {

struct MCPConnectionProfile {
    static constexpr std::size_t maximumNameCharacters = 120;
    static constexpr std::size_t maximumCommandBytes = 2048;
    static constexpr std::size_t maximumArguments = 100;
    static constexpr std::size_t maximumArgumentBytes = 16384;

    Uuid id;
    std::string name;
    MCPTransport transport = MCPTransport::http;
    std::string endpoint;
    std::string command;
    std::vector<std::string> arguments;
    bool enabled = true;
    MCPPermission permission = MCPPermission::readOnly;

    // The normalised copy (name trimmed; an HTTP profile without command and arguments,
    // a local one without endpoint). Throws MCPError::configuration.
    MCPConnectionProfile validated() const;

    // The local MCP server of the Penpot design tool, with a new id on every call.
    static MCPConnectionProfile penpot();

    bool operator==(const MCPConnectionProfile&) const = default;
};

// Every key written and required; decoding does not validate.
void to_json(Json& json, const MCPConnectionProfile& profile);
void from_json(const Json& json, MCPConnectionProfile& profile);

}  // namespace tessal
