#include "Tessal/Shell/TessalPopupAccessibility.h"

#include <QtQml/qqml.h>

#include <QMetaType>
#include <QQuickItem>

namespace tessal {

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
