/*
 * Asks the FileManager1 service to select the folders and falls back step by step: a D-Bus error
 * leads to `openFolder` on the parent folder, and a refusal there, or no `openFolder` at all,
 * leads to `failed`. Success is silent. No step starts before the one ahead has answered, and the
 * chain ends when `context` is destroyed.
 */
#include "Tessal/Sidebar/TessalFileManagerReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <memory>

// GLib names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace tessal {
namespace {

struct DefaultLaunch {
    std::function<void(bool)> done;
};

void defaultLaunched(GObject*, GAsyncResult* result, gpointer data) {
    // Takes back the heap object made for the call, so that it is freed when this returns.
    std::unique_ptr<DefaultLaunch> launch(static_cast<DefaultLaunch*>(data));
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
    // GIO's reason is dropped: the caller learns only whether an application started.
    if (error) g_error_free(error);
    launch->done(opened);
}

// xdg-open would report a folder without a handler only by its exit status, after it
// returned; GIO answers whether a default application started.
void openWithDefaultApplication(const QUrl& url, std::function<void(bool)> done) {
    const QByteArray uri = url.toString(QUrl::FullyEncoded).toUtf8();
    g_app_info_launch_default_for_uri_async(uri.constData(), nullptr, nullptr, defaultLaunched,
                                            new DefaultLaunch{std::move(done)});
}

}  // namespace

void TessalFileManagerReveal::reveal(const std::vector<std::string>& folders, const QDBusConnection& bus,
                                     OpenFolder openFolder, std::function<void()> failed, QObject* context) {
    // Nothing to show is no failure: `failed` stays silent, and `front()` below needs one folder
    // at least.
    if (folders.empty()) return;
    QStringList uris;
    for (const auto& folder : folders)
        uris.append(QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded));
    auto message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a startup identifier after the addresses; without that second argument the
    // call's signature would not match.
    message << uris << QString();
    // Only the first folder counts here: /home/a/b gives /home/a, whatever the others are.
    const auto parent = QString::fromStdString(std::filesystem::path(folders.front()).parent_path().string());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, parent, openFolder = std::move(openFolder), failed = std::move(failed), context] {
                         watcher->deleteLater();
                         if (!watcher->isError()) return;
                         if (!openFolder) {
                             if (failed) failed();
                             return;
                         }
                         // `openFolder` answers outside any Qt connection, so a guarded pointer
                         // tells whether `context` still lives.
                         openFolder(QUrl::fromLocalFile(parent),
                                    [failed, guard = QPointer<QObject>(context)](bool opened) {
                                        if (!opened && guard && failed) failed();
                                    });
                     });
}

void TessalFileManagerReveal::revealOnDesktop(const std::vector<std::string>& folders, std::function<void()> failed,
                                              QObject* context) {
    reveal(folders, QDBusConnection::sessionBus(), openWithDefaultApplication, std::move(failed), context);
}

}  // namespace tessal
