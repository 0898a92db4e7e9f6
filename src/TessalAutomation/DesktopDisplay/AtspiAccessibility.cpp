#include "TessalAutomation/DesktopDisplay/AtspiAccessibility.h"

#include <atspi/atspi.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <deque>

#include "Platform/Text.h"
#include "TessalAutomation/DesktopDisplay/AtspiRoleTable.h"

namespace tessal::AtspiAccessibility {

namespace {

constexpr int maximumChildren = 1000;
constexpr int maximumTextCharacters = 4096;
// The focused element and the menu bar are searched for, not walked: bounded.
constexpr int maximumSearchNodes = 2000;
constexpr int maximumSearchDepth = 30;

// Owns one reference to a GObject.
template <typename T>
struct Owned {
    T* pointer = nullptr;
    explicit Owned(T* p = nullptr) : pointer(p) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        if (pointer != nullptr) {
            g_object_unref(pointer);
        }
    }
    T* get() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
};

struct Failure {
    GError* error = nullptr;
    ~Failure() {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    GError** out() { return &error; }
    bool failed() const { return error != nullptr; }
};

std::string taken(gchar* text) {
    if (text == nullptr) {
        return {};
    }
    std::string result = text::sanitizeUtf8(text);
    g_free(text);
    return result;
}

std::string roleName(AtspiAccessible* accessible) {
    Failure failure;
    AtspiRole role = atspi_accessible_get_role(accessible, failure.out());
    if (failure.failed()) {
        return {};
    }
    return taken(atspi_role_get_name(role));
}

std::optional<bool> hasState(AtspiAccessible* accessible, AtspiStateType state) {
    // States are cached (see `applications`), but every read asks the application anew.
    accessible->cached_properties &= ~static_cast<guint>(ATSPI_CACHE_STATES);
    Owned<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
    if (!states || atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT)) {
        return std::nullopt;
    }
    return atspi_state_set_contains(states.get(), state) != FALSE;
}

std::vector<AtspiAccessible*> children(AtspiAccessible* accessible) {
    std::vector<AtspiAccessible*> result;
    Failure failure;
    int count = atspi_accessible_get_child_count(accessible, failure.out());
    if (failure.failed()) {
        return result;
    }
    count = std::min(count, maximumChildren);
    for (int index = 0; index < count; ++index) {
        Failure childFailure;
        AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, index, childFailure.out());
        if (child != nullptr) {
            result.push_back(child);
        }
    }
    return result;
}

bool isWindowRole(const std::string& atspiRole) {
    return AtspiRoleTable::role({atspiRole, {}, false, {}}) == "AXWindow";
}

std::vector<std::string> actionNamesOf(AtspiAccessible* accessible) {
    std::vector<std::string> names;
    Owned<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) {
        return names;
    }
    Failure failure;
    int count = atspi_action_get_n_actions(action.get(), failure.out());
    for (int index = 0; index < count && index < 64; ++index) {
        Failure nameFailure;
        names.push_back(taken(atspi_action_get_action_name(action.get(), index, nameFailure.out())));
    }
    return names;
}

class AtspiNode final : public AccessibilityNode {
public:
    // Takes over one reference.
    explicit AtspiNode(AtspiAccessible* accessible) : accessible_(accessible) {}
    ~AtspiNode() override { g_object_unref(accessible_); }
    AtspiNode(const AtspiNode&) = delete;
    AtspiNode& operator=(const AtspiNode&) = delete;

    static Node make(AtspiAccessible* accessible) {
        return accessible == nullptr ? nullptr : std::make_shared<AtspiNode>(accessible);
    }

