#pragma once

// The applications on the accessibility bus and their trees, read over AT-SPI as
// `AccessibilityNode`s. libatspi is single-threaded: everything here, including the
// release of the nodes it hands out, belongs to one thread.

#include <optional>
#include <string>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"

namespace tessal::AtspiAccessibility {

struct BusApplication {
    int processIdentifier = 0;
    std::string name;
    AccessibilityNode::Node root;
};

// Connects to the accessibility bus on first use and handles what it sent meanwhile.
void refresh();

// Every application registered on the bus, in the registry's order.
std::vector<BusApplication> applications();

// The root element of the application of that process; null when it is not on the bus.
AccessibilityNode::Node application(int processIdentifier);

// The process whose window on the bus is active; for desktops without X11.
std::optional<int> activeProcess();

}  // namespace tessal::AtspiAccessibility
