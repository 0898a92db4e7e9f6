#pragma once

// Turns a folder path written by the development agent or the user ("~/" form, absolute,
// or relative to the project) into a safe folder location, and creates that folder,
// never following a symbolic link and never at a home, disk or system root.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessal {

struct TessalFolderCreationRequest {
    std::string path;
    std::filesystem::path projectURL;

    TessalFolderCreationRequest(std::string path, std::filesystem::path projectURL)
        : path(std::move(path)), projectURL(std::move(projectURL)) {}

    bool operator==(const TessalFolderCreationRequest&) const = default;
};

struct TessalFolderCreationResult {
    std::filesystem::path url;
    bool created = false;

    TessalFolderCreationResult(std::filesystem::path url, bool created) : url(std::move(url)), created(created) {}

    bool operator==(const TessalFolderCreationResult&) const = default;
};

// Failures are DevelopmentError sentences, SafeFileError for a file-system error the
// caller did not cause (the project's status, a canonical path), and CancellationError.
struct TessalFolderCreation {
    // The validated folder location, after checking that every folder of it that
    // already exists is a real folder (a missing tail is fine). Creates nothing.
    static std::filesystem::path destination(const TessalFolderCreationRequest& request);
    // The folder's canonical location, or nothing when some folder of the path is missing.
    static std::optional<std::filesystem::path> existingDestination(const TessalFolderCreationRequest& request);
    // Creates every missing folder of the path (0755 before the creation mask);
    // `created` is true only when this call created the last one.
    static TessalFolderCreationResult create(const TessalFolderCreationRequest& request);
    // Whether `url` names the project folder: the same path text, or a canonical path
    // equal to it. False when the item does not exist (ENOENT, ENOTDIR).
    static bool matchesProjectRoot(const std::filesystem::path& url, const std::filesystem::path& projectURL);

    // The folders that can never be created or chosen: the workspace's refused roots
    // and the home folder with its links resolved.
    static std::vector<std::filesystem::path> protectedRoots();
};

}  // namespace tessal
