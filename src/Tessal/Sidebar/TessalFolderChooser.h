#pragma once

// The project editor's folder chooser: the desktop portal's FileChooser (several folders
// at once) when org.freedesktop.portal.Desktop answers, else a folder dialog of the
// application's QML engine (one folder per pick). Title and accept button read "Add
// folder"; the answer lists the chosen folders' paths in pick order, none when cancelled,
// and arrives on the main thread. Both open in the start folder the caller names when it
// is a folder, else in the home folder.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <string>
#include <vector>

class QQmlEngine;

namespace tessal {

class TessalFolderChooser : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<void(std::vector<std::string>)>;
    using Fallback = std::function<void(Answer)>;

    // Asks once; `fallback` runs when no portal answers the call. An empty `title` reads
    // "Add folder".
    static void choose(const QDBusConnection& bus, Answer answer, Fallback fallback, QObject* context,
                       const QString& title = {}, const QString& startFolder = {});
    // The fallback over `engine`: a FolderDialog, one folder.
    static void chooseWithDialog(QQmlEngine& engine, Answer answer, const QString& title = {},
                                 const QString& startFolder = {});
    // `preferred` when it is a folder, else the home folder.
    static QString startFolder(const QString& preferred);

private:
    TessalFolderChooser(Answer answer, QObject* parent);
    Q_SLOT void response(uint code, const QVariantMap& results);
    Q_SLOT void dialogAccepted();
    Q_SLOT void dialogRejected();
    void finishDialog(std::vector<std::string> folders);

    Answer answer_;
    bool answered_ = false;
    QObject* dialog_ = nullptr;
};

}  // namespace tessal
