/*
 * Carries out actions on elements that an earlier inspection numbered, and sends keys to the
 * application in front. An element action goes through validatedElement, which compares the stored
 * reference with the live element, and then refuses secure fields. Clicking and typing check age
 * and frontmost application once more just before acting, and drop the snapshot when they succeed.
 * Key presses use no snapshot, but look at the focused element instead and then drop all snapshots
 * of that process. Failures are thrown as MacControlError.
 */
#include "TessalAutomation/Desktop/AccessibilityActions.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalAutomation/Desktop/AutomationPolicy.h"
#include "TessalAutomation/Desktop/MacControlError.h"

namespace tessal {

namespace {

using Kind = MacControlError::Kind;

[[noreturn]] void fail(Kind kind, std::string detail = {}) { throw MacControlError(kind, std::move(detail)); }

// Terminals, and with them password managers and system settings, take no text and no keys.
bool refusesKeyboard(const std::string& applicationID) {
    return AutomationPolicy::isTerminal(applicationID) ||
           AutomationPolicy::protectedApplicationIDs().contains(applicationID);
}

bool hasAction(const AccessibilityNode& node, std::string_view name) {
    auto actions = node.actionNames();
    return std::find(actions.begin(), actions.end(), name) != actions.end();
}

// Two absent nodes are not the same node, so an unreadable window never matches a reference.
bool sameNode(const AccessibilityNode::Node& a, const AccessibilityNode::Node& b) { return a && b && a->equals(*b); }

// Climbs the AXParent chain from the element to the menu bar. The path counts as visible when no
// node below the bar is hidden and each menu item above the element is selected or expanded.
bool menuPathIsVisible(const AccessibilityNode::Node& element, const AccessibilityNode::Node& menuBar) {
    AccessibilityNode::Node current = element;
    for (int moves = 0; moves <= 16; ++moves) {
        if (current->equals(*menuBar)) {
            return true;
        }
        // At most 16 parents are followed, which also ends a chain that loops. The node reached by
        // the last move may still be the menu bar itself, but nothing else.
        if (moves == 16 || current->boolAttribute("AXHidden") == true) {
            return false;
        }
        AccessibilityNode::Node parent = current->elementAttribute("AXParent");
        if (!parent) {
            return false;
        }
        // The element itself is exempt, since an item need not be highlighted to be pressed. For a
        // Save item inside a File menu, File must be open while Save may be unselected.
        if (moves > 0) {
            std::string role = current->stringAttribute("AXRole");
            if ((role == "AXMenuBarItem" || role == "AXMenuItem") &&
                !AccessibilityReaders::menuItemIsSelected(*current, parent.get())) {
                return false;
            }
        }
        current = parent;
    }
    return false;
}

std::string accessibilityError(int code) { return "Accessibility error " + std::to_string(code) + "."; }

}  // namespace

AccessibilityActions::AccessibilityActions(SnapshotStore& store, DesktopSession& session, Clock& clock)
    : store_(store), session_(session), clock_(clock) {}

std::optional<AccessibilityActions::KeyEntry> AccessibilityActions::key(std::string_view name) {
    static const auto& table = immortal<std::map<std::string, KeyEntry, std::less<>>>({
        {"return", {{"Return", {}}}},
        {"enter", {{"Return", {}}}},
        {"escape", {{"Escape", {}}}},
        {"esc", {{"Escape", {}}}},
        {"tab", {{"Tab", {}}}},
        {"space", {{"space", {}}}},
        {"up", {{"Up", {}}}},
        {"arrowup", {{"Up", {}}}},
        {"down", {{"Down", {}}}},
        {"arrowdown", {{"Down", {}}}},
        {"left", {{"Left", {}}}},
        {"arrowleft", {{"Left", {}}}},
        {"right", {{"Right", {}}}},
        {"arrowright", {{"Right", {}}}},
        {"back", {{"Left", {"Alt"}}, true}},
        {"forward", {{"Right", {"Alt"}}, true}},
        {"reload", {{"r", {"Control"}}, true}},
    });
    // Case and surrounding blanks do not matter: " Esc " finds the same entry as "escape".
    auto found = table.find(text::lowercased(text::trimmed(name)));
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

void AccessibilityActions::requireFrontmost(const RunningApplication& application) {
    auto frontmost = session_.frontmostProcess();
    if (!frontmost || *frontmost != application.processIdentifier()) {
        fail(Kind::targetNotFrontmost);
    }
}

// The last check before an action. Reading the element in validatedElement takes time, in which
// the snapshot can grow too old or another application can come to the front.
void AccessibilityActions::requireSnapshotFrontmost(const Uuid& snapshotID) {
    auto* snapshot = store_.find(snapshotID);
    if (snapshot == nullptr || !snapshot->application || snapshot->application->isTerminated()) {
        fail(Kind::snapshotExpired);
    }
    double age = clock_.now().secondsSince(snapshot->capturedAt);
    // A negative age means the clock was set back since the capture. The true age is then unknown,
    // so the snapshot counts as expired.
    if (age < 0 || age > SnapshotStore::maximumSnapshotAge) {
        fail(Kind::snapshotExpired);
    }
    requireFrontmost(*snapshot->application);
}

// Finds the reference behind a number and proves that it still describes the live element in the
// focused window or the menu bar. The result points into the stored snapshot, so it must not be
// used after that snapshot is removed. With requiresFrontmost false, the application may also be
// behind others, which is enough for describing and locating.
const ElementReference& AccessibilityActions::validatedElement(std::int64_t elementID, const Uuid& snapshotID,
                                                               bool requiresFrontmost) {
    if (!session_.accessibilityEnabled()) {
        fail(Kind::accessibilityRequired);
    }
    auto* snapshot = store_.find(snapshotID);
    if (snapshot == nullptr) {
        fail(Kind::snapshotExpired);
    }
    double age = clock_.now().secondsSince(snapshot->capturedAt);
    if (age < 0 || age > SnapshotStore::maximumSnapshotAge || !snapshot->application ||
        snapshot->application->isTerminated()) {
        // An expired snapshot is dropped at once. The failures further down keep it, so its other
        // elements can still be used.
        store_.remove(snapshotID);
        fail(Kind::snapshotExpired);
    }
    if (requiresFrontmost) {
        requireFrontmost(*snapshot->application);
    }
    auto found = snapshot->elements.find(elementID);
    if (found == snapshot->elements.end()) {
        fail(Kind::elementUnavailable);
    }
    const ElementReference& reference = found->second;
    AccessibilityNode& element = *reference.element;
    // The live element must give the same answers as at inspection. Description and value were
    // stored in display form, so the live text is converted the same way first; a value with a
    // line break would otherwise never match. An AXEnabled that is absent counts as enabled, as it
    // did during the walk.
    auto unchanged = [&] {
        return element.stringAttribute("AXRole") == reference.role &&
               element.stringAttribute("AXSubrole") == reference.subrole &&
               element.stringAttribute("AXIdentifier") == reference.identifier &&
               element.stringAttribute("AXTitle") == reference.title &&
               AccessibilityReaders::displayForm(element.stringAttribute("AXDescription")) ==
                   reference.displayedDescription &&
               AccessibilityReaders::displayForm(AccessibilityReaders::displayValue(element)) ==
                   reference.displayedValue &&
               AccessibilityReaders::urlAttribute(element) == reference.url &&
               element.boolAttribute("AXEnabled") != false &&
               element.processIdentifier() == snapshot->application->processIdentifier();
    };
    // A read cut short under load reads as a change: the element is read once more, with
    // longer to answer, before it is taken as changed.
    bool same = unchanged();
    if (!same) {
        element.setMessagingTimeout(std::chrono::milliseconds(1000));
        same = unchanged();
    }
    if (!same) {
        fail(Kind::elementUnavailable);
    }
    AccessibilityNode::Node focusedWindow;
    AccessibilityNode::Node menuBar;
    auto readWindows = [&] {
        auto application = session_.applicationElement(snapshot->application->processIdentifier());
        focusedWindow = application ? application->elementAttribute("AXFocusedWindow") : nullptr;
        menuBar = application ? application->elementAttribute("AXMenuBar") : nullptr;
    };
    // The desktop names a focused window only in the application in front; one behind
    // it has none, so an element there is only described, never acted on, unchecked.
    const auto frontmost = session_.frontmostProcess();
    // When the frontmost process cannot be told, the application counts as being in the
    // background.
    const bool inBackground = !frontmost || *frontmost != snapshot->application->processIdentifier();
    auto inItsWindow = [&] {
        // All three conditions are needed: the caller only describes, no focused window can be
        // read, and the application is not in front. If a focused window is reported, the element
        // must belong to it or to the menu bar.
        const bool describedInBackground = !requiresFrontmost && !focusedWindow && inBackground;
        return describedInBackground || sameNode(reference.window, focusedWindow) ||
               sameNode(reference.window, menuBar);
    };
    readWindows();
    // The windows' reads are cut short under load as the element's are: read once more.
    if (!inItsWindow()) {
        element.setMessagingTimeout(std::chrono::milliseconds(1000));
        readWindows();
    }
    if (!inItsWindow()) {
        fail(Kind::elementUnavailable);
    }
    // The menu bar stays the same node while its menus open and close, so belonging to it proves
    // little. A menu that was open at inspection may be closed by now, and its items must then be
    // refused.
    if (menuBar && sameNode(reference.window, menuBar) && !menuPathIsVisible(reference.element, menuBar)) {
        fail(Kind::elementUnavailable);
    }
    return reference;
}

void AccessibilityActions::click(std::int64_t elementID, const Uuid& snapshotID) {
    const ElementReference& reference = validatedElement(elementID, snapshotID, true);
    AccessibilityNode& element = *reference.element;
    // The press must have been offered in the snapshot and still be offered by the live element.
    if (!reference.canPress || !hasAction(element, "AXPress")) {
        fail(Kind::unsupportedAction);
    }
    if (AccessibilityReaders::isSecure(element)) {
        fail(Kind::secureField);
    }
    requireSnapshotFrontmost(snapshotID);
    if (int code = element.performAction("AXPress"); code != 0) {
        fail(Kind::actionFailed, accessibilityError(code));
    }
    // A press may change what the application shows, so the old numbers must not be used again and
    // a new inspection is needed. A failed press throws earlier and keeps the snapshot. The
    // reference above is invalid from here on.
    store_.remove(snapshotID);
}

void AccessibilityActions::typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) {
    // Text with a NUL character is refused with the same error as text that is too long. Exactly
    // 12000 characters are accepted. This needs no look at the desktop and so comes first.
    if (text.find('\0') != std::string_view::npos || text::graphemeCount(text) > 12000) {
        fail(Kind::textTooLong);
    }
    const ElementReference& reference = validatedElement(elementID, snapshotID, true);
    AccessibilityNode& element = *reference.element;
    if (AccessibilityReaders::isSecure(element)) {
        fail(Kind::secureField);
    }
    // The pointer needs no test here: validatedElement has just found this snapshot, and nothing
    // since has removed it.
    if (refusesKeyboard(store_.find(snapshotID)->applicationID)) {
        fail(Kind::unsupportedAction);
    }
    // The field may have become read-only since the inspection, so the live element is asked
    // again.
    if (!reference.canSetText || !AccessibilityReaders::canSetText(element)) {
        fail(Kind::unsupportedAction);
    }
    requireSnapshotFrontmost(snapshotID);
    if (int code = element.setValue(text); code != 0) {
        fail(Kind::actionFailed, accessibilityError(code));
    }
    // The typed text changes the element's value, so the stored one would no longer match.
    store_.remove(snapshotID);
}

void AccessibilityActions::pressKey(std::string_view name, const RunningApplication& application,
                                    const std::string& applicationID) {
    if (!session_.accessibilityEnabled()) {
        fail(Kind::accessibilityRequired);
    }
    if (application.isTerminated()) {
        fail(Kind::applicationUnavailable);
    }
    requireFrontmost(application);
    if (refusesKeyboard(applicationID)) {
        fail(Kind::unsupportedAction);
    }
    // Asks for the focused element anew on each call, because the focus can move between the two
    // checks below.
    auto focusedElement = [&]() -> AccessibilityNode::Node {
        auto root = session_.applicationElement(application.processIdentifier());
        return root ? root->elementAttribute("AXFocusedUIElement") : nullptr;
    };
    auto focused = focusedElement();
    if (!focused) {
        fail(Kind::elementUnavailable);
    }
    if (AccessibilityReaders::isSecure(*focused)) {
        fail(Kind::secureField);
    }
    auto entry = key(name);
    // A browser key such as "back" gets its own error in another application, while a name outside
    // the table gets unsupportedAction below.
    if (entry && entry->browserOnly && !AutomationPolicy::browserIDs().contains(applicationID)) {
        fail(Kind::browserRequired);
    }
    if (!entry) {
        fail(Kind::unsupportedAction);
    }
    if (!session_.keyboardAvailable()) {
        fail(Kind::actionFailed, "Keyboard events are unavailable.");
    }
    // Synthesized keys go to whatever has the focus, not to one process: look again
    // right before the key goes down.
    requireFrontmost(application);
    auto focusedNow = focusedElement();
    if (focusedNow && AccessibilityReaders::isSecure(*focusedNow)) {
        fail(Kind::secureField);
    }
    if (!session_.sendKey(entry->stroke)) {
        fail(Kind::actionFailed, "Keyboard events are unavailable.");
    }
    // A key may change anything in the application and belongs to no single snapshot, so all
    // snapshots of the process go.
    store_.removeAll(application.processIdentifier());
}

// Answers mostly from the stored reference, whose fields validatedElement has just compared with
// the live element. Only the title is stored in full and still has to be shortened for display.
// The snapshot stays usable afterwards.
NativeElementInfo AccessibilityActions::elementInfo(std::int64_t elementID, const Uuid& snapshotID) {
    const ElementReference& reference = validatedElement(elementID, snapshotID, false);
    auto* snapshot = store_.find(snapshotID);
    if (snapshot == nullptr) {
        fail(Kind::snapshotExpired);
    }
    if (AccessibilityReaders::isSecure(*reference.element)) {
        fail(Kind::secureField);
    }
    NativeElementInfo info;
    info.elementID = elementID;
    info.applicationID = snapshot->applicationID;
    info.role = reference.role;
    info.subrole = reference.subrole;
    info.title = AccessibilityReaders::displayForm(reference.title);
    info.description = reference.displayedDescription;
    info.value = reference.displayedValue;
    if (reference.canPress) {
        info.actions.push_back("click");
    }
    if (reference.canSetText) {
        info.actions.push_back("typeText");
    }
    info.url = reference.url;
    return info;
}

std::optional<ScreenRect> AccessibilityActions::elementFrame(std::int64_t elementID, const Uuid& snapshotID) {
    const ElementReference& reference = validatedElement(elementID, snapshotID, false);
    if (AccessibilityReaders::isSecure(*reference.element)) {
        fail(Kind::secureField);
    }
    auto frame = reference.element->frame();
    // Finiteness is tested before size because a NaN width is not <= 0 and would pass that test. A
    // frame without a usable area gives nullopt, not an error.
    if (!frame || !std::isfinite(frame->x) || !std::isfinite(frame->y) || !std::isfinite(frame->width) ||
        !std::isfinite(frame->height) || frame->width <= 0 || frame->height <= 0) {
        return std::nullopt;
    }
    return frame;
}

}  // namespace tessal
