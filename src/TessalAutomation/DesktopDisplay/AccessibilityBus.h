#pragma once

// The desktop's switch for assistive technologies: whether the accessibility bus
// answers on the session bus and is enabled, and turning it on.

namespace tessal::AccessibilityBus {

// org.a11y.Bus.GetAddress answers and org.a11y.Status.IsEnabled is true.
bool isEnabled();

// Sets org.a11y.Status.IsEnabled, as turning on assistive technologies in the
// desktop's settings does; the desktop keeps it. False when the bus did not take it.
bool enable();

}  // namespace tessal::AccessibilityBus
