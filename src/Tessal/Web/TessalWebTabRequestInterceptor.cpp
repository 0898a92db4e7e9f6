#include "Tessal/Web/TessalWebTabRequestInterceptor.h"

#include <QHostAddress>

#include "TessalApp/Browser/TessalWebTabGrants.h"
#include "TessalCore/Web/TessalWebHostValidator.h"

namespace tessal {
namespace {

using Source = TessalWebTabRequestInterceptor::Source;

// Loads the coordinator announced that never came (a page served by a service worker, a
// history step from the engine's cache) are dropped after a while.
constexpr std::size_t kExpectedLimit = 64;
constexpr auto kExpectedLife = std::chrono::seconds(60);

std::string hostOf(const QUrl& url) { return TessalWebTabGrants::key(url.host(QUrl::FullyEncoded).toStdString()); }

int portOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") || scheme == QLatin1String("wss") ? 443 : 80);
}

bool sameHost(const QUrl& a, const QUrl& b) { return !a.host().isEmpty() && hostOf(a) == hostOf(b); }

// A page with a host that is not local; pages without a host (data:, about:blank) decide
// nothing, their first-party page does. A name is local once a page the user opened there
// has been granted it.
bool isPublicPage(const QUrl& url, const TessalWebTabGrants* grants) {
    if (!url.isValid() || url.host().isEmpty() || TessalWebTabRequestInterceptor::isLocal(url)) return false;
    return !grants || !grants->isLocalSite(hostOf(url));
}

enum class Verdict { blocked, allowed, granted };

Verdict judge(const QUrl& target, const QUrl& firstParty, const QUrl& initiator, const TessalWebTabGrants* grants,
              Source source) {
    bool fromPublicPage = false;
    switch (source) {
        case Source::user:
            break;
        case Source::page:
            fromPublicPage = isPublicPage(firstParty, grants) || isPublicPage(initiator, grants);
            break;
        case Source::redirect:
            // Within one host a hop is what the hop before it was (the same name, the same
            // addresses); to another host it is that hop's page's request.
            fromPublicPage = !sameHost(target, initiator) && isPublicPage(initiator, grants);
            break;
        case Source::unknown:
            fromPublicPage = true;
            break;
    }
    const std::string host = hostOf(target);
    if (fromPublicPage)
        return TessalWebTabRequestInterceptor::isLocal(target) || (grants && !grants->admitsPublicRequest(host))
                   ? Verdict::blocked
                   : Verdict::allowed;
    if (!grants || host.empty()) return Verdict::allowed;
    // A hop within a public site's own host grants nothing; within a granted one, its port.
    if (source == Source::redirect && sameHost(target, initiator) && grants->admitsPublicRequest(host))
        return Verdict::allowed;
    return Verdict::granted;
}

// The verdict on a main-frame load of `navigation` (none: nobody announced it), which the
// engine says `initiator` started (empty when it names none).
Verdict judgeLoad(const std::optional<TessalWebTabRequestInterceptor::Navigation>& navigation, const QUrl& target,
                  const QUrl& initiator, const TessalWebTabGrants* grants) {
    Source source = navigation ? navigation->source : Source::unknown;
    const QUrl startedBy = navigation ? navigation->startedBy : QUrl();
    // A load the engine says a page started is no user's.
    if (!initiator.isEmpty() && source == Source::user) source = Source::page;
    const QUrl page = source == Source::page && !initiator.isEmpty() ? initiator : startedBy;
    Verdict verdict = judge(target, startedBy, page, grants, source);
    if (navigation)
        for (const QUrl& other : navigation->alsoStartedBy)
            if (verdict != Verdict::blocked && isPublicPage(other, grants))
                verdict = judge(target, other, other, grants, Source::page);
    // A hop of a navigation a public page started stays that page's.
    if (verdict != Verdict::blocked && source == Source::redirect && isPublicPage(initiator, grants))
        verdict = judge(target, initiator, initiator, grants, Source::page);
    return verdict;
}

// Carries a verdict on `target` over to the proxy: a grant, or a refusal that keeps the
// proxy from a connection the engine may have opened for it already (a redirect hop).
void settle(Verdict verdict, const QUrl& target, TessalWebTabGrants* grants) {
    if (!grants) return;
    if (verdict == Verdict::granted) grants->grant(hostOf(target), portOf(target));
    if (verdict == Verdict::blocked) grants->refuse(hostOf(target), portOf(target));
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
                                            TessalWebTabGrants* grants, Source source) {
    const Verdict verdict = judge(target, firstParty, initiator, grants, source);
    settle(verdict, target, grants);
    return verdict == Verdict::blocked;
}

bool TessalWebTabRequestInterceptor::admits(const Navigation& navigation) {
    const Verdict verdict = judgeLoad(navigation, navigation.url, QUrl(), grants_.get());
    if (verdict != Verdict::granted || navigation.source == Source::redirect)
        settle(verdict, navigation.url, grants_.get());
    return verdict != Verdict::blocked;
}

void TessalWebTabRequestInterceptor::expect(Navigation navigation) {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(expected_, [&](const Expected& held) { return now - held.at > kExpectedLife; });
    if (expected_.size() >= kExpectedLimit) expected_.pop_front();
    expected_.push_back({std::move(navigation), now});
}

std::optional<TessalWebTabRequestInterceptor::Navigation> TessalWebTabRequestInterceptor::take(const QUrl& url) {
    // Two tabs may load one address at once; the one a page is behind is taken first, so
    // that a mix-up never makes a page's load the user's.
    auto found = expected_.end();
    for (auto held = expected_.begin(); held != expected_.end(); ++held) {
        if (held->navigation.url != url) continue;
        if (found == expected_.end() || found->navigation.source == Source::user) found = held;
    }
    if (found == expected_.end()) return std::nullopt;
    Navigation navigation = std::move(found->navigation);
    expected_.erase(found);
    return navigation;
}

void TessalWebTabRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl target = info.requestUrl();
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        if (blocks(target, info.firstPartyUrl(), info.initiator(), grants_.get())) info.block(true);
        return;
    }
    // A main frame's first party is the target itself; what it is judged by is who started
    // it: the user, the page before it, or, when the engine names one, the page that did.
    const Verdict verdict = judgeLoad(take(target), target, info.initiator(), grants_.get());
    settle(verdict, target, grants_.get());
    if (verdict == Verdict::blocked) info.block(true);
}

}  // namespace tessal
