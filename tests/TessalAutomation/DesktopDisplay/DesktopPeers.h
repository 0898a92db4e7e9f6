#pragma once

// A private desktop for the controller's tests, started once per test process: Xvfb
// on a free display, openbox, a session bus on which the accessibility bus starts by
// activation, and a temporary home, so nothing reaches the user's own session. The
// process itself is pointed at it (DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_DATA_HOME)
// before anything reads those.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Subprocess.h"

namespace tessal::test {

class DesktopPeers {
public:
    static DesktopPeers& shared();

    // Empty when the desktop runs. `missing` names an uninstalled package (a failure);
    // `unavailable` says why a peer that is installed could not run here (a skip).
    std::string missing;
    std::string unavailable;

    // The Qt Widgets fixture, with the fixture's desktop entry as its launcher's.
    std::unique_ptr<Subprocess> startFixture(const std::vector<std::string>& arguments);

    // An installed program (a GTK application from Debian) on the private desktop.
    std::unique_ptr<Subprocess> startProgram(const std::string& executable, const std::vector<std::string>& arguments);

    // Whether `program` and the window manager still run, for a failure's message: a
    // window that never shows may be either's fault.
    std::string describe(Subprocess& program);

    std::filesystem::path fixtureExecutable;
    std::filesystem::path dataHome;  // XDG_DATA_HOME of this process
    std::string fixtureEntry = "org.tessal.AccessibilityFixture";

    ~DesktopPeers();

private:
    DesktopPeers();
    void start();
    // Starts openbox, or again when it has ended, and waits until it manages the display;
    // false when it does not.
    bool startWindowManager();
    std::vector<std::string> environment() const;

    std::filesystem::path root_;
    std::string display_;
    std::string busAddress_;
    std::unique_ptr<Subprocess> server_;
    std::unique_ptr<Subprocess> bus_;
    std::unique_ptr<Subprocess> windowManager_;
};

}  // namespace tessal::test
