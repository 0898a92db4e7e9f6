#pragma once

// The desktop's development applications, which the action policy may open without
// review, and where their desktop entries are found.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::TessalDevelopmentApplicationCatalog {

// Desktop-entry IDs of the editors and IDs the desktop knows, packaged and Flatpak.
const std::set<std::string>& applicationIDs();

// The registered entry when its desktop-entry ID is `identifier`; no value otherwise.
// There is no bundle to search inside, so `xcode` never yields a location.
std::optional<std::filesystem::path> applicationURL(std::string_view identifier,
                                                    const std::optional<std::filesystem::path>& registered,
                                                    const std::optional<std::filesystem::path>& xcode);

// The desktop-entry ID of an entry file below one of `dataDirectories`' "applications"
// folders ("kde4/foo.desktop" is "kde4-foo"); no value for any other file.
std::optional<std::string> desktopEntryID(const std::filesystem::path& entry,
                                          const std::vector<std::filesystem::path>& dataDirectories);

// $XDG_DATA_HOME (or ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
std::vector<std::filesystem::path> xdgDataDirectories();

// The first regular file for the ID in the folders' "applications" folders, in order.
std::optional<std::filesystem::path> findDesktopEntry(std::string_view identifier,
                                                      const std::vector<std::filesystem::path>& dataDirectories);

// The installed entry for an ID; a catalogue ID only when the entry found is its own.
std::optional<std::filesystem::path> installedApplicationURL(std::string_view identifier);

}  // namespace tessal::TessalDevelopmentApplicationCatalog
