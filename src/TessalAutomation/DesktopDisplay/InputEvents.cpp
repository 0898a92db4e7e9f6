/*
 * Sends one key stroke to the X server as fake XTest events. Each key name goes from name to
 * keysym through a fixed table, then from keysym to keycode through the server's keymap, which is
 * fetched anew on each lookup. Events go out only after the names have been resolved, and a final
 * round trip waits for the server.
 */
#include "TessalAutomation/DesktopDisplay/InputEvents.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "Platform/Immortal.h"
#include "TessalAutomation/DesktopDisplay/X11Connection.h"

namespace tessal::InputEvents {

namespace {

// The keysyms that the key table and its modifiers name (X11/keysymdef.h).
std::optional<xcb_keysym_t> keysym(const std::string& name) {
    // A name outside this table makes sendKey() return false; the lookup is case-sensitive.
    static const auto& table = immortal<std::map<std::string, xcb_keysym_t>>({
        {"Return", 0xff0d},
        {"Escape", 0xff1b},
        {"Tab", 0xff09},
        {"space", 0x0020},
        {"Up", 0xff52},
        {"Down", 0xff54},
        {"Left", 0xff51},
        {"Right", 0xff53},
        {"r", 0x0072},
        {"Control", 0xffe3},
        {"Alt", 0xffe9},
        {"Shift", 0xffe1},
    });
    auto found = table.find(name);
    return found == table.end() ? std::nullopt : std::optional<xcb_keysym_t>(found->second);
}

// The first keycode whose unshifted or shifted keysym is `wanted`.
std::optional<xcb_keycode_t> keycode(xcb_connection_t* connection, xcb_keysym_t wanted) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Both ends count: keycodes 8 to 255 make 248, which still fits the 8-bit request field.
    int count = setup->max_keycode - setup->min_keycode + 1;
    auto* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    if (mapping == nullptr) {
        return std::nullopt;
    }
    std::optional<xcb_keycode_t> result;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    int perKeycode = mapping->keysyms_per_keycode;
    // The columns form the outer loop, so a key that gives the keysym unshifted is preferred to an
    // earlier key that needs Shift for it.
    for (int column = 0; column < std::min(perKeycode, 2) && !result; ++column) {
        for (int index = 0; index < count; ++index) {
            // The reply is one flat array with a row per keycode: with 7 keysyms per keycode,
            // index 2 and column 1 read element 15.
            if (keysyms[index * perKeycode + column] == wanted) {
                result = static_cast<xcb_keycode_t>(setup->min_keycode + index);
                break;
            }
        }
    }
    std::free(mapping);
    return result;
}

}  // namespace

bool available(X11Display& display) {
    // xcb caches this reply and owns it, so it must not be freed, unlike the keymap reply.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(display.connection().xcb, &xcb_test_id);
    return extension != nullptr && extension->present;
}

bool sendKey(X11Display& display, const KeyStroke& key) {
    xcb_connection_t* connection = display.connection().xcb;
    if (!available(display)) {
        return false;
    }
    // Every keycode is resolved before the first press; returning halfway through the presses
    // would leave a modifier held down on the server.
    std::vector<xcb_keycode_t> modifiers;
    for (const auto& name : key.modifiers) {
        auto symbol = keysym(name);
        auto code = symbol ? keycode(connection, *symbol) : std::nullopt;
        if (!code) {
            return false;
        }
        modifiers.push_back(*code);
    }
    auto symbol = keysym(key.keysym);
    auto code = symbol ? keycode(connection, *symbol) : std::nullopt;
    if (!code) {
        return false;
    }
    auto fake = [&](std::uint8_t type, xcb_keycode_t detail) {
        xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (auto modifier : modifiers) {
        fake(XCB_KEY_PRESS, modifier);
    }
    fake(XCB_KEY_PRESS, *code);
    fake(XCB_KEY_RELEASE, *code);
    // Released in reverse order: Control, Alt going down means Alt, Control coming up.
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        fake(XCB_KEY_RELEASE, *modifier);
    }
    // A round trip: the server has handled the events when the answer comes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // Checked after the round trip, so a connection lost while sending counts as failure.
    return display.isConnected();
}

}  // namespace tessal::InputEvents
