#include "Tessal/Web/TessalWebTabRequestInterceptor.h"

#include <QHostAddress>

#include "TessalApp/Browser/TessalWebTabGrants.h"
#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {
namespace {

std::string hostOf(const QUrl& url) { return TessalWebTabGrants::key(url.host(QUrl::FullyEncoded).toStdString()); }

// A page with a host that is not local; pages without a host (data:, about:blank) decide
// nothing, their first-party page does. A name is local once a page the user opened there
// has been granted it.
bool isPublicPage(const QUrl& url, const TessalWebTabGrants* grants) {
    if (!url.isValid() || url.host().isEmpty() || TessalWebTabRequestInterceptor::isLocal(url)) return false;
    return !grants || !grants->isLocalSite(hostOf(url));
}

}  // namespace

TessalWebTabRequestInterceptor::TessalWebTabRequestInterceptor(std::shared_ptr<TessalWebTabGrants> grants,
                                                               QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), grants_(std::move(grants)) {}

bool TessalWebTabRequestInterceptor::isLocal(const QUrl& url) {
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return false;
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) ||
        host == QLatin1String("localhost."))
        return true;
    // Address literals are judged by address; the engine has written them in their
    // canonical form already (2130706433 is 127.0.0.1 by now).
    if (QHostAddress(host).isNull()) return false;
    return !TessalWebHostValidator::isPublicAddress(host.toStdString());
}

bool TessalWebTabRequestInterceptor::blocks(const QUrl& target, const QUrl& firstParty, const QUrl& initiator,
                                            TessalWebTabGrants* grants, bool userNavigation, bool redirect) {
    const bool fromPublicPage =
        !userNavigation && (isPublicPage(firstParty, grants) || isPublicPage(initiator, grants));
    if (fromPublicPage) return isLocal(target) || (grants && !grants->admitsPublicRequest(hostOf(target)));
    if (grants && !redirect && !target.host().isEmpty()) grants->grant(hostOf(target));
    return false;
}

void TessalWebTabRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const bool redirect = info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeRedirect;
    const bool userNavigation =
        info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && info.initiator().isEmpty();
    if (blocks(info.requestUrl(), info.firstPartyUrl(), info.initiator(), grants_.get(), userNavigation, redirect))
        info.block(true);
}

}  // namespace tessal
