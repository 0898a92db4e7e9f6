#pragma once

// Opens a link the user clicked in model text, after checking its scheme again: http,
// https and mailto through the desktop's handler, tessal://chat/ links through the
// chat actions' `openChatDeepLink` when it has one. Any other target opens
// nothing. Links are never opened without a click.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace tessal {

class TessalLinkOpener : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LinkOpener)
    QML_SINGLETON
public:
    using QObject::QObject;

    // Whether `link` was handed on. `model` is the application model (for chat links).
    Q_INVOKABLE bool open(const QString& link, QObject* model = nullptr) const;

    // What opens web and mail links (QDesktopServices by default); tests record instead.
    using DesktopOpener = std::function<bool(const QUrl&)>;
    static void setDesktopOpenerForTesting(DesktopOpener opener);
};

}  // namespace tessal
