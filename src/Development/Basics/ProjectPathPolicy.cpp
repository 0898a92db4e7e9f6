#include "Development/Basics/ProjectPathPolicy.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <set>

#include "Development/Basics/DevelopmentError.h"
#include "Platform/Immortal.h"
#include "Platform/PathContainment.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

using StringSet = std::set<std::string, std::less<>>;

// The tables are never destroyed: a worker may still check a path while the process exits.

const StringSet& excludedNames() {
    static const auto& table = immortal<StringSet>({".git", ".build", ".swiftpm", "node_modules", "vendor", "pods",
                                                    "carthage", "build", "dist", "deriveddata", "__pycache__", "venv",
                                                    ".venv", "target", "output", "secrets", "credentials"});
    return table;
}

const StringSet& hiddenAllowed() {
    static const auto& table =
        immortal<StringSet>({".gitignore", ".editorconfig", ".swiftlint.yml", ".swiftformat", ".prettierrc"});
    return table;
}

const StringSet& secretNameTable() {
    static const auto& table =
        immortal<StringSet>(ProjectPathPolicy::secretNames.begin(), ProjectPathPolicy::secretNames.end());
    return table;
}

const StringSet& secretExtensionTable() {
    static const auto& table =
        immortal<StringSet>(ProjectPathPolicy::secretExtensions.begin(), ProjectPathPolicy::secretExtensions.end());
    return table;
}

bool hasSecretPrefix(std::string_view lower) {
    for (std::string_view prefix : ProjectPathPolicy::secretPrefixes) {
        if (text::startsWith(lower, prefix)) return true;
    }
    return false;
}

// Folders that are too broad to be a project: the file system's root and its system
// and shared folders (the user's home folder is added at the check).
constexpr std::array<const char*, 16> kRefusedRoots = {"/",    "/home", "/root", "/usr", "/etc",   "/var",
                                                       "/tmp", "/opt",  "/srv",  "/mnt", "/media", "/proc",
                                                       "/sys", "/dev",  "/run",  "/boot"};

// The folder as the kernel reaches it, or as written when it does not exist (yet).
std::string resolvedOrWritten(const std::filesystem::path& folder) {
    if (auto resolved = safe_file::resolvedPath(folder)) return *resolved;
    return paths::normal(folder).string();
}

// A line or paragraph separator (the whole of Zl and Zp): a name holding one would
// show as two lines in a listing or a search result, as a line feed would.
bool containsUnicodeLineBreak(std::string_view component) {
    for (char32_t c : text::scalars(component)) {
        if (c == 0x2028 || c == 0x2029) return true;
    }
    return false;
}

}  // namespace

bool ProjectPathPolicy::allowedComponent(std::string_view component) {
    if (!allowedComponentButForItsCharacters(component)) return false;
    // Every control and format character: a name with a line break could forge lines of
    // a listing or a search result.
    return !text::containsControlCharacters(component) && !containsUnicodeLineBreak(component);
}

bool ProjectPathPolicy::allowedComponentButForItsCharacters(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    if (component.find('\0') != std::string_view::npos || !text::isValidUtf8(component)) return false;
    std::string lower = text::lowercased(component);
    if (excludedNames().count(lower)) return false;
    if (lower.front() == '.' && !hiddenAllowed().count(lower)) return false;
    if (secretNameTable().count(lower) || hasSecretPrefix(lower)) return false;
    auto dot = lower.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < lower.size()) {
        if (secretExtensionTable().count(std::string_view(lower).substr(dot + 1))) return false;
    }
    return true;
}

std::vector<std::string> ProjectPathPolicy::components(std::string_view path) {
    if (text::startsWith(path, "/") || path.size() > maximumPathBytes) {
        throw DevelopmentError("Use a relative path inside the selected project.");
    }
    auto pieces = text::split(path, "/");
    for (const auto& piece : pieces) {
        if (!allowedComponent(piece)) {
            throw DevelopmentError(
                "Secret files, generated folders, hidden paths and parent-directory traversal are excluded.");
        }
    }
    return pieces;
}

bool ProjectPathPolicy::allowedPath(std::string_view path) {
    if (text::startsWith(path, "/") || path.size() > maximumPathBytes) return false;
    for (const auto& piece : text::split(path, "/")) {
        if (!allowedComponent(piece)) return false;
    }
    return true;
}

std::vector<std::filesystem::path> ProjectPathPolicy::refusedRoots() {
    return {kRefusedRoots.begin(), kRefusedRoots.end()};
}

bool ProjectPathPolicy::refusesProjectRoot(const std::filesystem::path& canonicalRoot) {
    const std::string root = canonicalRoot.string();
    auto home = StoragePaths::homeDirectory();
    std::vector<std::filesystem::path> broad(kRefusedRoots.begin(), kRefusedRoots.end());
    broad.push_back(home);
    for (const auto& folder : broad) {
        if (root == paths::normal(folder).string() || root == resolvedOrWritten(folder)) return true;
    }
    // The application's own files and the user's credentials are out of reach in
    // either direction: a project inside them reads them directly, a project that
    // holds them exposes them to its commands.
    std::vector<std::filesystem::path> guarded = StoragePaths::credentialDirectories();
    guarded.push_back(StoragePaths::storageRoot());
    for (const auto& folder : guarded) {
        for (const auto& form : {resolvedOrWritten(folder), paths::normal(folder).string()}) {
            if (paths::isWithin(root, form) || paths::isWithin(form, root)) return true;
        }
    }
    return false;
}

}  // namespace tessal
