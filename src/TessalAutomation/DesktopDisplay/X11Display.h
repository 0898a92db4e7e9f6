#pragma once

// The X11 display as the window manager describes it (EWMH): its top-level windows
// with their processes (as the server knows them, X-Resource), titles and stacking, the
// RandR monitors, the active window, and activation requests. Keys and window pictures
// go through `InputEvents` and `ScreenCapture` on the same connection.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal {

struct X11Window {
    std::uint32_t id = 0;
    // The owning client's process as the X server knows it (X-Resource); never
    // _NET_WM_PID, which any client may set to anything.
    int processIdentifier = 0;
    bool viewable = false;
    bool normalType = false;  // _NET_WM_WINDOW_TYPE_NORMAL, or no type at all
    bool dialogType = false;  // _NET_WM_WINDOW_TYPE_DIALOG (an application may show nothing else)
    ScreenRect frame;         // the client area in root coordinates
    std::string instance;     // WM_CLASS
    std::string windowClass;
};

// One RandR monitor: its name atom and its rectangle in root coordinates.
struct X11Monitor {
    std::uint32_t name = 0;
    ScreenRect frame;
};

struct X11Connection;

class X11Display {
public:
    // Connects to $DISPLAY; null without an X11 display (a Wayland session, say).
    static std::unique_ptr<X11Display> open();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // Managed top-level windows in _NET_CLIENT_LIST order; a window whose process the
    // server cannot name is left out.
    std::vector<X11Window> clientList();
    // The managed windows bottom to top (_NET_CLIENT_LIST_STACKING).
    std::vector<std::uint32_t> stackingList();
    std::optional<std::uint32_t> activeWindow();
    // The process of the client that made the window (X-Resource local client PID).
    std::optional<int> windowProcess(std::uint32_t window);
    // _NET_WM_NAME, else WM_NAME; "" when neither is set.
    std::string windowTitle(std::uint32_t window);
    // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN (minimised).
    bool isHidden(std::uint32_t window);
    // The active RandR monitors (1.5); empty without RandR 1.5.
    std::vector<X11Monitor> monitors();
    // The root window's size.
    ScreenRect rootFrame();
    // Waits until none of `windows` is viewable any more (or `timeout` passed); false
    // on the timeout.
    bool waitUntilUnmapped(const std::vector<std::uint32_t>& windows, std::chrono::milliseconds timeout);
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
