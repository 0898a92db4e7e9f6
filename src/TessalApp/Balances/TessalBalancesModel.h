#pragma once

// What each configured model connection has left at its provider, kept fresh: one
// request per connection at a time, a poll of the active connection every 60 s, a
// refresh 5 s after a response, a back-off of 60, 120, 240 and 300 s after failures and
// the provider's retry date above all. Results of superseded requests are dropped by a
// per-connection generation. Lives on the main thread; the key is read on the key
// worker and the request runs on a worker of its own. The billing page reads `cards`.

#include <QObject>
#include <QVariantList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string_view>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "TessalApp/Balances/TessalBillingBrowserModel.h"
#include "TessalApp/Balances/TessalConnectionBalanceState.h"
#include "TessalApp/Balances/TessalEstimatedBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"

namespace tessal {

class TessalBalancesModel : public QObject {
    Q_OBJECT
    // One entry per connection the application can fetch a balance for, in saved order:
    // id, name, badge, hasSnapshot, scope, updated, explanation, refreshing, canRefresh,
    // hasBilling. Read anew at each access, so a reader that re-reads it on a timer sees
    // a balance turn stale.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    // The key backup's requests and status, which the billing page shows beside the cards.
    Q_PROPERTY(tessal::TessalLocalAuthenticationModel* localAuthentication READ localAuthentication CONSTANT)
public:
    static constexpr double pollSeconds = 60;
    static constexpr double responseDelaySeconds = 5;
    static constexpr double staleSeconds = 120;
    static constexpr std::string_view openAIBillingURL = TessalBillingBrowserModel::openAIDashboard;

    explicit TessalBalancesModel(std::optional<TessalEstimatedBalanceStore> estimateStore = std::nullopt,
                                 QObject* parent = nullptr);
    ~TessalBalancesModel() override;

    // The services requests go through; without them no request is ever made.
    void attach(TessalConnectionBalanceDependencies dependencies);
    // Both are made with the storage set-up, apart; the application joins them once,
    // before any view reads this.
    void setLocalAuthentication(TessalLocalAuthenticationModel* authentication) {
        localAuthentication_ = authentication;
    }
    TessalLocalAuthenticationModel* localAuthentication() const { return localAuthentication_; }

    virtual void start();
    virtual void shutdown(bool waitForUsage);
    void configure(const std::vector<ModelConnectionProfile>& profiles, const std::optional<Uuid>& activeID);

    TessalConnectionBalanceState state(const Uuid& id) const;
    bool canRefresh(const Uuid& id) const;
    void beginRefresh(const Uuid& id, bool manual);
    bool isStale(const Uuid& id) const;
    std::optional<std::string> billingURL(const Uuid& id) const;
    // A response on the connection finished or was stopped.
    void responseCompleted(const std::optional<Uuid>& id);
    // A connection's key was saved or restored: its balance starts over.
    virtual void credentialChanged(const Uuid& id);

    TessalEstimatedBalancesModel* estimates() const { return estimates_; }
    bool hasPoll() const { return pollTask_ != nullptr; }
    bool hasRequest(const Uuid& id) const { return requests_.count(id) > 0; }
    std::optional<Date> providerRetryDate(const Uuid& id) const;

    QVariantList cards() const;
    Q_INVOKABLE void refresh(const QString& id);
    // Opens the connection's billing page in the user's browser (https only).
    Q_INVOKABLE void openBilling(const QString& id) const;
    // OpenAI's organisation billing page, which no API key can read.
    Q_INVOKABLE void openOpenAIBilling() const;

signals:
    void changed();

private:
    struct Outcome;

    TessalLocalAuthenticationModel* localAuthentication_ = nullptr;

    Date now() const;
    void cancel(const Uuid& id);
    void resumeActiveRefresh(const Uuid& id);
    bool ownsRequest(const Uuid& id, const Uuid& generation) const;
    void startRequest(const Uuid& id, const Uuid& generation, const ModelConnectionProfile& profile);
    void applyKey(const Uuid& id, const Uuid& generation, const std::shared_ptr<std::stop_source>& stop,
                  const ModelConnectionProfile& profile, std::optional<std::string> key);
    void applyOutcome(const Uuid& id, const Uuid& generation, const std::shared_ptr<std::stop_source>& stop,
                      const Outcome& outcome);
    void finishFailure(TessalConnectionBalanceError::Kind error, const Uuid& id, const Uuid& generation);
    void schedulePoll(const Uuid& id, double seconds);
    void timerFailed(const Uuid& id);
    std::optional<Uuid> generationOf(const Uuid& id) const;
    void endRequest(const Uuid& id);
    // Changes the connection's state, if it has one, and announces a real change.
    template <typename Change>
    void update(const Uuid& id, Change change);
    TessalConnectionBalanceState freshState(const ModelConnectionProfile& profile) const;

    std::map<Uuid, TessalConnectionBalanceState> states_;
    TessalConnectionBalanceDependencies dependencies_;
    bool attached_ = false;
    TessalEstimatedBalancesModel* estimates_ = nullptr;
    std::vector<ModelConnectionProfile> profileList_;
    std::map<Uuid, ModelConnectionProfile> profiles_;
    std::optional<Uuid> activeID_;
    bool isStarted_ = false;
    bool isShutDown_ = false;
    std::map<Uuid, Uuid> generations_;
    std::map<Uuid, std::shared_ptr<std::stop_source>> requests_;
    std::map<Uuid, std::unique_ptr<TessalConnectionBalanceWait>> responseTasks_;
    std::map<Uuid, int> failures_;
    std::set<Uuid> automaticBlocked_;
    std::map<Uuid, Date> providerRetryDates_;
    std::map<Uuid, Date> automaticRetryDates_;
    std::unique_ptr<TessalConnectionBalanceWait> pollTask_;
};

}  // namespace tessal
