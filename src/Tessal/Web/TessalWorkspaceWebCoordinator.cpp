#include "Tessal/Web/TessalWorkspaceWebCoordinator.h"

#include <QMetaMethod>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <algorithm>

#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Web/TessalWebTabProfile.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWebTabGrants.h"
#include "TessalApp/Browser/TessalWorkspaceAddress.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserLoadFailure.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserPolicy.h"

namespace tessal {
namespace {

// The engine's code for a navigation that was aborted (net::ERR_ABORTED).
constexpr int abortedError = -3;
// The engine's name for a load the request check refused.
constexpr const char* blockedError = "net::ERR_BLOCKED_BY_CLIENT";
// How long a stopped navigation waits for the download that stopped it (milliseconds).
constexpr int downloadGrace = 500;

TessalShownText invalidAddressText() {
    return TessalShownText::key("browserInvalidAddress",
                                "Enter a website address or search query. Only http and https websites are supported.");
}

std::string textOf(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

// Which of the engine's navigation types carries out a request of the model.
bool carriesOut(TessalWorkspaceBrowserCommand::Kind kind, QWebEngineNavigationRequest::NavigationType type) {
    using Type = QWebEngineNavigationRequest::NavigationType;
    switch (kind) {
        case TessalWorkspaceBrowserCommand::Kind::navigate:
            return type == Type::TypedNavigation || type == Type::OtherNavigation;
        case TessalWorkspaceBrowserCommand::Kind::back:
        case TessalWorkspaceBrowserCommand::Kind::forward:
            return type == Type::BackForwardNavigation;
        case TessalWorkspaceBrowserCommand::Kind::reload:
            return type == Type::ReloadNavigation || type == Type::TypedNavigation;
        case TessalWorkspaceBrowserCommand::Kind::stop:
            return false;
    }
    return false;
}

}  // namespace

TessalWorkspaceWebCoordinator::TessalWorkspaceWebCoordinator(QObject* parent) : QObject(parent) {}

TessalWorkspaceWebCoordinator::~TessalWorkspaceWebCoordinator() { detach(); }

QQuickWebEngineProfile* TessalWorkspaceWebCoordinator::profile() const {
    return web_tab_profile::of(TessalWebTabRuntime::current());
}

void TessalWorkspaceWebCoordinator::setBrowser(QObject* browser) {
    auto* model = qobject_cast<TessalWorkspaceBrowserModel*>(browser);
    if (model == browser_) return;
    if (browser_) disconnect(browser_, nullptr, this, nullptr);
    browser_ = model;
    if (browser_) connect(browser_, &TessalWorkspaceBrowserModel::requestChanged, this, [this] { apply(); });
    emit browserChanged();
    apply();
}

void TessalWorkspaceWebCoordinator::setView(QObject* view) {
    if (view == view_) return;
    disconnectView();
    view_ = view;
    connectView();
    emit viewChanged();
    apply();
}

void TessalWorkspaceWebCoordinator::connectView() {
    if (!view_ || !attached_) return;
    // The four observed values; each change is looked at on a later turn, when the
    // guards are checked again.
    const QMetaObject* meta = view_->metaObject();
    const QMetaMethod changed = metaObject()->method(metaObject()->indexOfMethod("observedChange()"));
    for (const char* name : {"url", "title", "canGoBack", "canGoForward"}) {
        const QMetaProperty property = meta->property(meta->indexOfProperty(name));
        if (property.hasNotifySignal())
            connections_.push_back(connect(view_, property.notifySignal(), this, changed, Qt::QueuedConnection));
    }
    connections_.push_back(connect(view_, &QObject::destroyed, this, [this] { detach(); }));
}

void TessalWorkspaceWebCoordinator::disconnectView() {
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
}

TessalWorkspaceBrowserSnapshot TessalWorkspaceWebCoordinator::snapshot() const {
    TessalWorkspaceBrowserSnapshot snapshot;
    if (!view_) return snapshot;
    const QUrl url = view_->property("url").toUrl();
    if (!url.isEmpty()) snapshot.url = textOf(url);
    const QString title = view_->property("title").toString();
    if (!title.isEmpty()) snapshot.title = title.toStdString();
    snapshot.canGoBack = view_->property("canGoBack").toBool();
    snapshot.canGoForward = view_->property("canGoForward").toBool();
    return snapshot;
}

void TessalWorkspaceWebCoordinator::apply() {
    if (!attached_ || !browser_) return;
    const auto& request = browser_->request();
    if (!request || appliedRequestID_ == request->id) return;
    const Uuid id = request->id;
    const TessalWorkspaceBrowserCommand command = request->command;
    if (!profile()) {
        // The tabs cannot run here (see TessalWebTabRuntime), and no view is made; the
        // tab says so.
        appliedRequestID_ = id;
        activeID_ = id;
        if (command.kind != Kind::stop)
            browser_->failed(
                id, TessalShownText::key("browserTabsUnavailable", "Websites cannot be shown in tabs on this system."));
        return;
    }
    if (!view_) return;
    endNavigation();
    appliedRequestID_ = id;
    activeID_ = id;
    ownRequest_.reset();
    QMetaObject::invokeMethod(view_, "stop");
    const auto load = [this, id](const std::string& url, Kind kind, const std::string& openedBy = {}) {
        ownRequest_ = OwnRequest{kind, id, openedBy};
        view_->setProperty("url", QUrl(QString::fromStdString(url)));
    };
    switch (command.kind) {
        case Kind::navigate:
            load(command.url, Kind::navigate, command.openedBy);
            return;
        case Kind::back:
        case Kind::forward: {
            const bool back = command.kind == Kind::back;
            // Nothing to go to: the engine starts no navigation.
            if (!view_->property(back ? "canGoBack" : "canGoForward").toBool()) {
                browser_->cancelled(id);
                return;
            }
            ownRequest_ = OwnRequest{command.kind, id, {}};
            QMetaObject::invokeMethod(view_, back ? "goBack" : "goForward");
            return;
        }
        case Kind::reload: {
            const auto url = browser_->url();
            const QUrl current = view_->property("url").toUrl();
            if (url && (current.isEmpty() || textOf(current) != *url)) {
                load(*url, Kind::reload);
                return;
            }
            if (current.isEmpty()) {
                browser_->cancelled(id);
                return;
            }
            ownRequest_ = OwnRequest{Kind::reload, id, {}};
            QMetaObject::invokeMethod(view_, "reload");
            return;
        }
        case Kind::stop:
            return;
    }
}

void TessalWorkspaceWebCoordinator::follow(const Uuid& id, const QUrl& url) {
    endNavigation();
    navigation_ = Navigation{{url}, false};
    activeID_ = id;
}

void TessalWorkspaceWebCoordinator::endNavigation() {
    navigation_.reset();
    hasCommittedDocument_ = false;
    ++serial_;
}

void TessalWorkspaceWebCoordinator::reportFailure(TessalShownText message, bool retryable) {
    if (browser_ && activeID_) browser_->failed(*activeID_, std::move(message), retryable);
}

bool TessalWorkspaceWebCoordinator::refusedByProxy(const QUrl& url) const {
    const auto grants = TessalWebTabRuntime::grants();
    if (!grants) return false;
    QList<QUrl> urls{url};
    if (navigation_) urls += navigation_->urls;
    return std::any_of(urls.begin(), urls.end(), [&](const QUrl& each) {
        return grants->wasRefusedHere(each.host(QUrl::FullyEncoded).toStdString());
    });
}

void TessalWorkspaceWebCoordinator::navigationRequested(QObject* object) {
    auto* request = qobject_cast<QWebEngineNavigationRequest*>(object);
    if (!request) return;
    if (!attached_ || !browser_) {
        request->reject();
        return;
    }
    const QUrl url = request->url();
    const bool mainFrame = request->isMainFrame();
    if (!TessalWorkspaceBrowserPolicy::allowsNavigation(textOf(url), mainFrame)) {
        request->reject();
        if (!mainFrame) return;
        refused_.insert(url);
        reportFailure(invalidAddressText());
        return;
    }
    if (!mainFrame) {
        request->accept();
        return;
    }
    using Source = TessalWebTabRequestInterceptor::Source;
    const bool redirect = request->navigationType() == QWebEngineNavigationRequest::RedirectNavigation;
    std::optional<OwnRequest> own;
    std::optional<Load> load;
    if (redirect) {
        // A redirect nobody followed is judged as a public page's by the request check.
        if (navigation_ && activeID_) load = Load{url, Source::redirect, navigation_->urls.back(), {}};
    } else if (ownRequest_ && carriesOut(ownRequest_->kind, request->navigationType())) {
        own = *ownRequest_;
        ownRequest_.reset();
        if (own->kind == Kind::navigate) {
            load = own->openedBy.empty() ? Load{url, Source::user, {}, {}}
                                         : Load{url, Source::page, QUrl(QString::fromStdString(own->openedBy)), {}};
        } else if (const auto known = loads_.constFind(url); known != loads_.constEnd()) {
            // A reload or history step is what the address was; an address the page gave
            // itself is what its document was; any other is judged as a public page's.
            load = *known;
        } else if (documentLoad_) {
            load = *documentLoad_;
            load->url = url;
        }
    } else {
        // The page went somewhere by itself: a link, a form, a script. The engine names the
        // page that did, except for one without an origin of its own (a sandboxed frame);
        // the tab's page stands for it then, and every page that may still be shown.
        QList<QUrl> shown{view_->property("url").toUrl()};
        if (navigation_) shown += navigation_->urls;
        load = Load{url, Source::page, document(), shown};
    }
    auto* check = web_tab_profile::interceptorOf(profile());
    if (check && !check->admits(load.value_or(Load{url, Source::unknown, {}, {}}))) {
        request->reject();
        // Its reload is refused alike.
        if (load) loads_.insert(url, *load);
        if (!redirect) follow(own ? own->id : browser_->beginPageNavigation(), url);
        reportFailure(browser_load_failure::message(blockedError), false);
        endNavigation();
        return;
    }
    request->accept();
    if (load) announce(*load);
    navigationLoad_ = load;
    if (redirect) {
        if (!navigation_ || !activeID_) return;
        navigation_->urls.push_back(url);
        browser_->updated(*activeID_, snapshot());
        return;
    }
    follow(own ? own->id : browser_->beginPageNavigation(), url);
}

void TessalWorkspaceWebCoordinator::announce(Load load) {
    // Bounded: a long session's addresses are forgotten, their reloads then judged strictly.
    if (loads_.size() >= 512) loads_.clear();
    loads_.insert(load.url, load);
    if (auto* check = web_tab_profile::interceptorOf(profile())) check->expect(std::move(load));
}

void TessalWorkspaceWebCoordinator::committed() {
    hasCommittedDocument_ = true;
    documentLoad_ = navigationLoad_;
}

QUrl TessalWorkspaceWebCoordinator::document() const {
    if (!document_.isEmpty()) return document_;
    return view_ ? view_->property("url").toUrl() : QUrl();
}

void TessalWorkspaceWebCoordinator::loadingChanged(int status, const QUrl& url, const QString& errorString,
                                                   int errorCode) {
    if (!attached_ || !browser_) return;
    if (refused_.contains(url)) {
        if (status != QWebEngineLoadingInfo::LoadStartedStatus) refused_.remove(url);
        return;
    }
    if (!navigation_ || !activeID_ || !navigation_->urls.contains(url)) return;
    const Uuid id = *activeID_;
    switch (status) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            navigation_->started = true;
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            if (!navigation_->started) return;
            navigation_.reset();
            if (!hasCommittedDocument_) committed();
            document_ = view_ ? view_->property("url").toUrl() : url;
            browser_->finished(id, snapshot());
            // The engine settles its history flags just after the finish, not always with a
            // change signal.
            QTimer::singleShot(0, this, &TessalWorkspaceWebCoordinator::observedChange);
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus: {
            if (!navigation_->started) return;
            // A name the proxy found on this computer or its network and refused is as
            // refused as a literal address the request check blocked.
            std::string engineError = errorString.toStdString();
            if (refusedByProxy(url)) engineError = blockedError;
            endNavigation();
            if (errorCode == abortedError) {
                browser_->cancelled(id);
                return;
            }
            const bool refused = engineError == blockedError;
            browser_->failed(
                id, TessalShownText::made([engineError] { return browser_load_failure::message(engineError); }),
                !refused);
            return;
        }
        case QWebEngineLoadingInfo::LoadStoppedStatus: {
            if (!navigation_->started) return;
            // A download arrives a few turns after the stop it caused; it wins when it comes
            // within the grace period.
            const quint64 serial = serial_;
            QTimer::singleShot(downloadGrace, this, [this, serial] { settleStop(serial); });
            return;
        }
        default:
            return;
    }
}

void TessalWorkspaceWebCoordinator::settleStop(quint64 serial) {
    if (!attached_ || !browser_ || serial != serial_ || !navigation_ || !activeID_) return;
    const Uuid id = *activeID_;
    endNavigation();
    browser_->cancelled(id);
}

void TessalWorkspaceWebCoordinator::downloadRequested(QObject* object) {
    auto* download = qobject_cast<QWebEngineDownloadRequest*>(object);
    if (!download || !attached_ || !view_ || download->property("view").value<QObject*>() != view_) return;
    download->cancel();
    // Only the page's own navigation that turned into a download is told; nothing is saved.
    if (!navigation_ || hasCommittedDocument_) return;
    endNavigation();
    reportFailure(TessalShownText::key("browserUnsupportedDownload",
                                       "Downloads are not supported in this browser. Open the website in your "
                                       "default browser to download."));
}

void TessalWorkspaceWebCoordinator::newWindowRequested(QObject* object) {
    auto* request = qobject_cast<QWebEngineNewWindowRequest*>(object);
    // No view is ever made for it; without openIn the engine drops the window.
    if (!request || !attached_ || !browser_ || !request->isUserInitiated()) return;
    const std::string url = textOf(request->requestedUrl());
    // The new tab's load is this page's, never the user's own.
    if (TessalWorkspaceAddress::isAllowedWebsite(url))
        browser_->openLink(url, textOf(document()));
    else
        reportFailure(invalidAddressText());
}

void TessalWorkspaceWebCoordinator::renderProcessTerminated() {
    if (!attached_ || !activeID_) return;
    reportFailure(
        TessalShownText::key("browserProcessTerminated", "The website stopped responding. Reload to try again."));
}

void TessalWorkspaceWebCoordinator::observedChange() {
    if (!attached_ || !browser_ || !view_ || !activeID_) return;
    // The engine shows the new address once the page has committed.
    if (navigation_ && navigation_->started && !hasCommittedDocument_ &&
        navigation_->urls.contains(view_->property("url").toUrl()))
        committed();
    if (hasCommittedDocument_) document_ = view_->property("url").toUrl();
    if (!hasCommittedDocument_ || *activeID_ != browser_->generationID()) return;
    browser_->updated(*activeID_, snapshot());
}

void TessalWorkspaceWebCoordinator::detach() {
    if (!attached_) return;
    attached_ = false;
    disconnectView();
    if (view_) QMetaObject::invokeMethod(view_, "stop");
    activeID_.reset();
    ownRequest_.reset();
    refused_.clear();
    loads_.clear();
    navigationLoad_.reset();
    documentLoad_.reset();
    endNavigation();
}

}  // namespace tessal
