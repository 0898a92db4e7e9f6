#pragma once

// Key events as the X server sends them to this program, held and sent again: a key that
// reached a window of ours which could not take it yet goes, as the server sent it, to the
// window that has the keyboard now. Over the caller's own xcb connection.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessal::X11KeyEvents {

// One key press or release: the 32 bytes of the server's event.
struct KeyEvent {
    std::array<std::uint8_t, 32> bytes{};

    bool isPress() const;
    std::uint8_t keycode() const;
    // The window the server sent it to.
    std::uint32_t window() const;
};

// The key press or release that `event` (an xcb_generic_event_t) is; none for any other
// event.
std::optional<KeyEvent> read(const void* event);

// Sends `keys` in order to `window` over `connection` (an xcb_connection_t), each as the
// server's event addressed to it (for the program that made the window), and flushes.
// False when the connection is none or has failed.
bool resend(void* connection, std::uint32_t window, const std::vector<KeyEvent>& keys);

}  // namespace tessal::X11KeyEvents
