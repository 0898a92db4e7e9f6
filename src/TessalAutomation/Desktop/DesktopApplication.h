#pragma once

// One application of the computer, running or installed, named by its desktop-entry ID
// (or "pid:N" for a running program without one).

#include <optional>
#include <string>

namespace tessal {

struct DesktopApplication {
    std::string id;
    std::string name;
    std::optional<std::string> bundleIdentifier;  // the desktop-entry ID, absent for "pid:N"
    int processIdentifier = 0;                    // 0 when installed but not running

    bool operator==(const DesktopApplication&) const = default;
};

}  // namespace tessal
