#pragma once

// Saves the text of a development task attachment as a plain UTF-8 file (no byte-order
// mark), replacing the file at once through QSaveFile, so that a failed save leaves any
// earlier file as it was. Only local file addresses are accepted.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>

namespace tessal {

class TessalTaskFileSaver : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TaskFileSaver)
    QML_SINGLETON
public:
    using QObject::QObject;

    // An empty text on success, else the error's description.
    Q_INVOKABLE QString save(const QUrl& destination, const QString& content) const;
    // Where the save dialog starts: `filename` in the user's documents folder (else home).
    Q_INVOKABLE QUrl proposedFile(const QString& filename) const;
    Q_INVOKABLE QUrl proposedFolder() const;
};

}  // namespace tessal
