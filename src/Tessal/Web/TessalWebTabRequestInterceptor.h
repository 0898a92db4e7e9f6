#pragma once

// Keeps public pages in the website tabs away from this machine and its network: a request
// to localhost or to a loopback, private or link-local address is blocked whenever the
// page it belongs to, or the page that started it, is public. A page the user opened on
// such an address itself may still reach its own network: what it asks for is granted to
// the tabs' proxy (TessalWebTabGrants), which alone connects to a name's local address and
// judges it on the address it connects to. A public page may not ask for a granted name.
// A main-frame load is the user's own only when the tab coordinator said so before the
// engine asked for it (expect()); every other one keeps the page it came from.

#include <QList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace tessal {

class TessalWebTabGrants;

class TessalWebTabRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // Where a request comes from, beside its first-party page and initiator.
    enum class Source {
        // A page's own request, or a main frame it started.
        page,
        // What the user typed or chose: the address field, Add website, a bookmark.
        user,
        // A redirect hop of the address in `initiator`.
        redirect,
        // A main frame nobody said was coming: judged as a public page's.
        unknown,
    };

    // A main-frame load of a tab as its coordinator knows it: `startedBy` is the page it
    // continues (the hop that redirected, the page that opened the tab or started it),
    // empty for the user's own; `alsoStartedBy`, pages that may be behind it as well (the
    // tab's document while another commits), make it public when one of them is.
    struct Navigation {
        QUrl url;
        Source source = Source::page;
        QUrl startedBy;
        QList<QUrl> alsoStartedBy;
    };

    // `grants` is the tabs' proxy's; without it only address literals are judged.
    TessalWebTabRequestInterceptor(std::shared_ptr<TessalWebTabGrants> grants, QObject* parent);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Called before the engine loads `navigation.url` in a main frame; that load, once,
    // is judged as `navigation` says. Main thread, as the engine's calls.
    void expect(Navigation navigation);
    // Whether the main-frame load `navigation` may go on, judged before the engine makes it
    // (the engine shows this check a redirect hop to another site as a load of its own,
    // with nothing of the hop before it); an admitted redirect hop grants what it would
    // have granted in interceptRequest().
    bool admits(const Navigation& navigation);

    // Whether a request for `target` is blocked for a page at `firstParty` started by
    // `initiator` (either may be empty); a request that is not blocked and that no public
    // page is behind grants its host and port, and a blocked one closes them to the proxy
    // (TessalWebTabGrants::refuse).
    static bool blocks(const QUrl& target, const QUrl& firstParty, const QUrl& initiator,
                       TessalWebTabGrants* grants = nullptr, Source source = Source::page);
    // Whether `url` names this machine or a private network: localhost, *.localhost, or an
    // address literal that is not public.
    static bool isLocal(const QUrl& url);

private:
    struct Expected {
        Navigation navigation;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Navigation> take(const QUrl& url);

    std::shared_ptr<TessalWebTabGrants> grants_;
    std::deque<Expected> expected_;
};

}  // namespace tessal
