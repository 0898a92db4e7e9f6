/*
 * Tests a link with markdown::isOpenableLink, as inline rendering does before it writes an anchor,
 * then routes it to the model's chat method or to a desktop opener.
 */
#include "Tessal/Transcript/TessalLinkOpener.h"

#include <QDesktopServices>
#include <QMetaObject>

#include "Platform/Immortal.h"
#include "Tessal/Transcript/TessalMarkdownText.h"

namespace tessal {
namespace {

TessalLinkOpener::DesktopOpener& desktopOpener() {
    static auto& opener = immortal<TessalLinkOpener::DesktopOpener>();
    return opener;
}

}  // namespace

void TessalLinkOpener::setDesktopOpenerForTesting(DesktopOpener opener) { desktopOpener() = std::move(opener); }

bool TessalLinkOpener::open(const QString& link, QObject* model) const {
    if (!markdown::isOpenableLink(link)) return false;
    const QUrl url(link, QUrl::StrictMode);
    if (link.startsWith(QLatin1String("tessal:"), Qt::CaseInsensitive)) {
        // The chat link's handler belongs to the chat actions; without them the link does nothing.
        if (!model || model->metaObject()->indexOfMethod("openChatDeepLink(QString)") < 0) return false;
        // Qt finds the method by name at run time, so this name and the signature tested above
        // have to change together.
        return QMetaObject::invokeMethod(model, "openChatDeepLink", Q_ARG(QString, link));
    }
    // An empty function means no replacement, so setting one brings QDesktopServices back.
    if (desktopOpener()) return desktopOpener()(url);
    return QDesktopServices::openUrl(url);
}

}  // namespace tessal
