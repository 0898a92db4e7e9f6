#include "Tessal/Web/TessalBillingRequestInterceptor.h"

#include <QHostAddress>
#include <QUrl>

#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {

bool TessalBillingRequestInterceptor::refuses(const QUrl& url) {
    const QString host = url.host().toLower();
    // Pages of their own (about:blank, data:, blob:) have no host and reach nothing.
    if (host.isEmpty()) return false;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
    if (QHostAddress address; address.setAddress(host))
        return !TessalWebHostValidator::isPublicAddress(address.toString().toStdString());
    return false;
}

void TessalBillingRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (refuses(info.requestUrl())) info.block(true);
}

}  // namespace tessal
