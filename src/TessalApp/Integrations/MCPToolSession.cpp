/*
 * Builds the generated name and the description of an MCP tool from the connection and the tool
 * alone, keeping no state.
 */
#include "TessalApp/Integrations/MCPToolSession.h"

#include "Platform/Text.h"

namespace tessal {

std::string MCPToolSession::generatedName(const Uuid& connection, std::size_t index) {
    std::string hex;
    for (char c : connection.text())
        if (c != '-' && hex.size() < 12) hex.push_back(c);
    return "mcp_" + hex + "_" + std::to_string(index);
}

std::string MCPToolSession::description(const MCPConnectionProfile& profile, const MCPTool& tool) {
    // The limit counts graphemes of the tool's own description, not of the prefix; a missing
    // description leaves just the prefix.
    return profile.name + " / " + tool.name + ": " +
           text::graphemePrefix(tool.description.value_or(""), maximumDescriptionCharacters);
}

}  // namespace tessal
