#pragma once

// The xcb connection behind `X11Display`, shared with the input and capture adapters.
// Included by their .cpp files only.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace tessal {

struct X11Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    int screenNumber = 0;
    xcb_screen_t* screen = nullptr;

    ~X11Connection() {
        if (ewmh.connection != nullptr) {
            xcb_ewmh_connection_wipe(&ewmh);
        }
        if (xcb != nullptr) {
            xcb_disconnect(xcb);
        }
    }
};

}  // namespace tessal
