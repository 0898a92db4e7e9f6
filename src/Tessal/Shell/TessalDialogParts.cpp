/*
 * Redirects a few QML files of Qt's own dialogs to the application's replacements while the engine
 * resolves addresses, comparing the whole file name below one resource folder.
 */
#include "Tessal/Shell/TessalDialogParts.h"

#include <QString>

#include "Platform/Immortal.h"

namespace tessal {
namespace {

const QString& kQtDialogParts =
    immortal<QString>(QStringLiteral("/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/"));

}  // namespace

QUrl TessalDialogParts::intercept(const QUrl& url, DataType type) {
    if (type != QmlFile || url.scheme() != QLatin1String("qrc")) return url;
    const QString path = url.path();
    if (!path.startsWith(kQtDialogParts)) return url;
    // A file in a subfolder keeps that folder in `name` and so matches nothing below. The
    // replacements lie outside Qt's folder, so their own addresses pass unchanged.
    const QString name = path.mid(kQtDialogParts.size());
    if (name == QLatin1String("FileDialogDelegateLabel.qml") || name == QLatin1String("FolderDialogDelegateLabel.qml"))
        return QUrl(QStringLiteral("qrc:/Tessal/qml/Controls/DialogFileLabel.qml"));
    if (name == QLatin1String("FolderBreadcrumbBar.qml"))
        return QUrl(QStringLiteral("qrc:/Tessal/qml/Controls/DialogBreadcrumbBar.qml"));
    if (name == QLatin1String("FileDialog.qml"))
        return QUrl(QStringLiteral("qrc:/Tessal/qml/Controls/DialogFileChooser.qml"));
    return url;
}

}  // namespace tessal
