#include "TessalAutomation/DesktopDisplay/X11KeyEvents.h"

#include <xcb/xcb.h>

#include <cstring>

namespace tessal::X11KeyEvents {
namespace {

static_assert(sizeof(xcb_key_press_event_t) == sizeof(KeyEvent::bytes));

// The event's type without the bit of a sent one.
std::uint8_t typeOf(std::uint8_t responseType) { return responseType & 0x7f; }

xcb_key_press_event_t fields(const KeyEvent& key) {
    xcb_key_press_event_t event;
    std::memcpy(&event, key.bytes.data(), sizeof event);
    return event;
}

}  // namespace

bool KeyEvent::isPress() const { return typeOf(bytes[0]) == XCB_KEY_PRESS; }

std::uint8_t KeyEvent::keycode() const { return fields(*this).detail; }

std::uint32_t KeyEvent::window() const { return fields(*this).event; }

std::optional<KeyEvent> read(const void* event) {
    if (event == nullptr) return std::nullopt;
    const auto type = typeOf(static_cast<const xcb_generic_event_t*>(event)->response_type);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return std::nullopt;
    KeyEvent key;
    std::memcpy(key.bytes.data(), event, key.bytes.size());
    return key;
}

bool resend(void* connection, std::uint32_t window, const std::vector<KeyEvent>& keys) {
    auto* xcb = static_cast<xcb_connection_t*>(connection);
    if (xcb == nullptr || xcb_connection_has_error(xcb) != 0) return false;
    for (const auto& key : keys) {
        auto event = fields(key);
        event.response_type = typeOf(event.response_type);
        event.event = window;
        event.child = XCB_NONE;
        // No mask: the server gives it to the program that made the window.
        xcb_send_event(xcb, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    return xcb_flush(xcb) > 0;
}

}  // namespace tessal::X11KeyEvents