    std::string stringAttribute(std::string_view name) const override {
        if (name == "AXRole") {
            return axRole();
        }
        if (name == "AXSubrole") {
            return AtspiRoleTable::subrole(roleName(accessible_));
        }
        if (name == "AXTitle") {
            Failure failure;
            return taken(atspi_accessible_get_name(accessible_, failure.out()));
        }
        if (name == "AXDescription") {
            Failure failure;
            return taken(atspi_accessible_get_description(accessible_, failure.out()));
        }
        if (name == "AXIdentifier") {
            Failure failure;
            return taken(atspi_accessible_get_accessible_id(accessible_, failure.out()));
        }
        if (name == "AXURL") {
            if (roleName(accessible_) != "link") {
                return {};
            }
            Owned<AtspiHyperlink> link(atspi_accessible_get_hyperlink(accessible_));
            if (!link) {
                return {};
            }
            Failure failure;
            return taken(atspi_hyperlink_get_uri(link.get(), 0, failure.out()));
        }
        return {};
    }

    std::optional<bool> boolAttribute(std::string_view name) const override {
        if (name == "AXHidden") {
            return hidden();
        }
        if (name == "AXEnabled") {
            return enabled();
        }
        if (name == "AXMinimized") {
            return hasState(accessible_, ATSPI_STATE_ICONIFIED);
        }
        if (name == "AXSelected") {
            return hasState(accessible_, ATSPI_STATE_SELECTED);
        }
        if (name == "AXExpanded") {
            return expanded();
        }
        return std::nullopt;
    }

    std::optional<std::vector<Node>> arrayAttribute(std::string_view name) const override {
        if (name == "AXChildren") {
            std::vector<Node> result;
            for (AtspiAccessible* child : children(accessible_)) {
                result.push_back(make(child));
            }
            return result;
        }
        if (name == "AXWindows") {
            return windows();
        }
        if (name == "AXSelectedChildren") {
            Owned<AtspiSelection> selection(atspi_accessible_get_selection_iface(accessible_));
            if (!selection) {
                return std::nullopt;
            }
            Failure failure;
            int count =
                std::min(atspi_selection_get_n_selected_children(selection.get(), failure.out()), maximumChildren);
            std::vector<Node> result;
            for (int index = 0; index < count; ++index) {
                Failure childFailure;
                if (auto child = make(atspi_selection_get_selected_child(selection.get(), index, childFailure.out()))) {
                    result.push_back(child);
                }
            }
            return result;
        }
        return std::nullopt;
    }

    Node elementAttribute(std::string_view name) const override {
        if (name == "AXParent") {
            Failure failure;
            return make(atspi_accessible_get_parent(accessible_, failure.out()));
        }
        if (name == "AXFocusedWindow") {
            return focusedWindow();
        }
        if (name == "AXMenuBar") {
            return search([](AtspiAccessible* candidate) { return roleName(candidate) == "menu bar"; }, 4);
        }
        if (name == "AXFocusedUIElement") {
            return search([](AtspiAccessible* candidate) { return hasState(candidate, ATSPI_STATE_FOCUSED) == true; },
                          maximumSearchDepth);
        }
        return nullptr;
    }

    std::optional<std::string> value() const override {
        std::string role = roleName(accessible_);
        if (role == "password text") {
            return std::nullopt;
        }
        if (Owned<AtspiText> textInterface(atspi_accessible_get_text_iface(accessible_)); textInterface) {
            Failure failure;
            int count = atspi_text_get_character_count(textInterface.get(), failure.out());
            if (!failure.failed()) {
                Failure readFailure;
                std::string contents = taken(atspi_text_get_text(
                    textInterface.get(), 0, std::min(count, maximumTextCharacters), readFailure.out()));
                if (!readFailure.failed()) {
                    return contents;
                }
            }
        }
        if (Owned<AtspiValue> valueInterface(atspi_accessible_get_value_iface(accessible_)); valueInterface) {
            Failure failure;
            double number = atspi_value_get_current_value(valueInterface.get(), failure.out());
            if (!failure.failed() && std::isfinite(number)) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "%.15g", number);
                return std::string(buffer);
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> actionNames() const override {
        if (AtspiRoleTable::pressesElement(actionNamesOf(accessible_), axRole())) {
            return {"AXPress"};
        }
        return {};
    }

    bool isAttributeSettable(std::string_view name) const override {
        if (name != "AXValue" || hasState(accessible_, ATSPI_STATE_EDITABLE) != true) {
            return false;
        }
        Owned<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(accessible_));
        return static_cast<bool>(editable);
    }

