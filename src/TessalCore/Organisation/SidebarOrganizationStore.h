#pragma once

// The sidebar's file, sidebar.json: loads and saves the whole organisation, validated
// both ways and bounded to 2 MiB both ways. A file that exists but cannot be read is
// never overwritten: load() reports it, and the next save sets it aside beside the
// file (sidebar.json.unreadable, then -2, -3...) before writing the new document.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

// A plain value, used from one thread at a time; every call goes to the file system.
class SidebarOrganizationStore {
public:
    static constexpr std::size_t maximumBytes = 2'097'152;

    // sidebar.json in the storage root.
    static std::filesystem::path defaultFileURL();

    explicit SidebarOrganizationStore(std::optional<std::filesystem::path> fileURL = std::nullopt);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // None when there is no file; throws SidebarOrganizationError::unreadableStore for
    // a file that is a link, not a regular file, too large, unreadable or invalid.
    std::optional<SidebarOrganization> load() const;

    // Validates, then replaces the file through a private temporary file (0600 in a
    // 0700 folder), fsync and rename. Throws the validation error unchanged, or
    // writeFailed; the file at fileURL() then stays as it was.
    void save(const SidebarOrganization& organization);

    // Where the last save set an unreadable file aside; none when it set nothing aside.
    const std::optional<std::filesystem::path>& lastSetAside() const { return lastSetAside_; }

private:
    std::filesystem::path fileURL_;
    std::optional<std::filesystem::path> lastSetAside_;
};

}  // namespace tessal
