#pragma once

// Keeps public pages in the website tabs away from this machine and its network: a request
// to localhost or to a loopback, private or link-local address is blocked whenever the
// page it belongs to, or the page that started it, is public. A page the user opened on
// such an address itself may still reach its own network: what it asks for is granted to
// the tabs' proxy (TessalWebTabGrants), which alone connects to a name's local address and
// judges it on the address it connects to. A public page may not ask for a granted name.

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

namespace tessal {

class TessalWebTabGrants;

class TessalWebTabRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // `grants` is the tabs' proxy's; without it only address literals are judged.
    TessalWebTabRequestInterceptor(std::shared_ptr<TessalWebTabGrants> grants, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a request for `target` is blocked for a page at `firstParty` started by
    // `initiator` (either may be empty); a request that is not blocked and that no public
    // page is behind grants its host, unless it is a redirect (whose source is not known
    // here; it reaches a local name only if that was granted already). `userNavigation`: a
    // main frame the user asked for (typed, reloaded, from the library), started by no page.
    static bool blocks(const QUrl& target, const QUrl& firstParty, const QUrl& initiator,
                       TessalWebTabGrants* grants = nullptr, bool userNavigation = false, bool redirect = false);
    // Whether `url` names this machine or a private network: localhost, *.localhost, or an
    // address literal that is not public.
    static bool isLocal(const QUrl& url);

private:
    std::shared_ptr<TessalWebTabGrants> grants_;
};

}  // namespace tessal
