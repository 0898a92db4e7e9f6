#pragma once

// Walks one application's accessibility tree into a numbered text snapshot and keeps,
// per snapshot, which element stands behind each number, for up to 30 seconds.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/Desktop/AccessibilityNode.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"

namespace tessal {

// The live process behind a snapshot; it notices termination and pid reuse.
class RunningApplication {
public:
    virtual ~RunningApplication() = default;
    virtual int processIdentifier() const = 0;
    virtual bool isTerminated() const = 0;
};

struct ElementReference {
    AccessibilityNode::Node element;
    AccessibilityNode::Node window;  // the menu bar or the window it was found under
    std::string role;
    std::string subrole;
    std::string identifier;
    std::string title;
    std::string displayedDescription;
    std::string displayedValue;
    std::optional<std::string> url;
    bool canPress = false;
    bool canSetText = false;
};

struct StoredSnapshot {
    std::shared_ptr<RunningApplication> application;
    std::string applicationID;  // desktop-entry ID or "pid:N", as inspected
    Date capturedAt;
    std::map<std::int64_t, ElementReference> elements;
};

namespace AccessibilityReaders {

// Line feeds as " ↵ ", carriage returns dropped, cut to 400 characters.
std::string displayForm(std::string_view text);
bool isSecure(const AccessibilityNode& node);
std::string displayValue(const AccessibilityNode& node);
bool canSetText(const AccessibilityNode& node);
std::optional<std::string> urlAttribute(const AccessibilityNode& node);
bool menuItemIsSelected(const AccessibilityNode& item, const AccessibilityNode* parent);

}  // namespace AccessibilityReaders

// The snapshots of one controller. Not locked: the controller's own thread owns it.
class SnapshotStore {
public:
    static constexpr double maximumSnapshotAge = 30;
    static constexpr std::size_t capacity = 4;

    // Drops entries 30 seconds old or older and those whose application ended.
    void purge(Date now);
    // Removes the oldest entry when the store is full.
    void makeRoom();
    void insert(const Uuid& id, StoredSnapshot snapshot);
    StoredSnapshot* find(const Uuid& id);
    void remove(const Uuid& id);
    void removeAll(int processIdentifier);
    std::size_t size() const { return snapshots_.size(); }

private:
    std::map<Uuid, StoredSnapshot> snapshots_;
};

struct InspectionLimits {
    std::size_t maximumNodes = 400;
    std::size_t maximumCharacters = 32000;
    std::chrono::milliseconds duration{4000};
    std::chrono::milliseconds applicationTimeout{1000};
    std::chrono::milliseconds elementTimeout{200};
};

// Steps after trust and resolution: walks `application` (the application's root
// element), stores the numbered elements and returns the text. Throws MacControlError
// `inspectionFailed` when there is neither a visible window nor a menu bar.
AutomationSnapshot inspectApplication(AccessibilityNode& application, const std::string& name,
                                      const std::string& applicationID, std::shared_ptr<RunningApplication> running,
                                      Clock& clock, SnapshotStore& store, const InspectionLimits& limits = {});

}  // namespace tessal
