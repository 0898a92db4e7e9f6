#pragma once

// Tells which desktop entry a running process belongs to, from what the process and
// the desktop left behind: the launcher's environment variable, the systemd scope the
// session put it in, or its window class.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal::DesktopApplicationIdentity {

// GIO_LAUNCHED_DESKTOP_FILE of a NUL-separated /proc/<pid>/environ, as an entry ID.
// Given the process's number, an entry that GIO_LAUNCHED_DESKTOP_FILE_PID says was
// launched as another process is not taken: the process inherited it from its launcher.
std::optional<std::string> fromEnvironment(std::string_view environ,
                                           const std::vector<std::filesystem::path>& dataDirectories,
                                           std::optional<int> processIdentifier = std::nullopt);

// The ID in an "app[-<launcher>]-<ID>[-<random>].scope" or "...-<ID>[@<random>].service"
// unit of /proc/<pid>/cgroup, with systemd's \xNN escapes undone.
std::optional<std::string> fromControlGroup(std::string_view cgroup);

// The entry whose StartupWMClass is the window's class or instance, else the entry
// whose ID is one of them (letter case ignored). `startupClasses` maps ID → StartupWMClass.
std::optional<std::string> fromWindowClass(std::string_view instance, std::string_view windowClass,
                                           const std::map<std::string, std::string>& startupClasses,
                                           const std::vector<std::string>& entryIDs);

// The one entry whose Exec program is the program of a NUL-separated /proc/<pid>/cmdline
// (its folder left out); none when no entry or several start it. `executables` maps ID →
// Exec program.
std::optional<std::string> fromCommandLine(std::string_view commandLine,
                                           const std::map<std::string, std::string>& executables);

// "pid:" and the process number.
std::string processID(int processIdentifier);

// What a listing knows of a running application's name.
struct ListedNames {
    std::string entry;       // its desktop entry's name
    std::string bus;         // the name the accessibility bus gave this time
    std::string remembered;  // the name the bus gave the same process before
    std::string entryID;     // its desktop entry's ID
    std::string program;     // /proc/<pid>/comm
};

// The first of them that is not empty, in that order; "App <pid>" when none is. A bus
// name that timed out while the application was busy is read again by the next listing.
std::string displayName(const ListedNames& names, int processIdentifier);

}  // namespace tessal::DesktopApplicationIdentity
