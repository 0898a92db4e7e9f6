#include "Tessal/Transcript/TessalTaskFileSaver.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#include "Platform/AtomicFile.h"
#include "Platform/Immortal.h"

namespace tessal {

QVariantMap TessalTaskFileSaver::failure(const char* key, const char* fallback) {
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("fallback"), QString::fromUtf8(fallback)}};
}

QVariantMap TessalTaskFileSaver::save(const QUrl& destination, const QString& content) const {
    if (!destination.isLocalFile())
        return failure("taskSaveLocalOnly", "Choose a folder on this computer to save the file.");
    const QVariantMap failed =
        saveChosenFile(destination.toLocalFile(), content.toUtf8(), "taskSaveFailed", "The file could not be saved.");
    if (failed.isEmpty()) lastFolder_ = QFileInfo(destination.toLocalFile()).absolutePath();
    return failed;
}

QVariantMap TessalTaskFileSaver::saveChosenFile(const QString& path, const QByteArray& bytes, const char* failureKey,
                                                const char* fallback) {
    try {
        atomic_file::replaceChosenFile(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
        return {};
    } catch (const AtomicWriteError& error) {
        if (error.code() == ENAMETOOLONG)
            return failure("taskSaveNameTooLong", "This file name is too long. Choose a shorter name.");
    } catch (const FileError&) {
    }
    // The system's own words are English and name the temporary file; the sentence is ours.
    return failure(failureKey, fallback);
}

QString& TessalTaskFileSaver::lastFolder_ = immortal<QString>();

QUrl TessalTaskFileSaver::proposedFolder() const {
    for (const QString& folder : {lastFolder_, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)})
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return QUrl::fromLocalFile(folder);
    return QUrl::fromLocalFile(QDir::homePath());
}

QUrl TessalTaskFileSaver::fileIn(const QUrl& folder, const QString& name) const {
    if (!folder.isLocalFile()) return {};
    return QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(QFileInfo(name).fileName()));
}

namespace {

// What the user typed into the dialog's name field: the dialog hands it on as the text of
// an address without a scheme, its folder's path and "/" before it, so that a "#" or "?"
// of the name reads as the address's fragment or query.
QString typedText(const QUrl& selected, const QString& folderPath) {
    QString typed = selected.path(QUrl::FullyDecoded);
    if (selected.hasQuery()) typed += u'?' + selected.query(QUrl::FullyDecoded);
    if (selected.hasFragment()) typed += u'#' + selected.fragment(QUrl::FullyDecoded);
    const QString prefix = folderPath.endsWith(u'/') ? folderPath : folderPath + u'/';
    if (!folderPath.isEmpty() && typed.startsWith(prefix)) typed = typed.mid(prefix.size());
    return typed;
}

}  // namespace

QUrl TessalTaskFileSaver::typedFile(const QUrl& folder, const QString& typed) const {
    if (!folder.isLocalFile() || typed.isEmpty()) return {};
    const QString path = typed == u'~' || typed.startsWith(u"~/") ? QDir::homePath() + typed.mid(1)
                                                                  : QDir(folder.toLocalFile()).filePath(typed);
    if (!QFileInfo(path).isAbsolute()) return {};
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

QUrl TessalTaskFileSaver::typedChoice(const QUrl& selected, const QUrl& folder) const {
    QUrl file;
    if (selected.isLocalFile()) {
        file = QFileInfo(selected.toLocalFile()).isRelative() ? typedFile(folder, selected.toLocalFile()) : selected;
    } else if (selected.scheme().isEmpty() && folder.isLocalFile()) {
        file = typedFile(folder, typedText(selected, folder.toLocalFile()));
    }
    if (!file.isLocalFile() || !QFileInfo(file.toLocalFile()).isAbsolute()) return {};
    return file;
}

QUrl TessalTaskFileSaver::chosenFile(const QUrl& selected, const QUrl& folder, const QString& proposedName) const {
    const QUrl file = typedChoice(selected, folder);
    if (file.isEmpty()) return {};
    // A folder the user went to and accepted, or typed, gets the proposed name. A link at
    // the name is the file itself, whatever it leads to: it is replaced after the
    // question, never written through.
    const QFileInfo info(file.toLocalFile());
    if (info.isDir() && !info.isSymLink()) return fileIn(file, proposedName);
    return file;
}

bool TessalTaskFileSaver::exists(const QUrl& file) const {
    return file.isLocalFile() && (QFileInfo(file.toLocalFile()).exists() || QFileInfo(file.toLocalFile()).isSymLink());
}

QString TessalTaskFileSaver::fileName(const QUrl& file) const { return QFileInfo(file.toLocalFile()).fileName(); }

bool TessalTaskFileSaver::isFolder(const QUrl& file) const {
    return file.isLocalFile() && QFileInfo(file.toLocalFile()).isDir();
}

bool TessalTaskFileSaver::isLink(const QUrl& file) const {
    return file.isLocalFile() && QFileInfo(file.toLocalFile()).isSymLink();
}

}  // namespace tessal
