#pragma once

// The billing web view's request check below the navigation policy: every request the
// page makes (frames, scripts, images, sockets) whose host is a loopback, private or
// link-local address literal, or a local name such as "localhost", is blocked, so a page
// cannot reach services on this computer or its network. A name that resolves to such an
// address is refused by the engine's proxy (TessalWebTabProxy), which connects to it only
// for a page the user opened in a website tab; such a granted name is refused here too,
// since a billing page is never one. The policy keeps main frames on the provider.

#include <QWebEngineUrlRequestInterceptor>
#include <memory>

namespace tessal {

class TessalWebTabGrants;

class TessalBillingRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // `grants` is the engine's proxy's (none in a view test without one).
    TessalBillingRequestInterceptor(std::shared_ptr<TessalWebTabGrants> grants, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request to `url` is refused; open for its tests.
    static bool refuses(const QUrl& url, const TessalWebTabGrants* grants = nullptr);

private:
    std::shared_ptr<TessalWebTabGrants> grants_;
};

}  // namespace tessal
