#pragma once

// The saved MCP connections, `mcp-connections.json` in the storage root: every load
// reads the file and every save rewrites it whole, both through the profile rules. A
// file that cannot be used is never changed by a load, and every save, by whichever
// store object, keeps it aside ("mcp-connections.json.unreadable") before writing.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "TessalCore/MCP/MCPConnectionProfile.h"

namespace tessal {

class JsonFileStore;

class MCPConnectionStore {
public:
    static constexpr std::size_t maximumFileBytes = 1048576;
    static constexpr std::size_t maximumProfiles = 100;
    static constexpr const char* fileName = "mcp-connections.json";

    // Absent: "mcp-connections.json" in the storage root.
    explicit MCPConnectionStore(std::optional<std::filesystem::path> fileURL = std::nullopt);

    const std::filesystem::path& fileURL() const;

    // The normalised profiles in file order; none when the file does not exist (nothing
    // is created then). Throws MCPError::configuration, DecodingError or FileError.
    std::vector<MCPConnectionProfile> load() const;
    // Checks the list, then writes the normalised profiles pretty-printed with sorted
    // keys, atomically (file 0600, created folders 0700). Nothing is written when a
    // check fails.
    void save(const std::vector<MCPConnectionProfile>& profiles) const;

private:
    std::shared_ptr<JsonFileStore> file_;
};

}  // namespace tessal
