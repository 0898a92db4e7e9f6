#include "Tessal/Transcript/TessalTaskFileSaver.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#include "Platform/AtomicFile.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

QString TessalTaskFileSaver::save(const QUrl& destination, const QString& content) const {
    if (!destination.isLocalFile())
        return QString::fromStdString(
            TessalAppText::string("taskSaveLocalOnly", "Choose a folder on this computer to save the file."));
    return saveChosenFile(destination.toLocalFile(), content.toUtf8(), "taskSaveFailed",
                          "The file could not be saved.");
}

QString TessalTaskFileSaver::saveChosenFile(const QString& path, const QByteArray& bytes, const char* failureKey,
                                            const char* failure) {
    try {
        atomic_file::replaceChosenFile(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
        return {};
    } catch (const AtomicWriteError& error) {
        if (error.code() == ENAMETOOLONG)
            return QString::fromStdString(
                TessalAppText::string("taskSaveNameTooLong", "This file name is too long. Choose a shorter name."));
    } catch (const FileError&) {
    }
    // The system's own words are English and name the temporary file; the sentence is ours.
    return QString::fromStdString(TessalAppText::string(failureKey, failure));
}

QUrl TessalTaskFileSaver::proposedFolder() const {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

QUrl TessalTaskFileSaver::fileIn(const QUrl& folder, const QString& name) const {
    if (!folder.isLocalFile()) return {};
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(QFileInfo(name).fileName()));
}

QUrl TessalTaskFileSaver::chosenFile(const QUrl& selected, const QUrl& folder, const QString& proposedName) const {
    if (selected.isLocalFile()) {
        const QString path = selected.toLocalFile();
        if (QFileInfo(path).isAbsolute()) return QFileInfo(path).isDir() ? fileIn(selected, proposedName) : selected;
    }
    if (!selected.isLocalFile() && !selected.scheme().isEmpty()) return {};
    // A bare name typed into the dialog's field.
    const QString name = QFileInfo(selected.isLocalFile() ? selected.toLocalFile() : selected.path()).fileName();
    if (!folder.isLocalFile() || name.isEmpty()) return {};
    return fileIn(folder, name);
}

bool TessalTaskFileSaver::exists(const QUrl& file) const {
    return file.isLocalFile() && (QFileInfo(file.toLocalFile()).exists() || QFileInfo(file.toLocalFile()).isSymLink());
}

QString TessalTaskFileSaver::fileName(const QUrl& file) const { return QFileInfo(file.toLocalFile()).fileName(); }

bool TessalTaskFileSaver::isFolder(const QUrl& file) const {
    return file.isLocalFile() && QFileInfo(file.toLocalFile()).isDir();
}

}  // namespace tessal
