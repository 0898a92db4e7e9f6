#pragma once

// The skill and plug-in catalogue helpers that ship with the application, as local MCP
// servers: where their scripts lie, the places of a home or project folder each reads,
// and the sandbox a server that runs one of them is started in, which shows it those
// places alone, read-only.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Sandbox.h"

namespace tessal {

struct MCPCatalogHelper {
    // The places, by their path in a root folder. The build copies these lists, as
    // written here, into the helpers (catalog/catalog_rules.py), which read them alone.
    static constexpr std::array<std::string_view, 3> skillPlaces = {".claude/skills", ".codex/skills",
                                                                    ".agents/skills"};
    static constexpr std::array<std::string_view, 2> pluginPlaces = {".claude/plugins", ".codex/plugins"};
    static constexpr std::array<std::string_view, 1> codexPluginPlaces = {".codex/plugins"};

    // The two helper scripts: the bridge (skills and plug-ins of the home and project
    // folders) and the Codex plug-ins browser.
    static constexpr std::string_view bridgeScript = "agent_catalog_mcp.py";
    static constexpr std::string_view codexScript = "codex_catalog_mcp.py";

    // The folders the scripts ship in: <executable>/../share/tessal/catalog, then the
    // build's resource folder named by $TESSAL_RESOURCE_DIR.
    static std::vector<std::filesystem::path> scriptFolders();

    // The sandbox of a local server whose arguments run a shipped helper script: the
    // system folders, the script's folder and the existing places of the roots its
    // arguments name ("--home-root", "--project-root"; the Codex browser's home is
    // $HOME of `environment`), each bound read-only where its links lead, with a link
    // recreated where it is written; the application's storage is hidden. A place
    // linked out of its root, or to the root itself, is not shown. None when no argument
    // is a shipped script.
    // Whether the sandbox shows the program `executable`: it lies, with its links
    // resolved, in the system folders (/usr, /etc, /opt).
    static bool sandboxShows(const std::filesystem::path& executable);

    static std::optional<SandboxPolicy> confinement(
        const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& environment);
};

}  // namespace tessal
