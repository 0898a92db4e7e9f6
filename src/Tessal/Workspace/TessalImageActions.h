#pragma once

// What the image preview does with an attached image: copy its bytes to the clipboard
// under their media type, propose a file name whose extension fits the media type and a
// folder (the last one saved into, else Pictures, else home), and save the bytes
// atomically where the user chose. The bytes come from the composer's draft or the chats,
// by image id.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace tessal {

class TessalImageActions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageActions)
    QML_SINGLETON
public:
    using QObject::QObject;

    // "image/jpeg" and "image/webp" as they are; any other media type counts as PNG.
    static QString fittedMediaType(const QString& mediaType);
    // The name without its extension, plus the media type's extension ("Dropped image"
    // with PNG bytes proposes "Dropped image.png").
    Q_INVOKABLE static QString proposedName(const QString& name, const QString& mediaType);
    Q_INVOKABLE static QString nameFilter(const QString& mediaType);
    // False when there is no such image or the clipboard refused it.
    Q_INVOKABLE bool copy(QObject* model, const QString& id, const QString& mediaType) const;
    // The folder the save dialog opens in: the one of the last image saved while it still
    // exists, else the user's pictures folder, else home.
    Q_INVOKABLE QUrl proposedFolder() const;
    // The write failure as TessalTaskFileSaver::failure gives it, or empty when saved.
    Q_INVOKABLE QVariantMap save(QObject* model, const QString& id, const QUrl& file) const;

private:
    static QString& lastFolder_;
};

}  // namespace tessal
