#pragma once

// Gives a Qt Quick popup (a Menu, a Popup) an accessible name, as the QML singleton
// `PopupAccessibility`: Qt 6.4 names a Dialog after its title but leaves a menu and a
// plain popup unnamed, and QML cannot reach the item that stands for the popup on the
// accessibility bus. Dialogs keep their title instead.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace tessal {

class TessalPopupAccessibility : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupAccessibility)
    QML_SINGLETON
public:
    using QObject::QObject;

    // Names the popup's own item; call it when the popup opens (the item's accessible
    // side exists only while a reader listens). Anything but a popup is left alone.
    Q_INVOKABLE static void setName(QObject* popup, const QString& name);
};

}  // namespace tessal
