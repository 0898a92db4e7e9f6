#pragma once

// The embedded OpenAI billing page of the Billing settings page: which page is asked
// for (a request with a fresh identity each time), how far its load is, and which host
// is on screen. The web view's coordinator reports load events by request id; reports
// for any request but the current one are dropped. The page owns one and closes it
// when it leaves.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Balances/TessalBillingNavigationPolicy.h"

namespace tessal {

class TessalBillingBrowserModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasRequest READ hasRequest NOTIFY changed)
    Q_PROPERTY(QString requestID READ requestIDText NOTIFY changed)
    Q_PROPERTY(QString url READ urlText NOTIFY changed)
    // "idle", "loading", "ready", "failed" or "browserSignInRequired".
    Q_PROPERTY(QString phase READ phaseText NOTIFY changed)
    Q_PROPERTY(QString host READ hostText NOTIFY changed)
    Q_PROPERTY(QString dashboardURL READ dashboardURLText CONSTANT)
public:
    enum class Phase { idle, loading, ready, failed, browserSignInRequired };
    struct Request {
        Uuid id;
        std::string url;
        bool operator==(const Request&) const = default;
    };

    static constexpr const char* openAIDashboard = "https://platform.openai.com/settings/organization/billing/overview";
    static constexpr const char* openAIApexDomain = "openai.com";

    // `dashboard` absent (or not an https address with a host): open() only fails.
    explicit TessalBillingBrowserModel(std::optional<std::string> dashboard = std::string(openAIDashboard),
                                       std::string apexDomain = openAIApexDomain, QObject* parent = nullptr);

    Q_INVOKABLE void open();
    // The owners' close: no request, idle, no host.
    Q_INVOKABLE void close();

    void loading(const Uuid& id);
    void committed(const Uuid& id, const std::optional<std::string>& url);
    void finished(const Uuid& id);
    void failed(const Uuid& id);
    void requiresBrowser(const Uuid& id);

    TessalBillingNavigationDecision decision(const std::optional<std::string>& url, bool isMainFrame) const;

    const std::optional<Request>& request() const { return request_; }
    Phase phase() const { return phase_; }
    const std::optional<std::string>& host() const { return host_; }
    const std::optional<std::string>& dashboard() const { return dashboard_; }

    bool hasRequest() const { return request_.has_value(); }
    QString requestIDText() const;
    QString urlText() const;
    QString phaseText() const;
    QString hostText() const;
    QString dashboardURLText() const;
    // Opens the billing address itself in the user's browser.
    Q_INVOKABLE void openInBrowser() const;

signals:
    void changed();

private:
    bool current(const Uuid& id) const { return request_ && request_->id == id; }
    void set(Phase phase, std::optional<std::string> host);

    std::optional<std::string> dashboard_;
    std::string apexDomain_;
    std::optional<Request> request_;
    Phase phase_ = Phase::idle;
    std::optional<std::string> host_;
};

}  // namespace tessal
