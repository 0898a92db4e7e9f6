#pragma once

// Shows folders selected in the desktop's file manager through its FileManager1 D-Bus
// interface, asynchronously; when no file manager answers, opens the first folder's
// parent folder with the desktop's default application for folders instead (never a
// folder or file itself, which the desktop would launch). When that fails too, the
// caller hears of it, so that the user is told.

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace tessal {

class TessalFileManagerReveal {
public:
    // Opens a folder with the desktop and tells `done` whether it did.
    using OpenFolder = std::function<void(const QUrl&, std::function<void(bool opened)> done)>;

    // `failed` runs when neither the file manager nor `openFolder` showed anything, unless
    // `context` is gone by then.
    static void reveal(const std::vector<std::string>& folders, const QDBusConnection& bus, OpenFolder openFolder,
                       std::function<void()> failed, QObject* context);
    // The application's form: the session bus and GIO's default application for folders.
    static void revealOnDesktop(const std::vector<std::string>& folders, std::function<void()> failed,
                                QObject* context);
};

}  // namespace tessal
