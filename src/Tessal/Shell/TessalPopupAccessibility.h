#pragma once

// Gives a Qt Quick popup (a Menu, a Popup) an accessible name, as the attached property
// `PopupAccessibility.name`: Qt 6.4 names a Dialog after its title but leaves a menu and a
// plain popup unnamed, and QML cannot reach the item that stands for the popup on the
// accessibility bus. The name is a binding: it is put on the bus as the popup opens and
// again whenever it changes while the popup is open (a live switch of the language), so
// that it never keeps the words it opened with. Dialogs keep their title instead.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

namespace tessal {

class TessalPopupAccessibilityAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
public:
    explicit TessalPopupAccessibilityAttached(QObject* popup);

    QString name() const { return name_; }
    void setName(const QString& name);

signals:
    void nameChanged();

private slots:
    void opening();
    void closed();

private:
    void apply() const;

    QPointer<QObject> popup_;
    QString name_;
    // From the popup's aboutToShow to its closed: the item's accessible side is made only
    // for a popup that shows.
    bool open_ = false;
};

class TessalPopupAccessibility : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PopupAccessibility)
    QML_UNCREATABLE("PopupAccessibility is an attached property")
    QML_ATTACHED(TessalPopupAccessibilityAttached)
public:
    static TessalPopupAccessibilityAttached* qmlAttachedProperties(QObject* popup) {
        return new TessalPopupAccessibilityAttached(popup);
    }

    // Names the popup's own item now. Anything but a popup is left alone.
    static void setName(QObject* popup, const QString& name);
};

}  // namespace tessal
