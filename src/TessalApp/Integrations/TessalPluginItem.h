#pragma once

// What the plug-in views show for one saved MCP connection: whether it is the Penpot
// connection (its artwork and help), its detail (the command of a local server, the
// endpoint of an HTTP one; what the list search reads besides the name), and the titles
// of its transport and tool access in the interface language.

#include <string>

#include "TessalCore/MCP/MCPConnectionProfile.h"

namespace tessal {

struct TessalPluginItem {
    MCPConnectionProfile profile;

    // The whole name is "Penpot" when case and accents are ignored (not trimmed).
    bool isPenpot() const;
    const std::string& detail() const;
    std::string transportTitle() const;
    std::string permissionTitle() const;

    static bool isPenpotName(const std::string& name);
    // The Penpot project's help page on MCP.
    static const char* documentationURL() { return "https://help.penpot.app/mcp/"; }
};

}  // namespace tessal
