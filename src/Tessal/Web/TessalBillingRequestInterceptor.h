#pragma once

// The billing web view's request check below the navigation policy: every request the
// page makes (frames, scripts, images, sockets) whose host is a loopback, private or
// link-local address literal, or a local name such as "localhost", is blocked, so a page
// cannot reach services on this computer or its network. A name that resolves to such an
// address is the resolver's to answer; the policy keeps main frames on the provider.

#include <QWebEngineUrlRequestInterceptor>

namespace tessal {

class TessalBillingRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request to `url` is refused; open for its tests.
    static bool refuses(const QUrl& url);
};

}  // namespace tessal
