/*
 * Gives marked buttons an accessible object that reports their real enabled state. Once the
 * factory is installed, Qt calls it for an object that needs an interface; it answers for items
 * carrying the marker property, starts watching their `enabled`, and returns a ButtonAccessible.
 * That object keeps no copy of names, states or children: it reads them from the item and its
 * attached Accessible object at each query, so a change event only has to prompt the reader to ask
 * again.
 */
#include "Tessal/Shell/TessalButtonAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "Tessal/Shell/TessalQuickAccessibleParts.h"

namespace tessal {
namespace {

constexpr const char* kMarker = "reportsDisabledState";
constexpr const char* kWatched = "tessalEnabledWatched";

// The children a reader finds in the item, as Qt finds them: the descendants that stand on
// the bus, those inside one left to it.
void collectChildren(const QQuickItem* item, QList<QQuickItem*>& found) {
    for (QQuickItem* child : item->childItems()) {
        if (quick_accessible::isAccessible(child))
            found.append(child);
        else
            collectChildren(child, found);
    }
}

bool attachedFlag(const QObject* accessible, const char* name) {
    return accessible && accessible->property(name).toBool();
}

class ButtonAccessible : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ButtonAccessible(QQuickItem* item) : QAccessibleObject(item), item_(item) {}

    QAccessibleInterface* parent() const override { return quick_accessible::parentOf(item_); }
    QWindow* window() const override { return item_ ? item_->window() : nullptr; }
    QAccessibleInterface* child(int index) const override {
        const QList<QQuickItem*> all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all.at(index)) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(children().indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QQuickItem* inside : children())
            if (quick_accessible::screenRect(inside).contains(x, y))
                return QAccessible::queryAccessibleInterface(inside);
        return nullptr;
    }

    // As Qt has it: the role the view set, a button that toggles a check box.
    QAccessible::Role role() const override {
        bool known = false;
        const int set = accessible() ? accessible()->property("role").toInt(&known) : 0;
        // A role that was not set leaves `known` false, and both that and NoRole fall back to
        // Button. The next test then applies to it as well: an unset role with `checkable` true
        // ends as CheckBox, while a RadioButton keeps its role.
        const auto role =
            known && set != QAccessible::NoRole ? static_cast<QAccessible::Role>(set) : QAccessible::Button;
        if (role == QAccessible::Button && item_ && item_->property("checkable").toBool()) return QAccessible::CheckBox;
        return role;
    }
    bool toggles() const {
        const QAccessible::Role shown = role();
        return shown == QAccessible::CheckBox || shown == QAccessible::RadioButton;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!item_) return state;
        const QObject* set = accessible();
        state.checkable = attachedFlag(set, "checkable");
        state.checked = attachedFlag(set, "checked");
        state.editable = attachedFlag(set, "editable");
        state.focusable = attachedFlag(set, "focusable");
        state.focused = attachedFlag(set, "focused");
        state.multiLine = attachedFlag(set, "multiLine");
        state.readOnly = attachedFlag(set, "readOnly");
        state.selected = attachedFlag(set, "selected");
        state.selectable = attachedFlag(set, "selectable");
        state.pressed = attachedFlag(set, "pressed");
        state.checkStateMixed = attachedFlag(set, "checkStateMixed");
        state.defaultButton = attachedFlag(set, "defaultButton");
        state.passwordEdit = attachedFlag(set, "passwordEdit");
        state.selectableText = attachedFlag(set, "selectableText");
        state.searchEdit = attachedFlag(set, "searchEdit");
        // The item on screen: in a shown window, itself shown and inside the window's area.
        QQuickWindow* shown = item_->window();
        const QRect area = rect();
        const QRect view = shown ? QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()) : QRect();
        // The null test of `view` has to stay first: without a window `view` is null, and the
        // condition ends before `shown` is used.
        if (view.isNull() || area.isNull() || !shown->isVisible() || !item_->isVisible() ||
            qFuzzyIsNull(item_->opacity()))
            state.invisible = true;
        if (!view.intersects(area)) state.offscreen = true;
        // These tests only add to the attached flags: if the view left `checked` unset there but
        // the item's own `checked` is true, the state reads checked.
        if (toggles() && item_->property("checked").toBool()) state.checked = true;
        if (item_->activeFocusOnTab()) state.focusable = true;
        if (item_->hasActiveFocus()) state.focused = true;
        // Has to follow the focus tests above, since it takes back a `focusable` set by the view
        // or by Tab handling.
        if (!item_->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (!accessible()) return {};
        switch (kind) {
            case QAccessible::Name:
                return accessible()->property("name").toString();
            case QAccessible::Description:
                return accessible()->property("description").toString();
            default:
                return {};
        }
    }
    // Nothing may rename the button from outside.
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return quick_accessible::screenRect(item_); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the action interface is the second base class, at another address than
        // the object's start, and the caller casts the void pointer straight back to it.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (toggles()) names.append(toggleAction());
        names.append(pressAction());
        // state() clears `focusable` on a disabled item, so setting the focus is not offered then;
        // press stays listed.
        if (state().focusable) names.append(setFocusAction());
        return names;
    }
    // Press goes to the view's own Accessible.onPressAction; Toggle turns the check, as Qt
    // does for a check box without a handler of its own.
    void doAction(const QString& name) override {
        // The action list does not keep a disabled button from being pressed, so the refusal for
        // every action is here.
        if (!item_ || !item_->isEnabled()) return;
        if (name == setFocusAction())
            item_->forceActiveFocus(Qt::OtherFocusReason);
        else if (name == pressAction() && accessible())
            QMetaObject::invokeMethod(accessible(), "pressAction");
        else if (name == toggleAction() && toggles())
            item_->setProperty("checked", !item_->property("checked").toBool());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QObject* accessible() const { return quick_accessible::attached(item_); }
    // Gathered anew at each call, so an index holds only while the item tree stays as it is.
    QList<QQuickItem*> children() const {
        QList<QQuickItem*> found;
        if (item_) collectChildren(item_, found);
        return found;
    }

    // Turns null when the item is destroyed, which this object may outlive; hence the tests of
    // item_ before use.
    QPointer<QQuickItem> item_;
};

// A change of `enabled` tells the bus, which Qt does not: a reader that keeps the
// button's states would go on saying what it first read.
void announceEnabledChanges(QQuickItem* item) {
    // The factory can run again for the same item if its interface was dropped. The mark, kept on
    // the item itself, prevents a second connection, which would send each change twice.
    if (item->property(kWatched).toBool()) return;
    item->setProperty(kWatched, true);
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        // The bits of this event name the states that changed, not their new values, so both are
        // set whether the button goes off or on. `focusable` is among them because state() clears
        // it along with enabling.
        QAccessible::State changed;
        changed.disabled = true;
        changed.focusable = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
}

QAccessibleInterface* buttonFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // Null leaves the object to the other factories. The marker is read when the interface is
    // made, and Qt keeps and owns the interface after that, so the view has to set it from the
    // start.
    if (!item || !item->property(kMarker).toBool()) return nullptr;
    announceEnabledChanges(item);
    return new ButtonAccessible(item);
}

}  // namespace

void TessalButtonAccessible::install() {
    // A static local is initialised once, even when several threads arrive together, so the
    // factory is never registered twice.
    static const bool installed = [] {
        QAccessible::installFactory(&buttonFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace tessal
