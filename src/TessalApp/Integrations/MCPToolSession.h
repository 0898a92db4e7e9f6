#pragma once

// The MCP tools frozen for one agent task: the tools offered under generated names
// ("mcp_" + 12 hex digits of the connection id + "_" + the tool's index) and what each
// name is bound to. Made once by MCPConnectionsModel::snapshot and never changed; a
// binding whose connection was reconnected, changed or closed since is refused.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "Platform/Uuid.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPConnectionProfile.h"
#include "TessalCore/MCP/MCPTool.h"

namespace tessal {

struct MCPToolSession {
    static constexpr std::size_t maximumTools = 64;
    static constexpr std::size_t maximumDescriptionCharacters = 1200;

    struct Binding {
        MCPConnectionProfile profile;
        MCPTool tool;
        std::shared_ptr<MCPClient> client;
        Uuid revision;
    };

    std::vector<DevelopmentExternalTool> tools;
    std::map<std::string, Binding> bindings;

    // "mcp_A1B2C3D4E5F6_0" for the first tool of the connection A1B2C3D4-E5F6-...
    static std::string generatedName(const Uuid& connection, std::size_t index);
    // "<connection> / <tool>: " and the first 1,200 characters of the tool's description.
    static std::string description(const MCPConnectionProfile& profile, const MCPTool& tool);
};

}  // namespace tessal