    std::optional<int> processIdentifier() const override {
        Failure failure;
        guint pid = atspi_accessible_get_process_id(accessible_, failure.out());
        if (failure.failed() || pid == 0) {
            return std::nullopt;
        }
        return static_cast<int>(pid);
    }

    std::optional<ScreenRect> frame() const override {
        Owned<AtspiComponent> component(atspi_accessible_get_component_iface(accessible_));
        if (!component) {
            return std::nullopt;
        }
        Failure failure;
        AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, failure.out());
        if (rect == nullptr) {
            return std::nullopt;
        }
        ScreenRect result{static_cast<double>(rect->x), static_cast<double>(rect->y), static_cast<double>(rect->width),
                          static_cast<double>(rect->height)};
        g_free(rect);
        return result;
    }

    // The same object of the same connection: bus name and object path.
    bool equals(const AccessibilityNode& other) const override {
        const auto* node = dynamic_cast<const AtspiNode*>(&other);
        if (node == nullptr) {
            return false;
        }
        const AtspiObject* mine = ATSPI_OBJECT(accessible_);
        const AtspiObject* theirs = ATSPI_OBJECT(node->accessible_);
        if (mine == theirs) {
            return true;
        }
        return mine->app != nullptr && theirs->app != nullptr && mine->app->bus_name != nullptr &&
               theirs->app->bus_name != nullptr && mine->path != nullptr && theirs->path != nullptr &&
               std::string_view(mine->app->bus_name) == theirs->app->bus_name &&
               std::string_view(mine->path) == theirs->path;
    }

    // The time-out is process-wide in libatspi; the one thread that uses it sets it.
    void setMessagingTimeout(std::chrono::milliseconds timeout) override {
        int milliseconds = static_cast<int>(timeout.count());
        atspi_set_timeout(milliseconds, milliseconds);
    }

    int performAction(std::string_view name) override {
        if (name != "AXPress") {
            return 1;
        }
        int index = AtspiRoleTable::pressActionIndex(actionNamesOf(accessible_), axRole());
        Owned<AtspiAction> action(atspi_accessible_get_action_iface(accessible_));
        if (index < 0 || !action) {
            return 1;
        }
        Failure failure;
        gboolean done = atspi_action_do_action(action.get(), index, failure.out());
        if (failure.failed()) {
            return failure.error->code == 0 ? 1 : failure.error->code;
        }
        return done ? 0 : 1;
    }

    int setValue(std::string_view newValue) override {
        Owned<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(accessible_));
        if (!editable) {
            return 1;
        }
        std::string contents(newValue);
        Failure failure;
        gboolean done = atspi_editable_text_set_text_contents(editable.get(), contents.c_str(), failure.out());
        if (failure.failed()) {
            return failure.error->code == 0 ? 1 : failure.error->code;
        }
        return done ? 0 : 1;
    }

