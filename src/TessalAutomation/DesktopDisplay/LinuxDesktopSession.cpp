/*
 * Answers the session's questions from X11 when a display is open and from the accessibility bus
 * otherwise; the element tree comes from the bus in both cases. X11 work goes through display(),
 * which opens the connection on demand.
 */
#include "TessalAutomation/DesktopDisplay/LinuxDesktopSession.h"

#include "TessalAutomation/DesktopDisplay/AccessibilityBus.h"
#include "TessalAutomation/DesktopDisplay/AtspiAccessibility.h"
#include "TessalAutomation/DesktopDisplay/InputEvents.h"

namespace tessal {

X11Display* LinuxDesktopSession::display() {
    // A lost connection is reopened on the next call, but a failed open leaves display_ null with
    // opened_ set and is not repeated.
    if (!opened_ || (display_ && !display_->isConnected())) {
        display_ = X11Display::open();
        opened_ = true;
    }
    return display_.get();
}

bool LinuxDesktopSession::accessibilityEnabled() { return AccessibilityBus::isEnabled(); }

std::optional<int> LinuxDesktopSession::frontmostProcess() {
    if (X11Display* x11 = display()) {
        auto window = x11->activeWindow();
        // With X11 present, a missing active window gives no process; the bus is not asked.
        return window ? x11->windowProcess(*window) : std::nullopt;
    }
    return AtspiAccessibility::activeProcess();
}

AccessibilityNode::Node LinuxDesktopSession::applicationElement(int processIdentifier) {
    return AtspiAccessibility::application(processIdentifier);
}

bool LinuxDesktopSession::keyboardAvailable() {
    X11Display* x11 = display();
    return x11 != nullptr && InputEvents::available(*x11);
}

bool LinuxDesktopSession::sendKey(const KeyStroke& key) {
    X11Display* x11 = display();
    return x11 != nullptr && InputEvents::sendKey(*x11, key);
}

}  // namespace tessal
