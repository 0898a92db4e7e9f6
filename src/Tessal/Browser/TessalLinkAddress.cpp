#include "Tessal/Browser/TessalLinkAddress.h"

#include <QUrl>

#include "TessalApp/Browser/TessalWorkspaceAddress.h"

namespace tessal {

QString TessalLinkAddress::shownText(const QString& target) {
    if (target.isEmpty()) return {};
    // Read as the link opener reads it, so that the host shown is the one a click reaches.
    const QUrl url(target, QUrl::StrictMode);
    const QByteArray encoded =
        url.isValid() ? url.toEncoded() : QUrl::toPercentEncoding(target, QByteArrayLiteral("!#$&'()*+,/:;=?@[]~%"));
    return QString::fromStdString(TessalWorkspaceAddress::displayText(encoded.toStdString()));
}

}  // namespace tessal
