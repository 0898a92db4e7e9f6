#pragma once

// The lowest layer of reviewed moves, renames and Trash operations. It never trusts a
// path string twice: it holds a descriptor of the project root, reaches every item one
// component at a time from it without following a symbolic link, inspects items
// through the descriptors it holds, compares identities before each step, and makes
// every change as one rename between two held folders that never replaces an item
// (renameat2 with RENAME_NOREPLACE; a file system that refuses it fails the step).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "Development/FileOperations/TessalProjectFileStaging.h"
#include "Platform/SafeFile.h"

namespace tessal {

class TessalProjectFileAccess {
public:
    using ComponentPolicy = std::function<bool(std::string_view)>;

    static constexpr std::size_t maximumPathBytes = 4096;
    static constexpr std::size_t maximumEntries = 2000;
    static constexpr std::size_t maximumFolderNames = 2000;
    static constexpr std::size_t maximumDepth = 32;
    static constexpr std::uint64_t maximumContentBytes = 32'000'000;
    static constexpr std::size_t readSize = 65536;

    // Opens the canonical root read-only as a folder without following a link; throws
    // "The project folder could not be opened safely."
    TessalProjectFileAccess(std::filesystem::path rootURL, ComponentPolicy isAllowedComponent);

    const std::filesystem::path& rootURL() const { return rootURL_; }

    // The same request with the paths spelled as the kernel names the items.
    TessalProjectFileOperationRequest normalized(const TessalProjectFileOperationRequest& request) const;
    // The bounded inspection of the source tree with content hashes, the parents'
    // identities and the volume's case rule.
    TessalProjectFileSnapshot snapshot(const TessalProjectFileOperationRequest& request) const;
    // Moves or renames the reviewed item.
    void move(const TessalPreparedProjectFileOperation& operation) const;
    // Renames the reviewed item into staging; returns its original folder.
    TessalProjectFileParent stage(const TessalPreparedProjectFileOperation& operation,
                                  const TessalProjectFileStaging& staging) const;
    // The staged tree must be the reviewed one (status-change times aside).
    void validateStaged(const TessalPreparedProjectFileOperation& operation,
                        const TessalProjectFileStaging& staging) const;
    // Renames a staged item back; false when nothing is staged any more.
    bool restoreStaged(const TessalPreparedProjectFileOperation& operation, const TessalProjectFileStaging& staging,
                       const TessalProjectFileParent& originalParent) const;
    // Whether `path` now names the item with the identity's device and inode; false when
    // it, or a folder on its way, is missing.
    bool sourceMatchesIdentity(const std::string& path, const TessalProjectFileIdentity& identity) const;

    // Tests stand in for a volume that ignores letter case; nullopt asks the volume.
    static void overrideCaseSensitivity(std::optional<bool> caseSensitive);

private:
    void validateRoot() const;
    TessalProjectFileParent parent(const std::string& path) const;
    // nullopt when `missingIsAbsent` and a folder on the way does not exist.
    std::optional<TessalProjectFileParent> walkToParent(const std::string& path, bool missingIsAbsent) const;
    std::string relativePath(int descriptor, bool allowRoot) const;
    void requireAbsent(const TessalProjectFileParent& parent) const;
    void collect(int descriptor, const std::string& relativePath, std::vector<TessalProjectFileEntrySnapshot>& entries,
                 std::uint64_t& contentBytes) const;
    bool isCaseSensitive() const;

    std::filesystem::path rootURL_;
    FileDescriptor rootDescriptor_;
    ComponentPolicy isAllowedComponent_;
};

}  // namespace tessal