private:
    // Shown when it says so; hidden when it is not even visible. GTK 4 says visible but
    // never showing: unknown, for the walk to judge by the element's extent.
    std::optional<bool> hidden() const {
        auto states = stateSet();
        if (!states) {
            return std::nullopt;
        }
        if (atspi_state_set_contains(states->get(), ATSPI_STATE_SHOWING)) {
            return false;
        }
        if (atspi_state_set_contains(states->get(), ATSPI_STATE_VISIBLE)) {
            return std::nullopt;
        }
        return true;
    }

    // GTK 4 says sensitive, never enabled; an element that says neither is disabled.
    std::optional<bool> enabled() const {
        auto states = stateSet();
        if (!states) {
            return std::nullopt;
        }
        return atspi_state_set_contains(states->get(), ATSPI_STATE_ENABLED) ||
               atspi_state_set_contains(states->get(), ATSPI_STATE_SENSITIVE);
    }

    std::optional<Owned<AtspiStateSet>> stateSet() const {
        accessible_->cached_properties &= ~static_cast<guint>(ATSPI_CACHE_STATES);
        auto* states = atspi_accessible_get_state_set(accessible_);
        if (states == nullptr) {
            return std::nullopt;
        }
        if (atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT)) {
            g_object_unref(states);
            return std::nullopt;
        }
        return std::optional<Owned<AtspiStateSet>>(std::in_place, states);
    }

    std::string axRole() const {
        std::string role = roleName(accessible_);
        AtspiRoleTable::RoleContext context{role, {}, false, {}};
        std::string parentRole;
        std::string xmlRoles;
        if (role == "menu item" || role == "menu" || role == "check menu item" || role == "radio menu item") {
            Failure failure;
            Owned<AtspiAccessible> parent(atspi_accessible_get_parent(accessible_, failure.out()));
            if (parent) {
                parentRole = roleName(parent.get());
                context.parentRole = parentRole;
            }
        }
        if (role == "text" || role == "entry") {
            context.multiLine = hasState(accessible_, ATSPI_STATE_MULTI_LINE) == true;
            Failure failure;
            GHashTable* attributes = atspi_accessible_get_attributes(accessible_, failure.out());
            if (attributes != nullptr) {
                if (auto* found = static_cast<const char*>(g_hash_table_lookup(attributes, "xml-roles"))) {
                    xmlRoles = found;
                    context.xmlRoles = xmlRoles;
                }
                g_hash_table_unref(attributes);
            }
        }
        return AtspiRoleTable::role(context);
    }

    // A menu item's menu is open when it says so, or, for toolkits that do not (Qt),
    // when its menu is showing.
    std::optional<bool> expanded() const {
        auto state = hasState(accessible_, ATSPI_STATE_EXPANDED);
        if (state == true) {
            return state;
        }
        std::string role = roleName(accessible_);
        if (role != "menu item" && role != "menu") {
            return state;
        }
        bool showing = false;
        for (AtspiAccessible* child : children(accessible_)) {
            std::string childRole = roleName(child);
            if (!showing && (childRole == "menu" || childRole == "popup menu") &&
                hasState(child, ATSPI_STATE_SHOWING) == true) {
                showing = true;
            }
            g_object_unref(child);
        }
        return showing ? std::optional<bool>(true) : state;
    }

    std::vector<Node> windows() const {
        std::vector<Node> result;
        for (AtspiAccessible* child : children(accessible_)) {
            if (isWindowRole(roleName(child))) {
                result.push_back(make(child));
            } else {
                g_object_unref(child);
            }
        }
        return result;
    }

    Node focusedWindow() const {
        Node found;
        for (AtspiAccessible* child : children(accessible_)) {
            if (!found && isWindowRole(roleName(child)) && hasState(child, ATSPI_STATE_ACTIVE) == true) {
                found = make(child);
            } else {
                g_object_unref(child);
            }
        }
        return found;
    }

    // Breadth-first below the focused window (else every window), through what is
    // showing, bounded in depth and in elements.
    template <typename Accepts>
    Node search(Accepts accepts, int maximumDepth) const {
        std::vector<Node> roots;
        if (Node focused = focusedWindow()) {
            roots.push_back(focused);
        }
        for (auto& window : windows()) {
            roots.push_back(window);
        }
        std::deque<std::pair<AtspiAccessible*, int>> queue;
        for (const auto& root : roots) {
            auto* accessible = static_cast<AtspiNode&>(*root).accessible_;
            queue.emplace_back(static_cast<AtspiAccessible*>(g_object_ref(accessible)), 0);
        }
        Node result;
        int visited = 0;
        while (!queue.empty()) {
            auto [accessible, depth] = queue.front();
            queue.pop_front();
            if (!result && visited < maximumSearchNodes) {
                ++visited;
                if (accepts(accessible)) {
                    result = make(static_cast<AtspiAccessible*>(g_object_ref(accessible)));
                } else if (depth < maximumDepth && hasState(accessible, ATSPI_STATE_SHOWING) != false) {
                    for (AtspiAccessible* child : children(accessible)) {
                        queue.emplace_back(child, depth + 1);
                    }
                }
            }
            g_object_unref(accessible);
        }
        return result;
    }

    AtspiAccessible* accessible_;
};

