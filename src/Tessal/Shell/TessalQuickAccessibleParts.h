#pragma once

// What the accessible objects of our own for Qt Quick items (a masked field, a button)
// share with Qt's: an item's Accessible attached object, the accessible parent an item
// has on the bus, and its rectangle on the screen, each as Qt 6.4 works them out.

#include <QRect>

class QAccessibleInterface;
class QObject;
class QQuickItem;

namespace tessal::quick_accessible {

// The item's Accessible attached object (where the view set its name, role and states),
// null while it has none.
QObject* attached(const QObject* item);
// Whether the item stands on the bus itself: it has an Accessible object that is not
// ignored.
bool isAccessible(const QQuickItem* item);
// The nearest ancestor that stands on the bus, else the item's window.
QAccessibleInterface* parentOf(const QQuickItem* item);
// The item's rectangle in screen coordinates; empty while it is not shown.
QRect screenRect(const QQuickItem* item);

}  // namespace tessal::quick_accessible
