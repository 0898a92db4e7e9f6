/*
 * Works out the application's folders from the environment, falling back to the password database
 * and then to the file system's root for the home. The overrides win over the environment, and one
 * mutex guards them together with the cached storage root. The storage root is created and
 * resolved on first use, while the configuration root is worked out on each call and not created.
 * Failures of the safe file functions are rethrown as FileError.
 */
#include "Platform/StoragePaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/AtomicFile.h"
#include "Platform/Immortal.h"
#include "Platform/SafeFile.h"

namespace tessal {
namespace {

// Not recursive: the helpers that work out a root run while it is held and must not lock it.
std::mutex mutex;
// Never destroyed: a detached worker may still ask for a path while the process exits.
auto& storageOverride = immortal<std::filesystem::path>();
auto& configOverride = immortal<std::filesystem::path>();
// Empty until the default storage root is first resolved, and again after an override is set.
auto& resolvedStorage = immortal<std::filesystem::path>();

std::filesystem::path xdg(const char* variable, const char* fallback) {
    // A relative value counts as unset: XDG_DATA_HOME=data still gives .local/share under the home
    // folder.
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return StoragePaths::homeDirectory() / fallback;
}

}  // namespace

std::filesystem::path StoragePaths::homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::vector<std::filesystem::path> StoragePaths::credentialDirectories() {
    // $HOME can differ from the password database's home; both are the user's.
    std::vector<std::filesystem::path> homes = {homeDirectory().lexically_normal()};
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/') {
        auto database = std::filesystem::path(entry->pw_dir).lexically_normal();
        // The comparison is of normalised text, so /home/./ann equals /home/ann; links are not
        // followed.
        if (database != homes.front()) homes.push_back(database);
    }
    std::vector<std::filesystem::path> folders;
    // Eight folders for each home: two differing homes give 16, and a moved data folder adds a
    // 17th.
    for (const auto& home : homes) {
        for (std::string_view name : credentialFolderNames) folders.push_back(home / name);
    }
    // The keyrings follow the data folder when it is moved.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        folders.push_back(std::filesystem::path(data) / credentialDataFolderName);
    }
    return folders;
}

void StoragePaths::createPrivateDirectory(const std::filesystem::path& folder) {
    try {
        safe_file::createPrivateDirectories(folder);
    } catch (const SafeFileError& error) {
        throw FileError(FileError::Kind::io, "cannot create " + folder.string() + ": " + std::strerror(error.code()),
                        error.code());
    }
}

void StoragePaths::preparePrivateFolder(const std::filesystem::path& folder) {
    // Only the parents are created here, so a link at `folder` itself is left for the next step to
    // refuse. The comparison stops at "/", which is its own parent.
    if (folder.has_parent_path() && folder.parent_path() != folder) createPrivateDirectory(folder.parent_path());
    try {
        safe_file::preparePrivateFolder(folder);
    } catch (const SafeFileError& error) {
        if (error.code() == ELOOP) {
            throw FileError(FileError::Kind::symbolicLink, folder.string() + " is a symbolic link");
        }
        if (error.code() == ENOTDIR) {
            throw FileError(FileError::Kind::notRegularFile, folder.string() + " is not a folder");
        }
        throw FileError(FileError::Kind::io, "cannot protect " + folder.string() + ": " + std::strerror(error.code()),
                        error.code());
    }
}

std::filesystem::path StoragePaths::storageRoot() {
    std::lock_guard lock(mutex);
    // An override is created on each call and returned as given, without resolving links.
    if (!storageOverride.empty()) {
        createPrivateDirectory(storageOverride);
        return storageOverride;
    }
    // Later changes to XDG_DATA_HOME have no effect while this is cached. If creating the folder
    // throws, the cache stays empty and the next call tries again.
    if (resolvedStorage.empty()) {
        auto root = xdg("XDG_DATA_HOME", ".local/share") / "TessalAI";
        createPrivateDirectory(root);
        // Comes after the creation because only an existing path can be resolved; failing that,
        // the unresolved path is cached.
        resolvedStorage = safe_file::resolvedPath(root).value_or(root.string());
    }
    return resolvedStorage;
}

std::filesystem::path StoragePaths::configRoot() {
    std::lock_guard lock(mutex);
    if (!configOverride.empty()) return configOverride;
    return xdg("XDG_CONFIG_HOME", ".config") / "TessalAI";
}

void StoragePaths::overrideStorageRoot(const std::filesystem::path& root) {
    std::lock_guard lock(mutex);
    storageOverride = root;
    // Makes the next call without an override read the environment afresh.
    resolvedStorage.clear();
}

void StoragePaths::overrideConfigRoot(const std::filesystem::path& root) {
    std::lock_guard lock(mutex);
    configOverride = root;
}

}  // namespace tessal
