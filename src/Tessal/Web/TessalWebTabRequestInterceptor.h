#pragma once

// Keeps public pages in the website tabs away from this machine and its network: a request
// to localhost or to a loopback, private or link-local address is blocked whenever the
// page it belongs to, or the page that started it, is public. A page the user opened on
// such an address itself may still reach its own network. Host names are not resolved
// here; a public name that resolves to a private address is the engine's concern.

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace tessal {

class TessalWebTabRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request for `target` is blocked for a page at `firstParty` started by
    // `initiator` (either may be empty).
    static bool blocks(const QUrl& target, const QUrl& firstParty, const QUrl& initiator);
    // Whether `url` names this machine or a private network: localhost, *.localhost, or an
    // address literal that is not public.
    static bool isLocal(const QUrl& url);
};

}  // namespace tessal
