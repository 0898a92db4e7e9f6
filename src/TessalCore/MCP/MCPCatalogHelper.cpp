#include "TessalCore/MCP/MCPCatalogHelper.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "Platform/PathContainment.h"
#include "Platform/ResourceBundle.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;

bool isFolder(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool pathExists(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// "--name value" pairs after the script, the last of a name winning, as the helpers read them.
std::optional<std::string> helperOption(const std::vector<std::string>& arguments, std::size_t first,
                                        std::string_view name) {
    std::optional<std::string> value;
    for (std::size_t index = first; index < arguments.size();) {
        const std::string& word = arguments[index];
        if (word.size() > 2 && word.compare(0, 2, "--") == 0 && std::string_view(word).substr(2) == name &&
            index + 1 < arguments.size()) {
            value = arguments[index + 1];
            index += 2;
        } else {
            ++index;
        }
    }
    return value;
}

}  // namespace

std::vector<fs::path> MCPCatalogHelper::scriptFolders() {
    std::vector<fs::path> folders;
    const auto executable = ResourceBundle::executableDirectory();
    if (!executable.empty()) folders.push_back(executable / ".." / "share" / "tessal" / "catalog");
    if (const char* resources = std::getenv("TESSAL_RESOURCE_DIR"); resources && *resources)
        folders.push_back(fs::path(resources) / "catalog");
    return folders;
}

bool MCPCatalogHelper::sandboxShows(const fs::path& executable) {
    auto real = safe_file::resolvedPath(executable);
    return real && Sandbox::showsSystemPath(*real) && Sandbox::showsSystemPath(paths::normal(executable));
}

std::optional<SandboxPolicy> MCPCatalogHelper::confinement(
    const std::vector<std::string>& arguments, const std::vector<std::pair<std::string, std::string>>& environment) {
    // The first argument that is one of the shipped scripts, where it ships.
    std::optional<std::size_t> scriptIndex;
    fs::path script;
    std::vector<fs::path> shipped;
    for (const auto& folder : scriptFolders()) {
        if (auto found = safe_file::resolvedPath(folder)) shipped.push_back(*found);
    }
    for (std::size_t index = 0; index < arguments.size() && !scriptIndex; ++index) {
        const fs::path written = arguments[index];
        if (!written.is_absolute() || (written.filename() != bridgeScript && written.filename() != codexScript))
            continue;
        const auto found = safe_file::resolvedPath(written);
        if (!found) continue;
        for (const auto& folder : shipped) {
            if (fs::path(*found).parent_path() == folder) {
                scriptIndex = index;
                script = written;
            }
        }
    }
    if (!scriptIndex) return std::nullopt;

    SandboxPolicy policy;
    policy.workingDirectory = "/";
    policy.environment = environment;
    policy.hiddenFolders = {StoragePaths::storageRoot()};
    // The script's folder, where it is written and where it lies.
    const fs::path scriptFolder = paths::normal(script.parent_path());
    if (auto real = safe_file::resolvedPath(scriptFolder)) {
        if (!Sandbox::showsSystemPath(*real)) policy.readOnlyPaths.push_back(*real);
        if (*real != scriptFolder && !Sandbox::showsSystemPath(scriptFolder))
            policy.links.emplace_back(scriptFolder, *real);
    }

    const bool bridge = script.filename() == bridgeScript;
    std::vector<fs::path> roots;
    std::vector<std::string_view> places;
    std::optional<fs::path> homeRoot;
    if (bridge) {
        if (auto root = helperOption(arguments, *scriptIndex + 1, "home-root")) homeRoot = *root;
        if (homeRoot) roots.push_back(*homeRoot);
        if (auto root = helperOption(arguments, *scriptIndex + 1, "project-root")) roots.emplace_back(*root);
        places.insert(places.end(), skillPlaces.begin(), skillPlaces.end());
        places.insert(places.end(), pluginPlaces.begin(), pluginPlaces.end());
    } else {
        std::optional<std::string> home = helperOption(arguments, *scriptIndex + 1, "home-root");
        for (const auto& [name, value] : environment) {
            if (!home && name == "HOME") home = value;
        }
        homeRoot = home ? fs::path(*home) : StoragePaths::homeDirectory();
        roots.push_back(*homeRoot);
        places.insert(places.end(), codexPluginPlaces.begin(), codexPluginPlaces.end());
    }

    const fs::path home = paths::normal(StoragePaths::homeDirectory());
    struct Candidate {
        fs::path written, real, realRoot;
    };
    std::vector<Candidate> candidates;
    for (const auto& given : roots) {
        if (!given.is_absolute()) continue;
        const fs::path root = paths::normal(given);
        auto realRoot = safe_file::resolvedPath(root);
        if (!realRoot || !isFolder(*realRoot)) continue;
        // A root reached through a link is linked again, unless the sandbox's private
        // home lies there; its places then stay hidden, as they no longer lie inside it.
        if (*realRoot != root && root != home && !paths::isStrictlyWithin(home, root) &&
            !Sandbox::showsSystemPath(root)) {
            policy.links.emplace_back(root, *realRoot);
        }
        for (std::string_view place : places) {
            const fs::path written = fs::path(*realRoot) / std::string(place);
            if (!pathExists(written)) continue;
            auto real = safe_file::resolvedPath(written);
            if (real && isFolder(*real)) candidates.push_back({written, *real, *realRoot});
        }
    }
    // The credential folders of the user's home and of the home the helper is given,
    // which the helper skips too; the sandbox covers them where a bind would show them.
    std::vector<fs::path> credentialFolders = StoragePaths::credentialDirectories();
    if (homeRoot && homeRoot->is_absolute()) {
        for (std::string_view name : StoragePaths::credentialFolderNames) {
            credentialFolders.push_back(paths::normal(*homeRoot / std::string(name)));
            policy.hiddenFolders.push_back(credentialFolders.back());
        }
    }
    std::vector<fs::path> credentials;
    for (const auto& folder : credentialFolders) {
        credentials.push_back(paths::normal(folder));
        if (auto real = safe_file::resolvedPath(folder)) credentials.push_back(*real);
    }
    for (const auto& candidate : candidates) {
        // Inside its root, holding neither a root, another place nor a credential folder.
        bool shown = paths::isStrictlyWithin(candidate.real, candidate.realRoot);
        for (const auto& other : candidates) {
            if (other.written == candidate.written) continue;
            if (paths::isWithin(other.written, candidate.real) || paths::isWithin(other.real, candidate.real) ||
                paths::isWithin(other.realRoot, candidate.real))
                shown = false;
        }
        bool inCredentials = false;
        for (const auto& folder : credentials) {
            if (paths::isWithin(folder, candidate.real)) shown = false;
            if (paths::isStrictlyWithin(candidate.real, folder) || paths::isStrictlyWithin(candidate.written, folder))
                inCredentials = true;
        }
        // A place inside a credential folder (~/.codex/plugins) is shown only where it is
        // written there, through no link below that folder.
        if (shown && inCredentials) {
            shown = false;
            for (const auto& folder : credentialFolders) {
                const fs::path lexical = paths::normal(folder);
                auto real = safe_file::resolvedPath(lexical);
                if (paths::isStrictlyWithin(candidate.written, lexical) && real &&
                    *real / candidate.written.lexically_relative(lexical) == candidate.real)
                    shown = true;
            }
        }
        if (shown) (inCredentials ? policy.credentialPlaces : policy.readOnlyPaths).push_back(candidate.real);
        // Linked again where it is written; a place not shown leads to nothing, and the
        // helper names it as left out.
        if (candidate.real != candidate.written &&
            std::none_of(policy.links.begin(), policy.links.end(),
                         [&](const auto& link) { return link.first == candidate.written; }))
            policy.links.emplace_back(candidate.written, candidate.real);
    }
    return policy;
}

}  // namespace tessal
