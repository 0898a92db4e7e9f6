#pragma once

// Opens a file from the workspace's recents or its "Open file…" on the desktop, with the
// file's default application, but only a plain document: project files may have been
// written by the agent, and the desktop's opener runs a desktop entry, a program or a
// script. A refused or missing file opens nothing and gets its sentence.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace tessal {

class TessalRecentFileOpener : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(RecentFileOpener)
    QML_SINGLETON
public:
    enum class Verdict { open, missing, refused };

    using QObject::QObject;

    // Whether the file at `path` may be handed to the desktop: a regular file (symbolic
    // links followed) without execute bits, whose content is neither a desktop entry, a
    // program nor a script.
    static Verdict verdict(const QString& path);

    // Opens the file of `fileURL`; empty when the desktop took it, else the sentence to show
    // as its table key and English text ({"key", "fallback"}: "This file is no longer
    // available." or "Could not open this item."), made by the view when shown.
    Q_INVOKABLE QVariantMap open(const QString& fileURL) const;

    // What hands a URL to the desktop; tests put a recorder here.
    static std::function<bool(const QString&)>& desktopOpener();
};

}  // namespace tessal
