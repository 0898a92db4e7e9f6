#include "Tessal/Sidebar/TessalFileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QStringList>
#include <filesystem>

namespace tessal {

void TessalFileManagerReveal::reveal(const std::vector<std::string>& folders, const QDBusConnection& bus,
                                     OpenFolder openFolder, QObject* context) {
    if (folders.empty()) return;
    QStringList uris;
    for (const auto& folder : folders)
        uris.append(QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded));
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << uris << QString();
    const auto parent = QString::fromStdString(std::filesystem::path(folders.front()).parent_path().string());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, parent, openFolder = std::move(openFolder)] {
                         watcher->deleteLater();
                         if (watcher->isError() && openFolder) openFolder(QUrl::fromLocalFile(parent));
                     });
}

void TessalFileManagerReveal::revealOnDesktop(const std::vector<std::string>& folders, QObject* context) {
    reveal(
        folders, QDBusConnection::sessionBus(), [](const QUrl& url) { QDesktopServices::openUrl(url); }, context);
}

}  // namespace tessal
