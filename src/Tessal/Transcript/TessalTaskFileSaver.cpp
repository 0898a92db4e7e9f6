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

namespace {

// A name that ends in "/" names a folder, whatever stands there.
bool endsInSeparator(const QString& path) { return path.endsWith(u'/'); }

// The sentence of a write the system refused, by its reason; empty for one with no
// sentence of its own. The system's own words are English and name the temporary file.
QVariantMap refusedWrite(int code) {
    switch (code) {
        case ENAMETOOLONG:
            return TessalTaskFileSaver::failure("taskSaveNameTooLong",
                                                "This file name is too long. Choose a shorter name.");
        case EACCES:
        case EPERM:
            return TessalTaskFileSaver::failure("taskSaveNoPermission",
                                                "You do not have permission to save in this folder. Choose another "
                                                "folder.");
        case EROFS:
            return TessalTaskFileSaver::failure(
                "taskSaveReadOnly", "This folder is on a disk that cannot be written to. Choose another folder.");
        case ENOSPC:
        case EDQUOT:
            return TessalTaskFileSaver::failure("taskSaveNoSpace",
                                                "There is not enough space on the disk to save the file.");
        case ENOENT:
        case ENOTDIR:
            return TessalTaskFileSaver::failure("taskSaveFolderMissing",
                                                "The folder to save in does not exist. Choose another folder.");
        case EISDIR:
            return TessalTaskFileSaver::failure("taskSaveIsFolder",
                                                "A folder has this name. Choose another name for the file.");
        default:
            return {};
    }
}

// A name that ends in "/" where no such folder is.
QVariantMap missingFolder(const QString& path) {
    if (!endsInSeparator(path) || QFileInfo(path).isDir()) return {};
    return TessalTaskFileSaver::failure(
        "taskSaveNoSuchFolder", "No folder has this name. To save a file of this name, leave out the “/” at its end.");
}

}  // namespace

QVariantMap TessalTaskFileSaver::saveChosenFile(const QString& path, const QByteArray& bytes, const char* failureKey,
                                                const char* fallback) {
    // A folder, or a link that leads to one, is never replaced by the file, and a name
    // that ends in "/" is never saved as a file without it.
    if (const QVariantMap refused = missingFolder(path); !refused.isEmpty()) return refused;
    if (QFileInfo(path).isDir())
        return failure("taskSaveIsFolder", "A folder has this name. Choose another name for the file.");
    try {
        atomic_file::replaceChosenFile(path.toStdString(), std::string_view(bytes.constData(), bytes.size()));
        return {};
    } catch (const AtomicWriteError& error) {
        if (const QVariantMap refused = refusedWrite(error.code()); !refused.isEmpty()) return refused;
    } catch (const FileError&) {
    }
    return failure(failureKey, fallback);
}

QVariantMap TessalTaskFileSaver::refusal(const QUrl& file) const {
    return file.isLocalFile() ? missingFolder(file.toLocalFile()) : QVariantMap();
}

QUrl TessalTaskFileSaver::shownFolder(const QUrl& folder) const {
    if (!folder.isLocalFile()) return folder;
    const QFileInfo info(folder.toLocalFile());
    const QString real = info.isDir() ? info.canonicalFilePath() : QString();
    return real.isEmpty() ? folder : QUrl::fromLocalFile(real);
}

bool TessalTaskFileSaver::namesFolder(const QUrl& file) const {
    return file.isLocalFile() && endsInSeparator(file.toLocalFile());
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
    // A name that ends in "/" names a folder: it keeps the "/", which the clean path drops,
    // so that it is never taken for a file of the name before it.
    const QString clean = QDir::cleanPath(path);
    return QUrl::fromLocalFile(endsInSeparator(typed) && clean != u"/" ? clean + u'/' : clean);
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
    // A folder the user went to and accepted, or typed, gets the proposed name, where the
    // folder really is: a link to a folder is the folder it leads to, never a file to
    // replace. A link at the name that leads to a file, or nowhere, is the file itself: it
    // is replaced after the question, never written through.
    if (QFileInfo(file.toLocalFile()).isDir()) return fileIn(shownFolder(file), proposedName);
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
