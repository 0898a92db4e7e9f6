#pragma once

// What the desktop controller's actions need from the running desktop besides the
// elements themselves: the accessibility switch, the frontmost process, an
// application's root element and the keyboard.

#include <optional>
#include <string>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal {

// One key with its modifiers, by X keysym name ("Return", "Left", "r").
struct KeyStroke {
    std::string keysym;
    std::vector<std::string> modifiers;  // "Control", "Alt"

    bool operator==(const KeyStroke&) const = default;
};

class DesktopSession {
public:
    virtual ~DesktopSession() = default;
    // The accessibility bus answers and assistive technologies are enabled.
    virtual bool accessibilityEnabled() = 0;
    // The process of the active window; nullopt when none can be told.
    virtual std::optional<int> frontmostProcess() = 0;
    // The root element of the application of that process on the accessibility bus.
    virtual AccessibilityNode::Node applicationElement(int processIdentifier) = 0;
    // False where keys cannot be synthesized (no X11 display, no XTest).
    virtual bool keyboardAvailable() = 0;
    // Presses and releases the key with its modifiers; false when the display refused.
    virtual bool sendKey(const KeyStroke& key) = 0;
};

}  // namespace tessal
