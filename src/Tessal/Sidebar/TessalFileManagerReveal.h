#pragma once

// Shows folders selected in the desktop's file manager through its FileManager1 D-Bus
// interface, asynchronously; when no file manager answers, opens the first folder's
// parent folder instead (never a folder or file itself, which the desktop would launch).

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

namespace tessal {

class TessalFileManagerReveal {
public:
    // Opens a folder with the desktop (QDesktopServices::openUrl in the application).
    using OpenFolder = std::function<void(const QUrl&)>;

    static void reveal(const std::vector<std::string>& folders, const QDBusConnection& bus, OpenFolder openFolder,
                       QObject* context);
    // The application's form: the session bus and QDesktopServices.
    static void revealOnDesktop(const std::vector<std::string>& folders, QObject* context);
};

}  // namespace tessal
