/*
 * Carries the model's current request to the view and turns the view's signals into reports under
 * that request's id. The setters, the model's changed signal and componentComplete all end in
 * update(), which starts a load once everything it needs is there. Accepted main-frame navigations
 * keep the token's address current, and load results and address changes are reported only while a
 * token exists. A finished load, a timeout, a matching stop or a lost render process drops it.
 */
#include "Tessal/Web/TessalBillingWebCoordinator.h"

#include <QQuickWebEngineProfile>
#include <QVariant>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <string>

#include "Tessal/Billing/TessalBillingWebProfile.h"
#include "TessalApp/Balances/TessalBillingBrowserModel.h"

namespace tessal {
namespace {

// An empty address becomes no value, so the model is never handed an empty string as an address.
std::optional<std::string> addressOf(const QUrl& url) {
    if (url.isEmpty()) return std::nullopt;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

TessalBillingWebCoordinator::TessalBillingWebCoordinator(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    timeout_.setInterval(loadTimeout);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (!reporting() || !browser_) return;
        const Uuid id = *requestID_;
        // The token goes before the view is stopped, so that events the stop sets off find nothing
        // to report and the model hears one failure.
        dropToken();
        stopView();
        browser_->failed(id);
    });
}

TessalBillingWebCoordinator::~TessalBillingWebCoordinator() {
    // With the id gone first, whatever the stop below still signals is turned away by the
    // handlers' checks.
    requestID_.reset();
    dropToken();
    stopView();
}

QObject* TessalBillingWebCoordinator::browser() const { return browser_; }

void TessalBillingWebCoordinator::setBrowser(QObject* browser) {
    auto* model = qobject_cast<TessalBillingBrowserModel*>(browser);
    if (model == browser_) return;
    // Without this, the old model's changes would go on calling update() here.
    if (browser_) disconnect(browser_, nullptr, this, nullptr);
    browser_ = model;
    if (browser_) connect(browser_, &TessalBillingBrowserModel::changed, this, &TessalBillingWebCoordinator::update);
    emit browserChanged();
    update();
}

void TessalBillingWebCoordinator::setView(QObject* view) {
    if (view == view_) return;
    view_ = view;
    emit viewChanged();
    update();
}

void TessalBillingWebCoordinator::setProfileMissing(bool missing) {
    if (missing == profileMissing_) return;
    profileMissing_ = missing;
    emit profileMissingChanged();
    update();
}

void TessalBillingWebCoordinator::componentComplete() {
    complete_ = true;
    update();
}

void TessalBillingWebCoordinator::update() {
    // QML may set the properties in any order, so each setter tries and the last one to arrive
    // gets past this line. Until then the request is not marked as applied and is not lost.
    if (!complete_ || !browser_ || (!view_ && !profileMissing_)) return;
    const auto& request = browser_->request();
    if (!request || requestID_ == request->id) return;
    // Marked before anything can fail: if a failure reported below makes the model signal a
    // change, update() finds the same id and returns instead of failing again.
    requestID_ = request->id;
    // Only a missing profile leads here without a view.
    if (!view_) return browser_->failed(request->id);
    refused_.clear();
    dropToken();
    stopView();
    // Never in a shared or default profile: its cookies would leave the billing folder.
    const auto* profile = view_->property("profile").value<QQuickWebEngineProfile*>();
    if (!profile || profile->isOffTheRecord() ||
        profile->storageName() != QLatin1String(TessalBillingWebProfile::storageName))
        return browser_->failed(request->id);
    load(QUrl(QString::fromStdString(request->url)));
}

void TessalBillingWebCoordinator::load(const QUrl& url) {
    // The token must stand before the view is touched, since the navigation request that follows
    // looks for one marked as ours.
    token_ = Token{nextSerial_++, url, true};
    timeout_.start();
    // Qt loads an address only through the view's url; the same address again is the
    // reload that bypasses the cache.
    if (view_->property("url").toUrl() == url)
        QMetaObject::invokeMethod(view_, "reloadAndBypassCache");
    else
        view_->setProperty("url", url);
}

void TessalBillingWebCoordinator::stopView() {
    if (view_) QMetaObject::invokeMethod(view_, "stop");
}

void TessalBillingWebCoordinator::dropToken() {
    token_.reset();
    timeout_.stop();
}

void TessalBillingWebCoordinator::navigationRequested(QWebEngineNavigationRequest* request) {
    if (!request) return;
    const QUrl url = request->url();
    const bool mainFrame = request->isMainFrame();
    // With no model to ask, nothing is let through.
    const auto decision =
        browser_ ? browser_->decision(addressOf(url), mainFrame) : TessalBillingNavigationDecision::block;
    if (decision == TessalBillingNavigationDecision::allow) {
        request->accept();
        if (!mainFrame) return;
        // A redirect is the same navigation at a new address. The token follows it, because a
        // later stop is matched by address.
        if (request->navigationType() == QWebEngineNavigationRequest::RedirectNavigation) {
            if (token_) token_->url = url;
        } else if (token_ && token_->ours) {
            // The mark is good for one request. Our load makes token 1 and its request keeps it; a
            // link followed next finds the mark cleared and gets token 2.
            token_->ours = false;
            token_->url = url;
        } else {
            token_ = Token{nextSerial_++, url, false};
        }
        return;
    }
    request->reject();
    // Noted before the early return, so that the stop this rejection causes is recognised in
    // loadingChanged.
    refused_.insert(url);
    if (!requestID_ || !browser_) return;
    if (decision == TessalBillingNavigationDecision::requiresBrowser)
        browser_->requiresBrowser(*requestID_);
    else if (mainFrame)
        browser_->failed(*requestID_);
}

void TessalBillingWebCoordinator::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (!requestID_ || !browser_) return;
    const Uuid id = *requestID_;
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // A navigation the page started before any we track is tracked from here.
            if (!token_) token_ = Token{nextSerial_++, info.url(), false};
            browser_->loading(id);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            if (!token_) break;
            // The final address is reported before the end of the load, and the token is dropped
            // last, so address changes after that go unreported.
            browser_->committed(id, addressOf(info.url()));
            browser_->finished(id);
            dropToken();
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            if (!token_) break;
            timeout_.stop();
            browser_->failed(id);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // A cancellation reports nothing; the stop of a navigation the policy refused
            // leaves the tracked one alone.
            if (refused_.contains(info.url())) break;
            // A late stop of an earlier address does not match and leaves the current load
            // tracked.
            if (token_ && token_->url == info.url()) dropToken();
            break;
    }
}

void TessalBillingWebCoordinator::urlChanged(const QUrl& url) {
    if (reporting() && browser_ && !url.isEmpty()) browser_->committed(*requestID_, addressOf(url));
}

void TessalBillingWebCoordinator::newWindowRequested(QWebEngineNewWindowRequest* request) {
    // A request left unanswered opens nothing; no second view is ever made.
    if (!request || !requestID_ || !browser_ || !request->isUserInitiated()) return;
    const QUrl url = request->requestedUrl();
    // Judged as a main frame, since an allowed address replaces the page in this view.
    switch (browser_->decision(addressOf(url), true)) {
        case TessalBillingNavigationDecision::allow:
            if (view_) load(url);
            break;
        case TessalBillingNavigationDecision::requiresBrowser:
            browser_->requiresBrowser(*requestID_);
            break;
        case TessalBillingNavigationDecision::block:
            browser_->failed(*requestID_);
            break;
    }
}

void TessalBillingWebCoordinator::renderProcessTerminated() {
    if (!requestID_ || !browser_) return;
    dropToken();
    // Reported even when no load is tracked, as a page that had finished is lost too. The id
    // stays, so only a new request loads again.
    browser_->failed(*requestID_);
}

}  // namespace tessal
