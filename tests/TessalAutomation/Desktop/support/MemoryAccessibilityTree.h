/*
 * Provides accessibility nodes and a running application whose answers a test sets directly
 * through public fields. Nodes are built with the factory functions and joined with add(); code
 * under test then reads them through the AccessibilityNode interface. Actions and value changes
 * are recorded in the same fields, so the test can inspect them afterwards. The onRead and
 * onAction hooks let a test change the clock or the tree in the middle of an operation.
 */
#pragma once

// An accessibility tree held in memory, standing in for another application's.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TessalAutomation/Desktop/AccessibilityNode.h"
#include "TessalAutomation/Desktop/AccessibilitySnapshots.h"

namespace tessal::test {

// Parents hold their children strongly and children refer back weakly, so a tree is freed with its
// root. A test has to keep the root for as long as it uses the tree.
class MemoryNode : public AccessibilityNode, public std::enable_shared_from_this<MemoryNode> {
public:
    using Pointer = std::shared_ptr<MemoryNode>;

    static Pointer make(std::string role, std::string title = {}) {
        auto node = std::make_shared<MemoryNode>();
        node->strings["AXRole"] = std::move(role);
        // Without a title the attribute stays out of the map; reading it gives an empty string
        // either way.
        if (!title.empty()) {
            node->strings["AXTitle"] = std::move(title);
        }
        return node;
    }

    // A pressable element.
    static Pointer button(std::string title) {
        auto node = make("AXButton", std::move(title));
        node->actions = {"AXPress"};
        return node;
    }

    static Pointer field(std::string title, std::string text) {
        auto node = make("AXTextField", std::move(title));
        node->text = std::move(text);
        node->settable.insert("AXValue");
        return node;
    }

    // This node must already be owned by a shared_ptr, as make() ensures; otherwise
    // weak_from_this() is empty and the child has no parent. Returns the child, so a test can
    // build and keep it in one step.
    Pointer add(Pointer child) {
        child->parent = weak_from_this();
        children.push_back(child);
        return child;
    }

    std::string stringAttribute(std::string_view name) const override {
        touched();
        auto found = strings.find(std::string(name));
        return found == strings.end() ? std::string() : found->second;
    }
    // An unset flag gives none, which a caller can tell apart from false.
    std::optional<bool> boolAttribute(std::string_view name) const override {
        touched();
        auto found = flags.find(std::string(name));
        return found == flags.end() ? std::nullopt : std::optional<bool>(found->second);
    }
    std::optional<std::vector<Node>> arrayAttribute(std::string_view name) const override {
        touched();
        // One list serves both names, so an application node's windows are simply its children.
        if (name == "AXChildren" || name == "AXWindows") {
            return std::vector<Node>(children.begin(), children.end());
        }
        // An unset list falls through to none, as if the attribute weren't supported, while an
        // empty list means that nothing is visible.
        if (name == "AXVisibleChildren" && visibleChildren) {
            return std::vector<Node>(visibleChildren->begin(), visibleChildren->end());
        }
        if (name == "AXSelectedChildren") {
            return std::vector<Node>(selectedChildren.begin(), selectedChildren.end());
        }
        return std::nullopt;
    }
    Node elementAttribute(std::string_view name) const override {
        touched();
        if (name == "AXParent") {
            return parent.lock();
        }
        if (name == "AXMenuBar") {
            return menuBar;
        }
        auto found = elements.find(std::string(name));
        // An element that has been destroyed gives null, the same as one that was never set.
        return found == elements.end() ? nullptr : found->second.lock();
    }
    // This and the getters below don't call touched(), so onRead fires for attribute reads alone.
    std::optional<std::string> value() const override { return text; }
    std::vector<std::string> actionNames() const override { return actions; }
    bool isAttributeSettable(std::string_view name) const override { return settable.contains(std::string(name)); }
    // Identity, not content: two buttons with the same title are different elements.
    bool equals(const AccessibilityNode& other) const override { return &other == this; }
    std::optional<int> processIdentifier() const override { return pid; }
    std::optional<ScreenRect> frame() const override { return bounds; }
    int performAction(std::string_view name) override {
        // A failing action leaves no trace: it is neither recorded nor passed to onAction.
        if (actionError != 0) {
            return actionError;
        }
        // Recorded before the hook runs, so onAction already sees this action in `performed`. The
        // name is not checked against `actions`.
        performed.emplace_back(name);
        if (onAction) {
            onAction(name);
        }
        return 0;
    }
    void setMessagingTimeout(std::chrono::milliseconds value) override { messagingTimeouts.push_back(value); }
    // Shares actionError with performAction(), and the old text stays when it fails. `settable` is
    // not consulted here.
    int setValue(std::string_view newValue) override {
        if (actionError != 0) {
            return actionError;
        }
        text = std::string(newValue);
        return 0;
    }

    std::map<std::string, std::string> strings;
    std::map<std::string, bool> flags;
    std::vector<Pointer> children;
    std::optional<std::vector<Pointer>> visibleChildren;
    std::vector<Pointer> selectedChildren;
    // Weak, so the node must also be held elsewhere, usually as a child in the tree.
    std::map<std::string, std::weak_ptr<MemoryNode>> elements;  // "AXFocusedUIElement", "AXFocusedWindow"
    std::weak_ptr<MemoryNode> parent;
    Pointer menuBar;
    std::optional<std::string> text;
    std::vector<std::string> actions;
    std::set<std::string> settable;
    std::vector<std::string> performed;
    std::function<void(std::string_view)> onAction;
    std::function<void()> onRead;                              // lets a test move the clock while the walk reads
    std::vector<std::chrono::milliseconds> messagingTimeouts;  // every timeout set, in order
    // Nonzero makes both performAction() and setValue() return this code.
    int actionError = 0;
    std::optional<int> pid = 42;
    std::optional<ScreenRect> bounds;

private:
    void touched() const {
        if (onRead) {
            onRead();
        }
    }
};

class MemoryRunningApplication : public RunningApplication {
public:
    explicit MemoryRunningApplication(int pid) : pid_(pid) {}
    int processIdentifier() const override { return pid_; }
    bool isTerminated() const override { return terminated; }
    // Public so that a test can end the application at a chosen moment.
    bool terminated = false;

private:
    int pid_;
};

}  // namespace tessal::test
