#include "Development/Workspace/DevelopmentWorkspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <system_error>

#include "Development/Commands/CommandPolicy.h"
#include "Development/Workspace/DevelopmentChangeHistory.h"
#include "Development/Workspace/DevelopmentError.h"
#include "Platform/Crypto.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

using StringSet = std::set<std::string, std::less<>>;

const StringSet& excludedNames() {
    static const StringSet table = {".git",    ".build", ".swiftpm",     "node_modules", "vendor", "pods",
                                    "carthage", "build", "dist",         "deriveddata",  "__pycache__",
                                    "venv",    ".venv",  "target",       "output",       "secrets", "credentials"};
    return table;
}

const StringSet& hiddenAllowed() {
    static const StringSet table = {".gitignore", ".editorconfig", ".swiftlint.yml", ".swiftformat", ".prettierrc"};
    return table;
}

const StringSet& secretNames() {
    static const StringSet table = {"credentials",       "credentials.json",     "secrets",
                                    "secrets.json",      "secrets.swift",        "auth.json",
                                    "tokens.json",       "token.json",           "service-account.json",
                                    "google-services.json", "googleservice-info.plist", "id_rsa",
                                    "id_ed25519"};
    return table;
}

const StringSet& secretExtensions() {
    static const StringSet table = {"env", "pem",      "key", "p12",    "pfx",     "cer", "crt", "der",
                                    "mobileprovision", "keystore",      "jks",     "sqlite", "sqlite3", "db", "log"};
    return table;
}

// Folders that are too broad to be a project: the file system's root and its system
// and shared folders (the user's home folder is added at the check).
constexpr std::array<const char*, 16> kRefusedRoots = {"/",    "/home", "/root", "/usr", "/etc", "/var",
                                                       "/tmp", "/opt",  "/srv",  "/mnt", "/media", "/proc",
                                                       "/sys", "/dev",  "/run",  "/boot"};

std::optional<std::string> realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isRefusedRoot(const std::string& root) {
    std::vector<std::string> refused(kRefusedRoots.begin(), kRefusedRoots.end());
    refused.push_back(StoragePaths::homeDirectory().string());
    for (const auto& candidate : refused) {
        if (root == candidate) return true;
        if (auto resolved = realPath(candidate); resolved && *resolved == root) return true;
    }
    return false;
}

bool isSymbolicLink(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

void createPrivateFolder(const std::filesystem::path& folder) {
    StoragePaths::createPrivateDirectory(folder);
    if (::chmod(folder.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot set permissions of " + folder.string());
    }
}

}  // namespace

DevelopmentWorkspace::DevelopmentWorkspace(const std::filesystem::path& givenURL) {
    // "link/" would be followed by lstat; inspect the item itself.
    std::string given = givenURL.string();
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    const std::filesystem::path rootURL(given);
    auto info = safe_file::linkStatus(rootURL);
    if (!info) throw SafeFileError("Could not open the project folder \"" + rootURL.string() + "\"", ENOENT);
    if (!S_ISDIR(info->st_mode)) throw DevelopmentError("Choose an existing project folder, not a symbolic link.");
    auto canonical = realPath(rootURL.string());
    if (!canonical) throw SafeFileError("Could not resolve the project folder \"" + rootURL.string() + "\"", errno);
    if (isRefusedRoot(*canonical)) throw DevelopmentError("Choose a specific project folder.");
    rootURL_ = *canonical;
    try {
        rootFD_ = safe_file::openDirectory(rootURL_);
    } catch (const SafeFileError&) {
        throw DevelopmentError("The project folder could not be opened safely.");
    }

    auto storageRoot = StoragePaths::storageRoot();
    auto projects = storageRoot / "DevelopmentProjects";
    auto project = projects / hash(rootURL_.string());
    storage_ = storageRoot / "DevelopmentRuns" / Uuid::random().text();
    journalURL_ = project / "changes.json";
    taskStateDirectoryURL_ = project / "TaskStates";

    createPrivateFolder(storage_);
    for (const auto& folder : {projects, project}) {
        if (isSymbolicLink(folder)) throw DevelopmentError("Project history storage must not be a symbolic link.");
        createPrivateFolder(folder);
    }
    history_ = DevelopmentChangeHistory::open(rootURL_.string(), journalURL_);
}

DevelopmentWorkspace::~DevelopmentWorkspace() = default;

std::string DevelopmentWorkspace::hash(std::string_view bytes) { return crypto::sha256Hex(bytes); }

bool DevelopmentWorkspace::allowedComponent(std::string_view component) {
    if (component.empty() || component == "." || component == "..") return false;
    // NUL and every other control character: a name with a line break could forge lines
    // of a listing or a search result.
    if (component.find('\0') != std::string_view::npos) return false;
    if (!text::isValidUtf8(component) || text::containsControlCharacters(component)) return false;
    std::string lower = text::lowercased(component);
    if (excludedNames().count(lower)) return false;
    if (lower.front() == '.' && !hiddenAllowed().count(lower)) return false;
    if (secretNames().count(lower) || text::startsWith(lower, ".env") || text::startsWith(lower, "credentials.")) {
        return false;
    }
    if (text::startsWith(lower, "secrets.")) return false;
    auto dot = lower.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < lower.size()) {
        if (secretExtensions().count(std::string_view(lower).substr(dot + 1))) return false;
    }
    return true;
}

