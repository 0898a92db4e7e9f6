#pragma once

// The two catalogue entries that add a local MCP server shipped with the application:
// the "Claude & Codex bridge" and "Codex plugins". Each finds its helper script in
// share/tessal/catalog beside the executable and makes a ready-to-edit profile that
// starts it with the system's python3 in isolated mode. They save and start nothing;
// the connection editor saves the profile. Main thread, no state.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TessalCore/MCP/MCPConnectionProfile.h"

namespace tessal {

// The Python interpreter the helpers run under: the first candidate that resolves to a
// regular, executable file owned by root and writable by no one else, every link on
// the way owned by root too. The absolute resolved path, or none.
namespace TessalCatalogInterpreter {
std::optional<std::filesystem::path> resolve(const std::vector<std::filesystem::path>& candidates = {"/usr/bin/python3",
                                                                                                     "/bin/python3"});
// Whether `path` itself passes the check (resolve's rule for one candidate).
bool isTrusted(const std::filesystem::path& path);
}  // namespace TessalCatalogInterpreter

// The script `name`.py in the first of MCPCatalogHelper::scriptFolders() that holds it.
std::optional<std::filesystem::path> catalogScript(const std::string& name);

namespace TessalAgentCatalogPreset {
std::optional<std::filesystem::path> bundledScriptURL();
// The bridge profile: "-I", the script, "--home-root" and the home folder, then
// "--project-root" and the project folder when one is given (the folder as it is when
// the connection is added). None when a path is not absolute, the script is missing, a
// folder or unreadable, or there is no trusted interpreter.
std::optional<MCPConnectionProfile> makeProfile(
    const std::optional<std::filesystem::path>& scriptURL, const std::filesystem::path& homeDirectory,
    const std::optional<std::filesystem::path>& projectDirectory,
    const std::optional<std::filesystem::path>& interpreter = TessalCatalogInterpreter::resolve());
}  // namespace TessalAgentCatalogPreset

namespace TessalCodexCatalogPreset {
std::optional<std::filesystem::path> bundledScriptURL();
std::optional<MCPConnectionProfile> makeProfile(
    const std::optional<std::filesystem::path>& scriptURL,
    const std::optional<std::filesystem::path>& interpreter = TessalCatalogInterpreter::resolve());
}  // namespace TessalCodexCatalogPreset

}  // namespace tessal
