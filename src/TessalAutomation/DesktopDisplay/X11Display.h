#pragma once

// The X11 display as the window manager describes it (EWMH): its top-level windows
// with their processes, the active window, and activation requests. Keys and window
// pictures go through `InputEvents` and `ScreenCapture` on the same connection.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal {

struct X11Window {
    std::uint32_t id = 0;
    int processIdentifier = 0;  // _NET_WM_PID, 0 when unset
    bool viewable = false;
    bool normalType = false;  // _NET_WM_WINDOW_TYPE_NORMAL, or no type at all
    ScreenRect frame;         // the client area in root coordinates
    std::string instance;     // WM_CLASS
    std::string windowClass;
};

struct X11Connection;

class X11Display {
public:
    // Connects to $DISPLAY; null without an X11 display (a Wayland session, say).
    static std::unique_ptr<X11Display> open();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // Managed top-level windows in _NET_CLIENT_LIST order.
    std::vector<X11Window> clientList();
    std::optional<std::uint32_t> activeWindow();
    std::optional<int> windowProcess(std::uint32_t window);
    // Sends _NET_ACTIVE_WINDOW as a pager would; false when the message could not go out.
    bool requestActivation(std::uint32_t window);
    // An EWMH window manager runs (_NET_SUPPORTING_WM_CHECK).
    bool hasWindowManager();
    // False once the server has closed the connection.
    bool isConnected();

    X11Connection& connection() { return *connection_; }

private:
    explicit X11Display(std::unique_ptr<X11Connection> connection);
    std::unique_ptr<X11Connection> connection_;
};

}  // namespace tessal