std::string DevelopmentWorkspace::utf8Prefix(std::string_view bytes, std::size_t cap) {
    std::string_view prefix = bytes.substr(0, std::min(cap, bytes.size()));
    for (std::size_t drop = 0; drop <= 3 && drop <= prefix.size(); ++drop) {
        auto candidate = prefix.substr(0, prefix.size() - drop);
        if (text::isValidUtf8(candidate)) return std::string(candidate);
    }
    return {};
}

std::pair<FileDescriptor, std::string> DevelopmentWorkspace::parentDescriptor(const std::string& path, bool create) {
    std::lock_guard lock(mutex_);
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
    FileDescriptor current;
    try {
        current = safe_file::duplicate(rootFD_.get());
    } catch (const SafeFileError&) {
        throw DevelopmentError("The project folder is unavailable.");
    }
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (create) {
            try {
                safe_file::makeDirectoryAt(current.get(), pieces[i], 0755);
            } catch (const SafeFileError&) {
                throw DevelopmentError("Could not create the source folder.");
            }
        }
        try {
            current = safe_file::openDirectoryAt(current.get(), pieces[i]);
        } catch (const SafeFileError&) {
            throw DevelopmentError("This path is unavailable or contains a symbolic link.");
        }
    }
    return {std::move(current), pieces.back()};
}

std::optional<std::string> DevelopmentWorkspace::readData(const std::string& path) {
    std::lock_guard lock(mutex_);
    FileDescriptor parent;
    std::string leaf;
    try {
        std::tie(parent, leaf) = parentDescriptor(path, false);
    } catch (const DevelopmentError&) {
        // A missing folder means a missing file; anything else (a link, a refused name) is an error.
        bool allowed = !text::startsWith(path, "/");
        for (const auto& piece : text::split(path, "/")) allowed = allowed && allowedComponent(piece);
        if (allowed) {
            auto parentPath = (rootURL_ / path).parent_path();
            struct stat info {};
            if (::stat(parentPath.c_str(), &info) != 0 && errno == ENOENT) return std::nullopt;
        }
        throw;
    }
    FileDescriptor file;
    try {
        file = safe_file::openAt(parent.get(), leaf, O_RDONLY);
    } catch (const SafeFileError& error) {
        if (error.code() == ENOENT) return std::nullopt;
        throw DevelopmentError("The file is unavailable or is a symbolic link.");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > maximumFileBytes) {
        throw DevelopmentError("Only regular project files under 512 KB can be read or changed.");
    }
    std::string bytes =
        safe_file::readUpTo(file.get(), maximumFileBytes + 1, static_cast<std::size_t>(info.st_size));
    if (bytes.size() > maximumFileBytes) throw DevelopmentError("This project file is too large.");
    return bytes;
}

void DevelopmentWorkspace::atomicWrite(const std::string& path, std::string_view data) {
    std::lock_guard lock(mutex_);
    auto [parent, leaf] = parentDescriptor(path, true);
    auto existing = safe_file::statAt(parent.get(), leaf);
    if (existing && !S_ISREG(existing->st_mode)) throw DevelopmentError("Only regular files can be replaced.");
    mode_t mode = existing ? (existing->st_mode & 0777) : 0644;
    std::string temporary = ".tessal-write-" + Uuid::random().text();
    FileDescriptor file;
    try {
        file = safe_file::openAt(parent.get(), temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
    } catch (const SafeFileError&) {
        throw DevelopmentError("A safe source write could not be created.");
    }
    struct Cleanup {
        int parent;
        const std::string& name;
        ~Cleanup() { ::unlinkat(parent, name.c_str(), 0); }
    } cleanup{parent.get(), temporary};
    // The creation mode is narrowed by the umask; keep the bits asked for.
    ::fchmod(file.get(), mode);
    safe_file::writeAll(file.get(), data);
    safe_file::synchronize(file.get());
    task::checkCancellation();
    try {
        safe_file::renameAt(parent.get(), temporary, parent.get(), leaf);
    } catch (const SafeFileError&) {
        throw DevelopmentError("The source file could not be replaced atomically.");
    }
}

std::optional<std::string> DevelopmentWorkspace::approvalRequirement(const std::string& command) {
    return CommandPolicy::approvalRequirement(command);
}

void DevelopmentWorkspace::validateCommand(const std::string& command) {
    CommandPolicy::validate(CommandPolicy::arguments(command));
}

bool DevelopmentWorkspace::isGitInspectionCommand(const std::string& command) {
    return CommandPolicy::isGitInspectionCommand(command);
}

}  // namespace tessal
