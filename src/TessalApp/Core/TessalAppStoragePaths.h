#pragma once

// Where the application keeps its files: the storage root and the files and folders
// that the application model derives from it. A plain value that creates nothing;
// each store creates its own folder and file when it first writes. Engine code that
// needs the root asks Platform/StoragePaths, which the application points here.

#include <filesystem>
#include <optional>
#include <string>

namespace tessal {

struct TessalAppStoragePaths {
    std::filesystem::path directory;

    // $XDG_DATA_HOME/TessalAI when that variable holds an absolute path, else
    // ~/.local/share/TessalAI; read afresh on each call (the application reads it once).
    static TessalAppStoragePaths applicationSupport();
    // The same rule over given values. Links in the part of the path that exists are
    // resolved, without creating anything.
    static TessalAppStoragePaths resolve(const std::optional<std::string>& xdgDataHome,
                                         const std::filesystem::path& home);

    std::filesystem::path localAuthDirectory() const { return directory / "LocalAuth"; }
    std::filesystem::path historyFile() const { return directory / "conversations.json"; }
    std::filesystem::path notificationReadFile() const {
        return (directory / "notification-read.json").lexically_normal();
    }
    std::filesystem::path connectionsFile() const { return directory / "model-connections.json"; }
    std::filesystem::path downloadsDirectory() const { return directory; }
    std::filesystem::path estimatedBalancesFile() const { return directory / "estimated-balances.json"; }
    std::filesystem::path sidebarFile() const { return directory / "sidebar.json"; }
    std::filesystem::path mcpConnectionsFile() const { return directory / "mcp-connections.json"; }
    std::filesystem::path scheduledTasksFile() const { return directory / "scheduled-tasks.json"; }

    bool operator==(const TessalAppStoragePaths&) const = default;
};

}  // namespace tessal
