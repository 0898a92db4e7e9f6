#include "Tessal/Shell/TessalPopupAccessibility.h"

#include <QtQml/qqml.h>

#include <QMetaType>
#include <QQuickItem>

namespace tessal {

TessalPopupAccessibilityAttached::TessalPopupAccessibilityAttached(QObject* popup) : QObject(popup), popup_(popup) {
    // A popup tells its opening and its closing by these signals; anything else has neither.
    const QMetaObject* meta = popup ? popup->metaObject() : nullptr;
    const int aboutToShow = meta ? meta->indexOfSignal("aboutToShow()") : -1;
    const int closedSignal = meta ? meta->indexOfSignal("closed()") : -1;
    if (aboutToShow < 0 || closedSignal < 0) return;
    connect(popup, meta->method(aboutToShow), this, metaObject()->method(metaObject()->indexOfSlot("opening()")));
    connect(popup, meta->method(closedSignal), this, metaObject()->method(metaObject()->indexOfSlot("closed()")));
}

void TessalPopupAccessibilityAttached::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    emit nameChanged();
    if (open_) apply();
}

void TessalPopupAccessibilityAttached::opening() {
    open_ = true;
    apply();
}

void TessalPopupAccessibilityAttached::closed() { open_ = false; }

void TessalPopupAccessibilityAttached::apply() const { TessalPopupAccessibility::setName(popup_, name_); }

void TessalPopupAccessibility::setName(QObject* popup, const QString& name) {
    if (!popup) return;
    // The popup's content item lives in the popup's own item.
    auto* content = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
    QQuickItem* popupItem = content ? content->parentItem() : nullptr;
    if (!popupItem) return;
    for (QObject* child : popupItem->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            child->setProperty("name", name);
            return;
        }
    // A popup shown as it is made (visible from the start) may have no Accessible object
    // yet: it is made here, through Qt's public attached-object lookup, by its type's name.
    const QMetaObject* attachedType = QMetaType::fromName("QQuickAccessibleAttached*").metaObject();
    if (!attachedType) return;
    if (QObject* attached =
            qmlAttachedPropertiesObject(popupItem, qmlAttachedPropertiesFunction(popupItem, attachedType), true))
        attached->setProperty("name", name);
}

}  // namespace tessal
