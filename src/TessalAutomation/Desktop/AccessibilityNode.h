#pragma once

// One element of another application's accessibility tree, read in the attribute
// names the snapshot and the actions use ("AXRole", "AXChildren", "AXPress"). The
// AT-SPI adapter maps its roles and states onto them; tests build trees in memory.
// Every read answers "absent" rather than failing.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

// A rectangle in screen coordinates (pixels, origin at the top left of the screen).
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ScreenRect&) const = default;
};

class AccessibilityNode {
public:
    using Node = std::shared_ptr<AccessibilityNode>;

    virtual ~AccessibilityNode() = default;

    // Text attributes ("AXRole", "AXSubrole", "AXIdentifier", "AXTitle", "AXDescription",
    // "AXURL"); empty when absent. "AXValue" is read through `value()`.
    virtual std::string stringAttribute(std::string_view name) const = 0;
    // "AXHidden", "AXEnabled", "AXMinimized", "AXProtectedContent", "AXSelected", "AXExpanded".
    virtual std::optional<bool> boolAttribute(std::string_view name) const = 0;
    // "AXChildren", "AXVisibleChildren", "AXWindows", "AXSelectedChildren"; nullopt when unreadable.
    virtual std::optional<std::vector<Node>> arrayAttribute(std::string_view name) const = 0;
    // "AXParent", "AXMenuBar", "AXFocusedWindow", "AXFocusedUIElement".
    virtual Node elementAttribute(std::string_view name) const = 0;
    // The value as text (a number in its text form); nullopt when it is neither.
    virtual std::optional<std::string> value() const = 0;
    virtual std::vector<std::string> actionNames() const = 0;
    virtual bool isAttributeSettable(std::string_view name) const = 0;
    // The process that owns the element; nullopt when it cannot be read.
    virtual std::optional<int> processIdentifier() const = 0;
    // Position and size on the screen, as the application reports them.
    virtual std::optional<ScreenRect> frame() const { return std::nullopt; }
    // The same element of the same application.
    virtual bool equals(const AccessibilityNode& other) const = 0;
    // Bounds how long the next reads may wait for the application.
    virtual void setMessagingTimeout(std::chrono::milliseconds) {}

    // Actions: 0 when done, else the accessibility layer's error code.
    virtual int performAction(std::string_view name) = 0;
    virtual int setValue(std::string_view text) = 0;
};

}  // namespace tessal
