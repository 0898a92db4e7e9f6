#include "Tessal/Web/TessalWebTabRequestInterceptor.h"

#include <QHostAddress>

#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {
namespace {

// A page with a host that is not local; pages without a host (data:, about:blank) decide
// nothing, their first-party page does.
bool isPublicPage(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() && !TessalWebTabRequestInterceptor::isLocal(url);
}

}  // namespace

bool TessalWebTabRequestInterceptor::isLocal(const QUrl& url) {
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return false;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        host == QLatin1String("localhost."))
        return true;
    // Only address literals are judged by address; the engine has written them in their
    // canonical form already (2130706433 is 127.0.0.1 by now).
    if (QHostAddress(host).isNull()) return false;
    return !TessalWebHostValidator::isPublicAddress(host.toStdString());
}

bool TessalWebTabRequestInterceptor::blocks(const QUrl& target, const QUrl& firstParty, const QUrl& initiator) {
    return isLocal(target) && (isPublicPage(firstParty) || isPublicPage(initiator));
}

void TessalWebTabRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (blocks(info.requestUrl(), info.firstPartyUrl(), info.initiator())) info.block(true);
}

}  // namespace tessal