// The accessibility bus and every application's own connection are dispatched on a
// context of our own, so that what they send is handled on this thread, never on the
// application's main loop (which iterates GLib's default context).
GMainContext* busContext() {
    static GMainContext* context = g_main_context_new();
    return context;
}

using ConnectionSetup = void (*)(DBusConnection*, GMainContext*);

}  // namespace

}  // namespace tessal::AtspiAccessibility

// libatspi attaches its bus (in atspi_init) and each application's peer connection (when
// it first talks to the application) to GLib's default context whatever context it was
// given; the main thread's event loop would then read them and block in a call while this
// thread holds the connection. Every such attachment goes to the bus context instead.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext*) {
    static auto* library = reinterpret_cast<tessal::AtspiAccessibility::ConnectionSetup>(
        dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    if (library != nullptr) {
        library(connection, tessal::AtspiAccessibility::busContext());
    }
}

namespace tessal::AtspiAccessibility {

void refresh() {
    static bool connected = false;
    if (!connected) {
        connected = true;
        // Before atspi_init: the messages it defers go to the main context it knows.
        atspi_set_main_context(busContext());
        atspi_init();
    }
    // Events the bus sent since the last call (applications that came and went).
    while (g_main_context_iteration(busContext(), FALSE)) {
    }
    atspi_set_timeout(1000, 1000);
}

namespace {

// The applications on the bus; their names only when asked, since a name is a call to
// the application itself (one that answers slowly holds every lookup up to its
// time-out), while the process comes from the bus daemon.
std::vector<BusApplication> onBus(bool withNames) {
    refresh();
    std::vector<BusApplication> result;
    Owned<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) {
        return result;
    }
    atspi_accessible_clear_cache(desktop.get());
    for (AtspiAccessible* child : children(desktop.get())) {
        // Every read goes to the application, so that an action sees its present state; the
        // states are cached for libatspi alone and read anew by `hasState`. With none cached,
        // libatspi asks the application for them while it dispatches the application's
        // first reply, and waits on the connection it is dispatching, for good.
        atspi_accessible_set_cache_mask(child, ATSPI_CACHE_STATES);
        Failure failure;
        guint pid = atspi_accessible_get_process_id(child, failure.out());
        if (failure.failed() || pid == 0) {
            g_object_unref(child);
            continue;
        }
        std::string name;
        if (withNames) {
            Failure nameFailure;
            name = taken(atspi_accessible_get_name(child, nameFailure.out()));
        }
        result.push_back(BusApplication{static_cast<int>(pid), std::move(name), AtspiNode::make(child)});
    }
    return result;
}

}  // namespace

std::vector<BusApplication> applications() { return onBus(true); }

AccessibilityNode::Node application(int processIdentifier) {
    for (auto& candidate : onBus(false)) {
        if (candidate.processIdentifier == processIdentifier) {
            return candidate.root;
        }
    }
    return nullptr;
}

std::optional<int> activeProcess() {
    for (auto& candidate : onBus(false)) {
        if (candidate.root->elementAttribute("AXFocusedWindow")) {
            return candidate.processIdentifier;
        }
    }
    return std::nullopt;
}

}  // namespace tessal::AtspiAccessibility
