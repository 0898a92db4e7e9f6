/*
 * Finds a helper script and an interpreter on disk and combines them into a connection profile.
 * Checks come first and a failed one gives no profile instead of an exception for a bad path. The
 * interpreter check follows links one by one with lstat, then judges the resolved file and the
 * folders above it. Both presets share helperProfile() and differ in name, extra arguments and
 * whether the profile starts enabled.
 */
#include "TessalApp/Integrations/TessalCatalogPresets.h"

#include <sys/stat.h>
#include <unistd.h>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalCore/MCP/MCPCatalogHelper.h"

namespace tessal {

namespace {

std::string presetText(std::string_view key, std::string_view fallback) { return TessalAppText::string(key, fallback); }

// A folder can pass the R_OK test too, so the regular file test comes first. With an error code, a
// missing path gives false instead of throwing.
bool isReadableFile(const std::optional<std::filesystem::path>& path) {
    if (!path || !path->is_absolute()) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error)) return false;
    return ::access(path->c_str(), R_OK) == 0;
}

// "." and ".." taken out, without resolving links (as a file URL is standardised).
std::string standardised(const std::filesystem::path& folder) {
    std::string text = folder.lexically_normal().string();
    // The normal form keeps a trailing slash: "/home/a/../b/" becomes "/home/b/" and then
    // "/home/b". The size test keeps the root "/" from becoming empty.
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

MCPConnectionProfile helperProfile(std::string name, const std::filesystem::path& interpreter,
                                   const std::filesystem::path& script, bool enabled) {
    MCPConnectionProfile profile;
    profile.id = Uuid::random();
    profile.name = std::move(name);
    profile.transport = MCPTransport::stdio;
    profile.command = interpreter.string();
    // The order matters: Python takes "-I" as its own option only before the script, and what
    // callers append after the script goes to the script.
    profile.arguments = {"-I", script.string()};
    profile.enabled = enabled;
    profile.permission = MCPPermission::readOnly;
    return profile;
}

// Group and others must both lack write permission: mode 0755 passes, 0775 is refused for its
// group bit.
bool ownedByRootAndLocked(const struct stat& info) {
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool TessalCatalogInterpreter::isTrusted(const std::filesystem::path& path) {
    if (!path.is_absolute()) return false;
    // Every link on the way is the system's: a link of the user could point anywhere later.
    std::filesystem::path current = path;
    // Follows the links of the last path component, at most 16 of them. A link /usr/bin/python3
    // with the target "py" leads to /usr/bin/py, and the loop ends there if that is no link.
    for (int hops = 0; hops < 16; ++hops) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0) return false;
        if (!S_ISLNK(link.st_mode)) break;
        struct stat folder {};
        // Only the owner of the link is tested, since the mode bits of a link on Linux say nothing
        // useful. Its folder is tested as well, because whoever can write there can replace the
        // link.
        if (link.st_uid != 0 || ::stat(current.parent_path().c_str(), &folder) != 0 || !ownedByRootAndLocked(folder))
            return false;
        std::error_code error;
        auto target = std::filesystem::read_symlink(current, error);
        if (error) return false;
        // A relative target counts from the folder that holds the link, not from the working
        // directory.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    if (error) return false;
    // The folders holding it must not be writable by others either.
    for (auto folder = resolved.parent_path();; folder = folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !ownedByRootAndLocked(info)) return false;
        // The root is checked before the loop ends. The break is needed because the parent of "/"
        // is "/" again.
        if (folder == folder.root_path()) break;
    }
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0) return false;
    // Any one of the three execute bits is enough.
    return S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0 && ownedByRootAndLocked(info);
}

std::optional<std::filesystem::path> TessalCatalogInterpreter::resolve(
    const std::vector<std::filesystem::path>& candidates) {
    // The order of the candidates is the order of preference; one that fails is passed over.
    for (const auto& candidate : candidates) {
        if (!isTrusted(candidate)) continue;
        std::error_code error;
        auto resolved = std::filesystem::canonical(candidate, error);
        // Returns the resolved file and not the candidate, so the profile starts the file itself
        // without going through the links again.
        if (!error) return resolved;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> catalogScript(const std::string& name) {
    // The first folder with a regular file of that name wins, so the order of the folders decides
    // between duplicates.
    for (const auto& folder : MCPCatalogHelper::scriptFolders()) {
        auto script = (folder / (name + ".py")).lexically_normal();
        std::error_code error;
        if (std::filesystem::is_regular_file(script, error)) return script;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> TessalAgentCatalogPreset::bundledScriptURL() {
    return catalogScript("agent_catalog_mcp");
}

std::optional<MCPConnectionProfile> TessalAgentCatalogPreset::makeProfile(
    const std::optional<std::filesystem::path>& scriptURL, const std::filesystem::path& homeDirectory,
    const std::optional<std::filesystem::path>& projectDirectory,
    const std::optional<std::filesystem::path>& interpreter) {
    if (!scriptURL || !scriptURL->is_absolute()) return std::nullopt;
    // Relative folders are refused because their meaning would depend on the working directory of
    // the moment.
    if (!homeDirectory.is_absolute()) return std::nullopt;
    if (projectDirectory && !projectDirectory->is_absolute()) return std::nullopt;
    if (!isReadableFile(scriptURL) || !interpreter) return std::nullopt;
    auto profile =
        helperProfile(presetText("pluginsAgentBridgeName", "Claude & Codex bridge"), *interpreter, *scriptURL, false);
    profile.arguments.push_back("--home-root");
    profile.arguments.push_back(standardised(homeDirectory));
    // Without a project the option is left out altogether, not passed with an empty value.
    if (projectDirectory) {
        profile.arguments.push_back("--project-root");
        profile.arguments.push_back(standardised(*projectDirectory));
    }
    return profile;
}

std::optional<std::filesystem::path> TessalCodexCatalogPreset::bundledScriptURL() {
    return catalogScript("codex_catalog_mcp");
}

std::optional<MCPConnectionProfile> TessalCodexCatalogPreset::makeProfile(
    const std::optional<std::filesystem::path>& scriptURL, const std::optional<std::filesystem::path>& interpreter) {
    if (!scriptURL || !scriptURL->is_absolute()) return std::nullopt;
    if (!isReadableFile(scriptURL) || !interpreter) return std::nullopt;
    return helperProfile(presetText("pluginsCodexName", "Codex plugins"), *interpreter, *scriptURL, true);
}

}  // namespace tessal
