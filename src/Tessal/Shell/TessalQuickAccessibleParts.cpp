#include "Tessal/Shell/TessalQuickAccessibleParts.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

namespace tessal::quick_accessible {

QObject* attached(const QObject* item) {
    if (!item) return nullptr;
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    return nullptr;
}

bool isAccessible(const QQuickItem* item) {
    const QObject* accessible = attached(item);
    return accessible && !accessible->property("ignored").toBool();
}

QAccessibleInterface* parentOf(const QQuickItem* item) {
    if (!item) return nullptr;
    QQuickWindow* window = item->window();
    for (QQuickItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (window && above == window->contentItem()) return QAccessible::queryAccessibleInterface(window);
        if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(above)) return found;
    }
    return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
}

QRect screenRect(const QQuickItem* item) {
    if (!item || !item->window() || !item->isVisible() || qFuzzyIsNull(item->opacity())) return {};
    QSizeF size(item->width(), item->height());
    // As Qt measures an item of no size: by its implicit size, else by its parent's.
    if (size.isEmpty()) size = QSizeF(item->implicitWidth(), item->implicitHeight());
    if (size.isEmpty() && item->parentItem()) size = item->parentItem()->size();
    const QPointF scene = item->mapToScene(QPointF(0, 0));
    return QRect(item->window()->mapToGlobal(scene.toPoint()), size.toSize());
}

}  // namespace tessal::quick_accessible
