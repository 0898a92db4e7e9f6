/*
 * Works out the storage root from XDG_DATA_HOME or the home folder and resolves links in it before
 * the folder exists.
 */
#include "TessalApp/Core/TessalAppStoragePaths.h"

#include <cstdlib>
#include <system_error>

#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

// realpath of the deepest folder that exists, with the missing rest appended, so that
// a linked home resolves while nothing is created.
std::filesystem::path resolvedWithoutCreating(const std::filesystem::path& path) {
    std::filesystem::path existing = path.lexically_normal();
    std::filesystem::path missing;
    std::error_code error;
    // With just /home/a present, /home/a/.local/share gives existing /home/a and missing
    // .local/share. Names are prepended because the walk goes upwards.
    while (!existing.empty() && existing != existing.root_path() && !std::filesystem::exists(existing, error)) {
        missing = missing.empty() ? existing.filename() : existing.filename() / missing;
        existing = existing.parent_path();
    }
    // canonical fails on a path that doesn't exist, hence the split; on an error the unresolved
    // path is used.
    auto canonical = std::filesystem::canonical(existing, error);
    if (error) return path.lexically_normal();
    return missing.empty() ? canonical : canonical / missing;
}

}  // namespace

TessalAppStoragePaths TessalAppStoragePaths::resolve(const std::optional<std::string>& xdgDataHome,
                                                     const std::filesystem::path& home) {
    std::filesystem::path base;
    // An empty or relative value counts as unset.
    if (xdgDataHome && !xdgDataHome->empty() && xdgDataHome->front() == '/')
        base = *xdgDataHome;
    else
        base = home / ".local" / "share";
    return {resolvedWithoutCreating(base / "TessalAI")};
}

TessalAppStoragePaths TessalAppStoragePaths::applicationSupport() {
    std::optional<std::string> data;
    // getenv returns null for an unset variable, which must not reach std::string.
    if (const char* value = std::getenv("XDG_DATA_HOME")) data = value;
    return resolve(data, StoragePaths::homeDirectory());
}

}  // namespace tessal
