#pragma once

// The running desktop as the controller's actions see it: the accessibility switch,
// the process of the active window, applications on the accessibility bus and the
// keyboard, over the AT-SPI, EWMH and XTest adapters. Belongs to one thread.

#include <memory>

#include "TessalAutomation/Desktop/DesktopSession.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal {

class LinuxDesktopSession final : public DesktopSession {
public:
    bool accessibilityEnabled() override;
    std::optional<int> frontmostProcess() override;
    AccessibilityNode::Node applicationElement(int processIdentifier) override;
    bool keyboardAvailable() override;
    bool sendKey(const KeyStroke& key) override;

    // The X11 display, reconnected after it was lost; null without one.
    X11Display* display();

private:
    std::unique_ptr<X11Display> display_;
    bool opened_ = false;
};

}  // namespace tessal
