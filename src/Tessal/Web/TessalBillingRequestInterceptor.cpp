/*
 * Judges a request by its host alone; the test is static and takes the grants as an argument, so
 * it runs without an interceptor object.
 */
#include "Tessal/Web/TessalBillingRequestInterceptor.h"

#include <QHostAddress>
#include <QUrl>

#include "TessalApp/Browser/TessalWebTabGrants.h"
#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {

TessalBillingRequestInterceptor::TessalBillingRequestInterceptor(std::shared_ptr<TessalWebTabGrants> grants,
                                                                 QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), grants_(std::move(grants)) {}

bool TessalBillingRequestInterceptor::refuses(const QUrl& url, const TessalWebTabGrants* grants) {
    const QString host = url.host().toLower();
    // Pages of their own (about:blank, data:, blob:) have no host and reach nothing.
    if (host.isEmpty()) return false;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
    if (QHostAddress address; address.setAddress(host))
        return !TessalWebHostValidator::isPublicAddress(address.toString().toStdString());
    // Without grants, a name that is not local passes.
    return grants && !grants->admitsPublicRequest(host.toStdString());
}

void TessalBillingRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (refuses(info.requestUrl(), grants_.get())) info.block(true);
}

}  // namespace tessal
