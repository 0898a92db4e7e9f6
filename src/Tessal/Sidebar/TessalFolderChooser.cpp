/*
 * Asks the user for folders by one of two ways that end in the same callback. `choose` calls the
 * portal, whose result comes later as a Response signal on a request object; a failed call hands
 * the callback to the fallback, for which `chooseWithDialog` can serve. A chooser object holds the
 * callback meanwhile, and `answered_` lets it run once. In the portal's way the chooser deletes
 * itself; in the dialog's way it belongs to the dialog and goes with it.
 */
#include "Tessal/Sidebar/TessalFolderChooser.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>
#include <QUuid>
#include <QWindow>

#include "Platform/Immortal.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

const QString& kPortal = immortal<QString>(QStringLiteral("org.freedesktop.portal.Desktop"));
const QString& kPortalPath = immortal<QString>(QStringLiteral("/org/freedesktop/portal/desktop"));

QString addFolderText() { return QString::fromStdString(TessalAppText::string("sidebarAddFolder", "Add folder")); }

std::vector<std::string> localPaths(const QStringList& uris) {
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        const QUrl url(uri);
        // Addresses that name no local file are left out, so fewer paths than picks can come back.
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

}  // namespace

TessalFolderChooser::TessalFolderChooser(Answer answer, QObject* parent)
    : QObject(parent), answer_(std::move(answer)) {}

void TessalFolderChooser::response(uint code, const QVariantMap& results) {
    // The signal may be connected on two paths, and a failed call sets the flag too; a second
    // answer must not run the callback.
    if (answered_) return;
    answered_ = true;
    // The portal sends 0 for a confirmed choice and other codes for a cancelled or ended one;
    // results without "uris" give an empty list as well.
    answer_(code == 0 ? localPaths(results.value(QStringLiteral("uris")).toStringList()) : std::vector<std::string>{});
    deleteLater();
}

QString TessalFolderChooser::startFolder(const QString& preferred) {
    return !preferred.isEmpty() && QFileInfo(preferred).isDir() ? preferred : QDir::homePath();
}

void TessalFolderChooser::choose(const QDBusConnection& bus, Answer answer, Fallback fallback, QObject* context,
                                 const QString& title, const QString& start) {
    const QString label = title.isEmpty() ? addFolderText() : title;
    // Owned by `context`, so that the callback is dropped with it when no answer has come.
    auto* chooser = new TessalFolderChooser(std::move(answer), context);
    // The request's path is known before the call, so that no answer is missed.
    const QString token = QStringLiteral("tessal") + QUuid::createUuid().toString(QUuid::Id128);
    // The portal builds the request's path from the caller's unique name: ":1.42" loses its colon
    // and becomes "1_42", since an object path takes only letters, digits and underscores between
    // its slashes. The token's Id128 form has no dashes, which fits the same rule.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString request = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // A copy of the connection, because `connect` is not const; both share one bus connection.
    QDBusConnection(bus).connect(kPortal, request, QStringLiteral("org.freedesktop.portal.Request"),
                                 QStringLiteral("Response"), chooser, SLOT(response(uint, QVariantMap)));
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("directory"), true},
                        {QStringLiteral("multiple"), true},
                        {QStringLiteral("accept_label"), label},
                        // The portal takes the folder as bytes ending in NUL.
                        {QStringLiteral("current_folder"), QByteArray(startFolder(start).toUtf8()).append('\0')}};
    auto message = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.FileChooser"), QStringLiteral("OpenFile"));
    message << QString() << label << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), chooser);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, chooser,
                     [watcher, chooser, bus, request, fallback = std::move(fallback)] {
                         watcher->deleteLater();
                         if (watcher->isError()) {
                             // The callback leaves the chooser here, so a late signal must find
                             // the flag set rather than call an empty function.
                             chooser->answered_ = true;
                             auto answer = std::move(chooser->answer_);
                             chooser->deleteLater();
                             if (fallback)
                                 fallback(std::move(answer));
                             else
                                 answer({});
                             return;
                         }
                         // An older portal may answer on a path of its own.
                         const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                         const QString handle = reply.value().path();
                         if (!handle.isEmpty() && handle != request)
                             QDBusConnection(bus).connect(
                                 kPortal, handle, QStringLiteral("org.freedesktop.portal.Request"),
                                 QStringLiteral("Response"), chooser, SLOT(response(uint, QVariantMap)));
                     });
}

void TessalFolderChooser::chooseWithDialog(QQmlEngine& engine, Answer answer, const QString& title,
                                           const QString& start) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Dialogs\nFolderDialog {}\n",
                      QUrl(QStringLiteral("qrc:/Tessal/FolderChooser.qml")));
    QObject* dialog = component.create();
    // No dialog, for instance because the QtQuick.Dialogs module is not installed, answers like a
    // cancelled pick, before this returns.
    if (!dialog) {
        answer({});
        return;
    }
    const QString label = title.isEmpty() ? addFolderText() : title;
    // Over the window in front, where a dialog without a parent window would not show.
    if (QWindow* window = QGuiApplication::focusWindow())
        dialog->setProperty("parentWindow", QVariant::fromValue(window));
    dialog->setProperty("title", label);
    dialog->setProperty("acceptLabel", label);
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(startFolder(start)));
    // A child of the dialog: deleting the dialog in `finishDialog` frees the chooser as well.
    auto* chooser = new TessalFolderChooser(std::move(answer), dialog);
    chooser->dialog_ = dialog;
    // The dialog's type is known to QML alone, so its signals and `open` are reached by name.
    QObject::connect(dialog, SIGNAL(accepted()), chooser, SLOT(dialogAccepted()));
    QObject::connect(dialog, SIGNAL(rejected()), chooser, SLOT(dialogRejected()));
    QMetaObject::invokeMethod(dialog, "open");
}

void TessalFolderChooser::dialogAccepted() {
    const auto url = dialog_->property("selectedFolder").toUrl();
    finishDialog(url.isLocalFile() ? std::vector<std::string>{url.toLocalFile().toStdString()}
                                   : std::vector<std::string>{});
}

void TessalFolderChooser::dialogRejected() { finishDialog({}); }

void TessalFolderChooser::finishDialog(std::vector<std::string> folders) {
    if (answered_) return;
    answered_ = true;
    answer_(std::move(folders));
    dialog_->deleteLater();
}

}  // namespace tessal
