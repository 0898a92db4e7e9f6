/*
 * Opens a project folder once and then reaches paths inside it from that descriptor. The
 * constructor normalises the given path, refuses links, non-folders and roots the policy rejects,
 * and keeps the canonical path together with an open descriptor. The two public lookups share one
 * walk, which opens a folder at a time and returns the last folder with the final name still
 * unopened. They differ in whether missing folders are created, reported as absent or refused.
 */
#include "Development/Workspace/ProjectFolder.h"

#include <cerrno>
#include <cstdlib>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectFolderRefusal.h"
#include "Development/Basics/ProjectPathPolicy.h"

namespace tessal {
namespace {

constexpr const char* kNotALink = "Choose an existing project folder, not a symbolic link.";
constexpr const char* kLinkedPath = "This path is unavailable or contains a symbolic link.";

// "a/b/.", "a/b/" and "a/c/../b" all name "a/b"; the checks look at that one item.
std::filesystem::path normalised(const std::filesystem::path& given) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(given, error);
    // lexically_normal turns "a/b/." into "a/b/" and keeps that final slash, which would make a
    // status call follow a link. The loop below strips it but leaves "/" alone.
    auto text = (error ? given : absolute).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

ProjectFolder::ProjectFolder(const std::filesystem::path& givenURL) {
    const auto folder = normalised(givenURL);
    // Looks at the item itself without following a link; otherwise a link to a folder would pass
    // as a folder.
    auto info = safe_file::linkStatus(folder);
    if (!info) throw SafeFileError("Could not open the project folder \"" + folder.string() + "\"", ENOENT);
    if (!S_ISDIR(info->st_mode))
        throw ProjectFolderRefusal(
            S_ISLNK(info->st_mode) ? ProjectFolderRefusal::Kind::symbolicLink : ProjectFolderRefusal::Kind::notAFolder,
            kNotALink);
    auto canonical = safe_file::resolvedPath(folder);
    if (!canonical) throw SafeFileError("Could not resolve the project folder \"" + folder.string() + "\"", errno);
    // "link/x/.." is the normal form "link" to us but the link's target's folder to the
    // kernel: a given path that the kernel resolves elsewhere went through a link.
    if (safe_file::resolvedPath(givenURL) != canonical)
        throw ProjectFolderRefusal(ProjectFolderRefusal::Kind::symbolicLink, kNotALink);
    // The policy judges the canonical path, so another spelling of a refused folder is refused
    // too.
    if (ProjectPathPolicy::refusesProjectRoot(*canonical))
        throw ProjectFolderRefusal(ProjectFolderRefusal::Kind::refusedRoot, "Choose a specific project folder.");
    rootURL_ = *canonical;
    try {
        rootFD_ = safe_file::openDirectory(rootURL_);
    } catch (const SafeFileError& error) {
        throw ProjectFolderRefusal(ProjectFolderRefusal::Kind::unopenable,
                                   "The project folder could not be opened safely.", error.code());
    }
}

// The result can be dereferenced because walk returns nullopt only when missingIsAbsent is true.
ProjectFolder::Parent ProjectFolder::parentDescriptor(const std::string& path, bool create) const {
    return *walk(path, create, false);
}

std::optional<ProjectFolder::Parent> ProjectFolder::existingParent(const std::string& path) const {
    return walk(path, false, true);
}

// For "a/b/c.txt" this opens "a", then "b" inside it, and returns the descriptor of "b" with the
// name "c.txt". A plain "c.txt" skips the loop and returns a copy of the root descriptor. The last
// name is not examined here; that is left to the caller.
std::optional<ProjectFolder::Parent> ProjectFolder::walk(const std::string& path, bool create,
                                                         bool missingIsAbsent) const {
    auto pieces = ProjectPathPolicy::components(path);
    FileDescriptor current;
    try {
        // A duplicate, because the walk replaces current and the caller owns the result; rootFD_
        // must stay open for later walks.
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
            // If opening throws, the assignment does not happen, so current is still the enclosing
            // folder and the handler can look up the failed name in it.
            current = safe_file::openDirectoryAt(current.get(), pieces[i]);
        } catch (const SafeFileError&) {
            // Only a name that is not there at all counts as missing; a link (to anything)
            // or a file in the way is refused.
            std::optional<struct stat> item;
            try {
                item = safe_file::statAt(current.get(), pieces[i]);
            } catch (const SafeFileError&) {
                throw DevelopmentError(kLinkedPath);
            }
            if (!item && missingIsAbsent) return std::nullopt;
            throw DevelopmentError(kLinkedPath);
        }
    }
    return Parent{std::move(current), pieces.back()};
}

}  // namespace tessal
