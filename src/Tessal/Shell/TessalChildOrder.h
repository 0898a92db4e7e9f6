#pragma once

// Keeps the rows a list view made among its content's children in the order of the rows,
// as the QML singleton `ChildOrder`: the view makes its delegates in the order it needs
// them (those above the screen last when it opens at its end), and a screen reader meets
// an item's children, and Tab its controls, in the children's order, not in the drawn one.
// QML cannot move a child among its siblings itself.

#include <QtQml/qqmlregistration.h>

#include <QObject>

class QQuickItem;

namespace tessal {

class TessalChildOrder : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ChildOrder)
    QML_SINGLETON
public:
    using QObject::QObject;

    // Puts the children of `content` that have an `index` (a view's rows) in the order of
    // their indexes, among the places they take; the other children stay where they are.
    Q_INVOKABLE static void byIndex(QQuickItem* content);
};

}  // namespace tessal
