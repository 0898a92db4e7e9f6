#include "Tessal/Transcript/TessalTaskFileSaver.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "TessalApp/Core/TessalAppText.h"

namespace tessal {

QString TessalTaskFileSaver::save(const QUrl& destination, const QString& content) const {
    if (!destination.isLocalFile())
        return QString::fromStdString(
            TessalAppText::string("taskSaveLocalOnly", "Choose a folder on this computer to save the file."));
    QSaveFile file(destination.toLocalFile());
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return {};
}

QUrl TessalTaskFileSaver::proposedFolder() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

QUrl TessalTaskFileSaver::proposedFile(const QString& filename) const {
    // Only the last part of the name: a name is never a path.
    const QString name = QFileInfo(filename).fileName();
    return QUrl::fromLocalFile(QDir(proposedFolder().toLocalFile()).filePath(name));
}

}  // namespace tessal
