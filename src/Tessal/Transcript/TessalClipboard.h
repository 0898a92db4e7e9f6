#pragma once

// The system clipboard for the views (Qt Quick has no clipboard API): a copy clears the
// clipboard first and then writes plain text, so nothing of the previous contents (rich
// text, images) stays beside it. On X11 the text is gone when the application exits
// unless a clipboard manager keeps it.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace tessal {

class TessalClipboard : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clipboard)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE void setText(const QString& text);
    Q_INVOKABLE QString text() const;
};

}  // namespace tessal
