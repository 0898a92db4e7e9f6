#include "Tessal/Shell/TessalPopupAccessibility.h"

#include <QQuickItem>

namespace tessal {

void TessalPopupAccessibility::setName(QObject* popup, const QString& name) {
    if (!popup) return;
    // The popup's content item lives in the popup's own item.
    auto* content = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
    QQuickItem* popupItem = content ? content->parentItem() : nullptr;
    if (!popupItem) return;
    for (QObject* child : popupItem->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            child->setProperty("name", name);
}

}  // namespace tessal
