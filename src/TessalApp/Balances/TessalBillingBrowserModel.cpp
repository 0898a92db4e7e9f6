/*
 * Tracks one embedded billing page load as a small state machine. open() issues a request with a
 * new id, the load reports move the phase on, and close() returns to idle. A report counts only
 * while its id matches the current request, so late events from an earlier load change nothing.
 * The phase and host changes of the reports pass through set(), which signals only real changes.
 * URL checks go to the navigation policy with the stored lower-case domain.
 */
#include "TessalApp/Balances/TessalBillingBrowserModel.h"

#include <QDesktopServices>
#include <QUrl>

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal {
namespace {

std::optional<std::string> hostOf(const std::string& url) {
    const auto parts = URLComponents::parse(url);
    if (!parts || !parts->host || parts->host->empty()) return std::nullopt;
    return text::lowercased(*parts->host);
}

}  // namespace

TessalBillingBrowserModel::TessalBillingBrowserModel(std::optional<std::string> dashboard, std::string apexDomain,
                                                     QObject* parent)
    : QObject(parent), apexDomain_(text::lowercased(apexDomain)) {
    // The policy also allows "about:blank", which has no host, so the hostOf() test is what keeps
    // it from becoming the dashboard. decision() reads apexDomain_, which the initialiser list has
    // already filled.
    if (dashboard && decision(dashboard, true) == TessalBillingNavigationDecision::allow && hostOf(*dashboard))
        dashboard_ = std::move(dashboard);
}

void TessalBillingBrowserModel::set(Phase phase, std::optional<std::string> host) {
    if (phase_ == phase && host_ == host) return;
    phase_ = phase;
    host_ = std::move(host);
    emit changed();
}

void TessalBillingBrowserModel::open() {
    if (!dashboard_) return set(Phase::failed, std::nullopt);
    // The state is written directly because set() compares only phase and host: reopening during a
    // load of the same page would leave both equal and the new request id would go unannounced.
    request_ = Request{Uuid::random(), *dashboard_};
    phase_ = Phase::loading;
    host_ = hostOf(*dashboard_);
    emit changed();
}

void TessalBillingBrowserModel::close() {
    // set() can't see that the request went away, so that change gets its own signal; closing an
    // idle model emits nothing.
    const bool had = request_.has_value();
    request_.reset();
    if (had) emit changed();
    set(Phase::idle, std::nullopt);
}

void TessalBillingBrowserModel::loading(const Uuid& id) {
    // A failure or a needed browser sign-in stays until open() or close(), even if the view
    // reports more loading. From ready, a further navigation goes back to loading.
    if (!current(id) || phase_ == Phase::failed || phase_ == Phase::browserSignInRequired) return;
    set(Phase::loading, host_);
}

void TessalBillingBrowserModel::committed(const Uuid& id, const std::optional<std::string>& url) {
    if (!current(id) || phase_ != Phase::loading) return;
    // An allowed "about:blank" gets past this and clears the host shown.
    if (decision(url, true) != TessalBillingNavigationDecision::allow) return;
    set(phase_, hostOf(*url));
}

void TessalBillingBrowserModel::finished(const Uuid& id) {
    if (current(id) && phase_ == Phase::loading) set(Phase::ready, host_);
}

void TessalBillingBrowserModel::failed(const Uuid& id) {
    if (current(id) && phase_ != Phase::browserSignInRequired) set(Phase::failed, host_);
}

void TessalBillingBrowserModel::requiresBrowser(const Uuid& id) {
    if (current(id)) set(Phase::browserSignInRequired, host_);
}

TessalBillingNavigationDecision TessalBillingBrowserModel::decision(const std::optional<std::string>& url,
                                                                    bool isMainFrame) const {
    return TessalBillingNavigationPolicy::decision(url ? &*url : nullptr, isMainFrame, apexDomain_);
}

QString TessalBillingBrowserModel::requestIDText() const {
    return request_ ? QString::fromStdString(request_->id.text()) : QString();
}

QString TessalBillingBrowserModel::urlText() const {
    return request_ ? QString::fromStdString(request_->url) : QString();
}

QString TessalBillingBrowserModel::phaseText() const {
    switch (phase_) {
        case Phase::idle:
            return QStringLiteral("idle");
        case Phase::loading:
            return QStringLiteral("loading");
        case Phase::ready:
            return QStringLiteral("ready");
        case Phase::failed:
            return QStringLiteral("failed");
        case Phase::browserSignInRequired:
            break;
    }
    return QStringLiteral("browserSignInRequired");
}

QString TessalBillingBrowserModel::hostText() const { return host_ ? QString::fromStdString(*host_) : QString(); }

QString TessalBillingBrowserModel::dashboardURLText() const {
    return dashboard_ ? QString::fromStdString(*dashboard_) : QString();
}

void TessalBillingBrowserModel::openInBrowser() const {
    if (!dashboard_) return;
    const QUrl url(QString::fromStdString(*dashboard_));
    if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
}

}  // namespace tessal
