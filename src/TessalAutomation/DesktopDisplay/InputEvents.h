#pragma once

// Synthesized key presses through the XTest extension, with keycodes looked up in
// the display's current keymap. The key goes to whatever has the keyboard focus.

#include "TessalAutomation/Desktop/DesktopSession.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal::InputEvents {

// Whether the display offers XTest.
bool available(X11Display& display);

// Presses the modifiers, presses and releases the key, releases the modifiers, and
// waits until the server has handled them. False when XTest is missing, a keysym has
// no key in the keymap, or the connection failed.
bool sendKey(X11Display& display, const KeyStroke& key);

}  // namespace tessal::InputEvents
