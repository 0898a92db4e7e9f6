#pragma once

// Saves the text of a development task attachment or a chat's export as a plain UTF-8
// file (no byte-order mark), replacing the file at once, so that a failed save leaves any
// earlier file as it was; a link under the chosen name that leads to a file or nowhere is
// replaced itself, never written through, and a folder (a link to one included) is never
// replaced. A name that ends in "/" names a folder. Only local file addresses are accepted;
// a failed save says why.

#include <QtQml/qqmlregistration.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace tessal {

class TessalTaskFileSaver : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(TaskFileSaver)
    QML_SINGLETON
public:
    using QObject::QObject;

    // A failed save as its sentence's table key and English text ({"key", "fallback"}), so
    // that the view showing it makes it when shown and follows a change of language.
    static QVariantMap failure(const char* key, const char* fallback);

    // An empty map on success, else the failure (see `failure`).
    Q_INVOKABLE QVariantMap save(const QUrl& destination, const QString& content) const;
    // Writes `bytes` to the file the user chose at `path` (atomic_file::replaceChosenFile):
    // empty when saved, else the failure: a folder at the name, a name that ends in "/", a
    // name too long, a folder that does not let the user write, a read-only or full disk
    // and a missing folder have their own; any other is `failureKey`'s.
    static QVariantMap saveChosenFile(const QString& path, const QByteArray& bytes, const char* failureKey,
                                      const char* fallback);
    // Where the save dialog starts: the folder of the last file saved here while it still
    // exists, else the user's documents folder, else home.
    Q_INVOKABLE QUrl proposedFolder() const;

    // Why the dialog cannot take `file` as it is, as a failure (see `failure`): a name that
    // ends in "/" where no such folder is. Empty when it can.
    Q_INVOKABLE QVariantMap refusal(const QUrl& file) const;
    // Where the folder `folder` really is (its links followed), to show when it opens; the
    // address itself when it is no folder.
    Q_INVOKABLE QUrl shownFolder(const QUrl& folder) const;
    // Whether the address ends in "/", naming a folder.
    Q_INVOKABLE bool namesFolder(const QUrl& file) const;

    // The address of `name` (its last part only: a name is never a path) in `folder`.
    Q_INVOKABLE QUrl fileIn(const QUrl& folder, const QString& name) const;
    // The file a text typed into the dialog's name field names: a bare name or a relative
    // path inside `folder`, a whole path or one from "~" where it says; one that ends in "/"
    // keeps it (a folder).
    Q_INVOKABLE QUrl typedFile(const QUrl& folder, const QString& typed) const;
    // The address a save dialog's answer names as it is, a folder included: `selected`
    // itself, a name typed into the dialog's field (an address without a scheme) inside
    // `folder`, the dialog's own folder, and a path typed there where it says (absolute,
    // from "~" or from `folder`); empty for an address that is not on this computer.
    Q_INVOKABLE QUrl typedChoice(const QUrl& selected, const QUrl& folder) const;
    // The file a save dialog's answer names: `selected` itself, or `proposedName` inside it
    // when it is a folder, where it really is (the user went to a folder and accepted, a
    // link to a folder included); a name typed into the
    // dialog's field (an address without a scheme) inside `folder`, the dialog's own folder,
    // and a path typed there where it says (absolute, from "~" or from `folder`); empty for
    // an address that is not on this computer.
    Q_INVOKABLE QUrl chosenFile(const QUrl& selected, const QUrl& folder, const QString& proposedName) const;
    // Whether anything, a link that leads nowhere included, has the name: the dialog then
    // asks before replacing it.
    Q_INVOKABLE bool exists(const QUrl& file) const;
    // The last part of the address, for the question.
    Q_INVOKABLE QString fileName(const QUrl& file) const;
    // Whether the address names a folder on this computer, a link to one included: the
    // save dialog opens it, and keeps its name when the user moves onto one.
    Q_INVOKABLE bool isFolder(const QUrl& file) const;
    // Whether the address's last part is a link (to a folder, a file or nothing): one to a
    // file or nowhere is a name the dialog saves under as a file, never opening what it
    // leads to.
    Q_INVOKABLE bool isLink(const QUrl& file) const;

private:
    // For the process's life, as every dialog shares the one singleton.
    static QString& lastFolder_;
};

}  // namespace tessal
