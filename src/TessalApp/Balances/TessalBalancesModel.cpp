/*
 * Fetches the balance of each model connection that supports it, keeps the last snapshot with its
 * phase, and builds the cards for the interface. A refresh passes from the main thread to the key
 * worker, back to main, on to a request worker and back to main, where the state maps are changed.
 * Each refresh or cancellation gives the connection a new generation, and late results that carry
 * another one are dropped. Only the active connection is polled, by a single timer. Requests start
 * once services are attached, the list is configured and the model is started, and end for good at
 * shutdown.
 */
#include "TessalApp/Balances/TessalBalancesModel.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <cmath>
#include <exception>

#include "Platform/DateLabels.h"
#include "Platform/Error.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalApp/Balances/TessalConnectionBalancePresentation.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"

namespace tessal {
namespace {

using ErrorKind = TessalConnectionBalanceError::Kind;
using PhaseKind = TessalConnectionBalancePhase::Kind;

// No poll waits this long or longer: the delay would not fit the clock.
constexpr double kLongestDelay = 4.611686018427388e18;

// Seconds to wait after the given count of failures in a row: 60, 120, 240, then 300. The default
// covers the first failure, and the caller caps the count at 4, so a long outage stays at 300 and
// does not fall back to 60.
double backOff(int failures) {
    switch (failures) {
        case 2:
            return 120;
        case 3:
            return 240;
        case 4:
            return 300;
        default:
            return 60;
    }
}

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The date formatters of the interface language, kept between redraws: building them
// costs more than a whole card. Main thread only.
const locale::DateLabels& dateLabels(const std::string& language) {
    static auto& labels = immortal<std::optional<locale::DateLabels>>();
    // A change of language rebuilds the labels in place, so a reference from an earlier call must
    // not be kept past it.
    if (!labels || labels->language() != language) labels.emplace(language);
    return *labels;
}

// The user's browser, for https addresses only.
void openSecure(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())));
    if (url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
}

}  // namespace

// What a request's worker brought back: a snapshot or the error it threw.
struct TessalBalancesModel::Outcome {
    // One of the two is set. The error travels as a pointer so that it can be rethrown and sorted
    // by type on the main thread.
    std::optional<TessalConnectionBalanceSnapshot> snapshot;
    std::exception_ptr error;
};

TessalBalancesModel::TessalBalancesModel(std::optional<TessalEstimatedBalanceStore> estimateStore, QObject* parent)
    : QObject(parent) {
    // The estimates read the time through this model, so they follow the attached clock, and the
    // system's until one is attached.
    estimates_ = new TessalEstimatedBalancesModel(
        std::move(estimateStore), [this] { return now(); }, this);
    connect(estimates_, &TessalEstimatedBalancesModel::changed, this, &TessalBalancesModel::changed);
}

// Only asks the running requests to stop and does not wait for them. Their callbacks hold a
// QPointer and do nothing once the model is gone.
TessalBalancesModel::~TessalBalancesModel() {
    for (auto& [id, stop] : requests_) stop->request_stop();
}

void TessalBalancesModel::attach(TessalConnectionBalanceDependencies dependencies) {
    dependencies_ = std::move(dependencies);
    // A single missing service leaves the model detached: canRefresh then refuses, so no request
    // can reach an empty function.
    attached_ = dependencies_.repository && dependencies_.credential && dependencies_.onKeyWorker &&
                dependencies_.onWorker && dependencies_.onMain && dependencies_.clock.now && dependencies_.clock.sleep;
}

Date TessalBalancesModel::now() const { return dependencies_.clock.now ? dependencies_.clock.now() : Date::now(); }

// Changes the state in place and signals only when it really differs, so repeated results cause no
// redraw. An unknown connection is ignored. Slots connected directly run before this returns, so
// callers bring the other maps up to date first where a redraw reads them.
template <typename Change>
void TessalBalancesModel::update(const Uuid& id, Change change) {
    const auto entry = states_.find(id);
    if (entry == states_.end()) return;
    const auto before = entry->second;
    change(entry->second);
    if (!(before == entry->second)) emit changed();
}

TessalConnectionBalanceState TessalBalancesModel::freshState(const ModelConnectionProfile& profile) const {
    TessalConnectionBalanceState state;
    state.support = TessalConnectionBalancePolicy::support(profile);
    return state;
}

std::optional<Uuid> TessalBalancesModel::generationOf(const Uuid& id) const {
    const auto found = generations_.find(id);
    return found == generations_.end() ? std::nullopt : std::optional(found->second);
}

// A list configured earlier has only been stored; the first request for its active connection goes
// out here. A second call does nothing.
void TessalBalancesModel::start() {
    if (isStarted_ || isShutDown_) return;
    isStarted_ = true;
    if (activeID_) beginRefresh(*activeID_, false);
}

// Takes over the whole list: drops what belongs to removed connections, resets those that are new
// or whose support changed, then resumes the active one. The others keep their snapshot, failures
// and waits.
void TessalBalancesModel::configure(const std::vector<ModelConnectionProfile>& profiles,
                                    const std::optional<Uuid>& activeID) {
    if (isShutDown_) return;
    estimates_->configure(profiles);
    std::map<Uuid, ModelConnectionProfile> next;
    for (const auto& profile : profiles) next.insert_or_assign(profile.id, profile);
    const auto previousActive = activeID_;
    // Must run while activeID_ still names the old connection, because cancel drops the poll timer
    // only for the active one.
    if (activeID_ != activeID && activeID_) cancel(*activeID_);
    bool removed = false;
    for (const auto& [id, profile] : profiles_) {
        if (next.count(id)) continue;
        cancel(id);
        // The erase stands first so that it runs even when an earlier connection has already set
        // the flag.
        removed = states_.erase(id) > 0 || removed;
        failures_.erase(id);
        automaticBlocked_.erase(id);
        // Erased after cancel, which has just written a new generation. Callbacks still under way
        // then find none and do not match.
        generations_.erase(id);
        providerRetryDates_.erase(id);
        automaticRetryDates_.erase(id);
    }
    std::set<Uuid> reset;
    for (const auto& [id, profile] : next) {
        const auto support = TessalConnectionBalancePolicy::support(profile);
        // An edit that leaves the support unchanged, for a connection already known, keeps its
        // balance and starts no request.
        if (profiles_.count(id) && state(id).support == support) continue;
        cancel(id);
        states_[id] = freshState(profile);
        failures_.erase(id);
        automaticBlocked_.erase(id);
        providerRetryDates_.erase(id);
        automaticRetryDates_.erase(id);
        reset.insert(id);
    }
    // Compared before the list is replaced below. The vector keeps the order in which the cards
    // appear; the map serves lookups by id.
    const bool listChanged = profileList_ != profiles;
    profiles_ = std::move(next);
    profileList_ = profiles;
    // An active connection that is not in the list counts as none, so the polling code can rely on
    // finding its profile.
    activeID_ = activeID && profiles_.count(*activeID) ? activeID : std::nullopt;
    if (activeID_ != previousActive) pollTask_.reset();
    if (removed || !reset.empty() || listChanged) emit changed();
    // A call that changes neither the active connection nor its support leaves the running request
    // or timer alone.
    if (isStarted_ && activeID_ && (activeID_ != previousActive || reset.count(*activeID_)))
        resumeActiveRefresh(*activeID_);
}

// Waits for the later of the provider's date and the model's own back-off. With 90 seconds left on
// the first and 60 on the second, the poll comes in 90. Since both dates survive a change of the
// active connection, switching away and back does not shorten a wait.
void TessalBalancesModel::resumeActiveRefresh(const Uuid& id) {
    std::optional<Date> later;
    for (const auto* dates : {&providerRetryDates_, &automaticRetryDates_}) {
        const auto found = dates->find(id);
        if (found != dates->end() && (!later || found->second > *later)) later = found->second;
    }
    const Date current = now();
    if (later && *later > current) return schedulePoll(id, later->secondsSince(current));
    beginRefresh(id, false);
}

TessalConnectionBalanceState TessalBalancesModel::state(const Uuid& id) const {
    const auto found = states_.find(id);
    return found == states_.end() ? TessalConnectionBalanceState{} : found->second;
}

// Holds for manual refreshes too: one request at a time per connection, and none before the date
// the provider gave. The model's own back-off is not checked here, so the user may refresh during
// it.
bool TessalBalancesModel::canRefresh(const Uuid& id) const {
    if (!attached_ || !isStarted_ || isShutDown_ || !profiles_.count(id)) return false;
    if (!canFetch(state(id).support) || requests_.count(id)) return false;
    const auto retry = providerRetryDates_.find(id);
    return retry == providerRetryDates_.end() || !(retry->second > now());
}

// An automatic refresh respects the block and the back-off; a manual one lifts the block and
// ignores the back-off. The block is lifted only after canRefresh agrees, so a refused press
// changes nothing.
void TessalBalancesModel::beginRefresh(const Uuid& id, bool manual) {
    if (!canRefresh(id)) return;
    if (!manual && automaticBlocked_.count(id)) return;
    const auto profile = profiles_.find(id);
    if (profile == profiles_.end()) return;
    if (!manual) {
        const auto retry = automaticRetryDates_.find(id);
        if (retry != automaticRetryDates_.end() && retry->second > now()) return;
    } else {
        automaticBlocked_.erase(id);
    }
    if (activeID_ == id) pollTask_.reset();
    // From here on, timers and results of earlier attempts no longer match and are ignored when
    // they arrive.
    const Uuid generation = Uuid::random();
    generations_[id] = generation;
    responseTasks_.erase(id);
    const Date started = now();
    update(id, [started](TessalConnectionBalanceState& state) {
        state.phase = {PhaseKind::refreshing};
        state.lastAttempt = started;
    });
    startRequest(id, generation, profile->second);
}

// Main, then the key worker (the keyring may block), then main again for the checks,
// then a worker for the request, and main for the result.
void TessalBalancesModel::startRequest(const Uuid& id, const Uuid& generation, const ModelConnectionProfile& profile) {
    auto stop = std::make_shared<std::stop_source>();
    // This entry marks the connection as busy for canRefresh and lets cancel reach the request.
    // Every way a request ends must remove it, or the connection could not be refreshed again.
    requests_[id] = stop;
    QPointer<TessalBalancesModel> weak(this);
    // The jobs work on a copy of the services, so they never touch the model off the main thread.
    auto dependencies = dependencies_;
    dependencies.onKeyWorker([dependencies, weak, id, generation, profile, stop] {
        // A request cancelled while queued skips the keyring. No answer is owed to the main
        // thread, since cancel has already removed its entry.
        if (stop->stop_requested()) return;
        std::optional<std::string> key;
        try {
            key = dependencies.credential(id);
        } catch (...) {
            // The keyring's own error is not kept: its text may name the item.
        }
        dependencies.onMain([weak, id, generation, profile, stop, key = std::move(key)] {
            if (weak) weak->applyKey(id, generation, stop, profile, key);
        });
    });
}

// The connection may have been removed, changed or refreshed anew during the keyring read, so
// ownership is checked again before the key is used.
void TessalBalancesModel::applyKey(const Uuid& id, const Uuid& generation,
                                   const std::shared_ptr<std::stop_source>& stop, const ModelConnectionProfile& profile,
                                   std::optional<std::string> key) {
    if (!ownsRequest(id, generation) || stop->stop_requested()) return;
    // No value means the keyring could not be read, which is not the same as an empty key. The old
    // snapshot stays, but automatic refreshes stop until a manual one, a changed key or a reset
    // lifts the block.
    if (!key) {
        endRequest(id);
        automaticBlocked_.insert(id);
        return update(id,
                      [](TessalConnectionBalanceState& state) { state.phase = {PhaseKind::credentialUnavailable}; });
    }
    if (text::isWhitespaceOrEmpty(*key)) return finishFailure(ErrorKind::missingKey, id, generation);
    QPointer<TessalBalancesModel> weak(this);
    auto dependencies = dependencies_;
    dependencies.onWorker(stop->get_token(), [dependencies, weak, id, generation, stop, profile, key = *key] {
        Outcome outcome;
        try {
            outcome.snapshot = dependencies.repository->fetchBalance(profile, key);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        dependencies.onMain([weak, id, generation, stop, outcome] {
            if (weak) weak->applyOutcome(id, generation, stop, outcome);
        });
    });
}

void TessalBalancesModel::applyOutcome(const Uuid& id, const Uuid& generation,
                                       const std::shared_ptr<std::stop_source>& stop, const Outcome& outcome) {
    const bool owned = ownsRequest(id, generation) && !stop->stop_requested();
    if (outcome.snapshot) {
        if (!owned) return;
        // The entry goes before update signals, so that cards redrawn by the signal find
        // canRefresh true again.
        endRequest(id);
        failures_.erase(id);
        automaticBlocked_.erase(id);
        providerRetryDates_.erase(id);
        automaticRetryDates_.erase(id);
        update(id, [&](TessalConnectionBalanceState& state) {
            state.snapshot = outcome.snapshot;
            state.phase = {PhaseKind::ready};
        });
        return schedulePoll(id, pollSeconds);
    }
    try {
        std::rethrow_exception(outcome.error);
    } catch (const CancellationError&) {
        // The stop flag is left out of this check on purpose of the case itself: a request that
        // reports its own cancellation while still current must be closed here. It counts as no
        // failure, and no poll follows.
        if (!ownsRequest(id, generation)) return;
        endRequest(id);
        update(id, [](TessalConnectionBalanceState& state) {
            state.phase = {state.snapshot ? PhaseKind::ready : PhaseKind::idle};
        });
    } catch (const TessalConnectionBalanceRetryFailure& failure) {
        if (!owned) return;
        const Date current = now();
        const auto& retryAfter = failure.retryAfter();
        // Stored before finishFailure, whose signal redraws the cards: canRefresh already refuses
        // by then.
        if (retryAfter && *retryAfter > current) providerRetryDates_[id] = *retryAfter;
        finishFailure(failure.error(), id, generation);
        if (!retryAfter || activeID_ != id || automaticBlocked_.count(id)) return;
        // finishFailure has set a poll at the back-off, which the provider's date may only
        // lengthen. After a first failure, a date 90 seconds away replaces the 60 second poll; one
        // 30 seconds away leaves it, though a manual refresh is possible after 30.
        const double seconds = retryAfter->secondsSince(current);
        const auto count = failures_.find(id);
        const double delay = backOff(count == failures_.end() ? 1 : count->second);
        if (std::isfinite(seconds) && seconds > delay) schedulePoll(id, seconds);
    } catch (const TessalConnectionBalanceError& error) {
        if (owned) finishFailure(error.kind(), id, generation);
    } catch (...) {
        if (owned) finishFailure(ErrorKind::connectionFailed, id, generation);
    }
}

bool TessalBalancesModel::ownsRequest(const Uuid& id, const Uuid& generation) const {
    return !isShutDown_ && profiles_.count(id) && generationOf(id) == generation;
}

void TessalBalancesModel::endRequest(const Uuid& id) { requests_.erase(id); }

// Sorts failures into those worth repeating and those that would fail again without a change by
// the user. The latter block automatic refreshes; the former schedule the next one.
void TessalBalancesModel::finishFailure(ErrorKind error, const Uuid& id, const Uuid& generation) {
    if (!ownsRequest(id, generation)) return;
    endRequest(id);
    switch (error) {
        case ErrorKind::rateLimited:
        case ErrorKind::temporarilyUnavailable:
        case ErrorKind::invalidResponse:
        case ErrorKind::connectionFailed: {
            // The first failure stores 1 and waits 60 seconds, the second 2 and 120, and from the
            // fourth on it stays at 4 and 300. The snapshot is kept, and isStale marks it as old.
            const int count = std::min(4, (failures_.count(id) ? failures_[id] : 0) + 1);
            failures_[id] = count;
            update(id, [error](TessalConnectionBalanceState& state) {
                state.phase = TessalConnectionBalancePhase::failed(error);
            });
            // The timer serves only the active connection; this date also holds back completed
            // responses and a later return to this connection.
            automaticRetryDates_[id] = now().addingSeconds(backOff(count));
            return schedulePoll(id, backOff(count));
        }
        case ErrorKind::authenticationFailed:
            update(id, [error](TessalConnectionBalanceState& state) {
                state.phase = TessalConnectionBalancePhase::failed(error);
            });
            automaticBlocked_.insert(id);
            return;
        case ErrorKind::noKeyLimit:
            // An answer without an amount to show rather than an outage: the old amount goes, the
            // failure count starts over and polling continues at the normal pace.
            failures_.erase(id);
            update(id, [error](TessalConnectionBalanceState& state) {
                state.snapshot.reset();
                state.phase = TessalConnectionBalancePhase::failed(error);
            });
            return schedulePoll(id, pollSeconds);
        case ErrorKind::missingKey:
        case ErrorKind::unsupported:
            update(id, [error](TessalConnectionBalanceState& state) {
                state.snapshot.reset();
                state.phase = error == ErrorKind::missingKey ? TessalConnectionBalancePhase{PhaseKind::missingKey}
                                                             : TessalConnectionBalancePhase::failed(error);
            });
            automaticBlocked_.insert(id);
            return;
    }
}

// Replaces the one poll timer. Calls for a connection that is not active or is blocked do nothing,
// so callers need not check.
void TessalBalancesModel::schedulePoll(const Uuid& id, double seconds) {
    if (!isStarted_ || isShutDown_ || activeID_ != id || automaticBlocked_.count(id)) return;
    pollTask_.reset();
    // A delay the clock cannot take stops automatic refreshes instead of being cut to a short one,
    // which would repeat requests too early. NaN and infinity end here as well.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= kLongestDelay) {
        automaticBlocked_.insert(id);
        return;
    }
    const auto generation = generationOf(id);
    QPointer<TessalBalancesModel> weak(this);
    pollTask_ = dependencies_.clock.sleep(std::chrono::duration<double>(seconds), [weak, id, generation](bool failed) {
        if (!weak) return;
        auto& model = *weak;
        // The generation is the one current when the timer was set, so a timer overtaken by a
        // newer refresh or a cancellation has no effect.
        if (model.isShutDown_ || model.generationOf(id) != generation) return;
        if (failed) return model.timerFailed(id);
        if (model.activeID_ != id) return;
        model.pollTask_.reset();
        model.beginRefresh(id, false);
    });
}

// Shows the failure but sets no new timer and counts nothing, as the timers themselves are what
// failed. A manual refresh still works.
void TessalBalancesModel::timerFailed(const Uuid& id) {
    if (!profiles_.count(id)) return;
    update(id, [](TessalConnectionBalanceState& state) {
        state.phase = TessalConnectionBalancePhase::failed(ErrorKind::temporarilyUnavailable);
    });
}

// Refreshes a connection some time after it has answered, whether or not it is the active one.
// While its timer runs, further responses add none, so a burst leads to one request.
void TessalBalancesModel::responseCompleted(const std::optional<Uuid>& id) {
    if (!id || !isStarted_ || isShutDown_ || !attached_) return;
    if (!canFetch(state(*id).support)) return;
    if (!profiles_.count(*id) || automaticBlocked_.count(*id) || responseTasks_.count(*id)) return;
    const auto retry = automaticRetryDates_.find(*id);
    if (retry != automaticRetryDates_.end() && retry->second > now()) return;
    const auto generation = generationOf(*id);
    QPointer<TessalBalancesModel> weak(this);
    const Uuid connection = *id;
    responseTasks_[connection] = dependencies_.clock.sleep(
        std::chrono::duration<double>(responseDelaySeconds), [weak, connection, generation](bool failed) {
            if (!weak) return;
            auto& model = *weak;
            if (model.isShutDown_ || model.generationOf(connection) != generation) return;
            // Removed before the refresh, which may be refused, so that the next response can set
            // a timer again. The early return above needs no removal: whatever changes the
            // generation also erases this entry.
            model.responseTasks_.erase(connection);
            if (failed) return model.timerFailed(connection);
            const auto last = model.state(connection).lastAttempt;
            if (!last || !(model.now().secondsSince(*last) < responseDelaySeconds))
                model.beginRefresh(connection, false);
        });
}

// The amount, failures and waits belonged to the old key, so all of them go. Only the active
// connection is asked at once; another waits until it becomes active, completes a response or is
// refreshed by hand.
void TessalBalancesModel::credentialChanged(const Uuid& id) {
    if (isShutDown_) return;
    const auto profile = profiles_.find(id);
    if (profile == profiles_.end()) return;
    estimates_->invalidate(id);
    cancel(id);
    failures_.erase(id);
    automaticBlocked_.erase(id);
    providerRetryDates_.erase(id);
    automaticRetryDates_.erase(id);
    const auto fresh = freshState(profile->second);
    if (!(states_[id] == fresh)) {
        states_[id] = fresh;
        emit changed();
    }
    if (isStarted_ && activeID_ == id) beginRefresh(id, false);
}

void TessalBalancesModel::cancel(const Uuid& id) {
    // Comes with the stop request because a result may already be queued for the main thread,
    // where stopping the worker no longer helps.
    generations_[id] = Uuid::random();
    if (const auto request = requests_.find(id); request != requests_.end()) {
        request->second->request_stop();
        requests_.erase(request);
    }
    responseTasks_.erase(id);
    if (activeID_ == id) pollTask_.reset();
    // Without this a cancelled connection would show as refreshing forever, since its result is
    // dropped.
    update(id, [](TessalConnectionBalanceState& state) {
        if (state.phase.kind == PhaseKind::refreshing)
            state.phase = {state.snapshot ? PhaseKind::ready : PhaseKind::idle};
    });
}

// Final: start, configure and new requests are refused afterwards. With waitForUsage set, the
// estimates stay open.
void TessalBalancesModel::shutdown(bool waitForUsage) {
    if (isShutDown_) return;
    isShutDown_ = true;
    if (!waitForUsage) estimates_->setShutDown();
    pollTask_.reset();
    // The ids are copied first because cancel erases from requests_, which would break a loop over
    // it.
    std::vector<Uuid> running;
    for (const auto& [id, stop] : requests_) running.push_back(id);
    for (const auto& id : running) cancel(id);
    responseTasks_.clear();
}

// Without a snapshot nothing can be stale. A negative age means the clock was set back, so the
// time of the check proves nothing; an age of exactly staleSeconds still counts as current.
bool TessalBalancesModel::isStale(const Uuid& id) const {
    const auto current = state(id);
    if (!current.snapshot) return false;
    if (current.phase.kind == PhaseKind::failed || current.phase.kind == PhaseKind::credentialUnavailable) return true;
    const double age = now().secondsSince(current.snapshot->checkedAt);
    return age < 0 || age > staleSeconds;
}

std::optional<std::string> TessalBalancesModel::billingURL(const Uuid& id) const {
    switch (state(id).support) {
        case TessalConnectionBalanceSupport::openRouter:
            return "https://openrouter.ai/settings/credits";
        case TessalConnectionBalanceSupport::deepSeek:
            return "https://platform.deepseek.com/usage";
        case TessalConnectionBalanceSupport::dashboardOnly:
            return std::string(openAIBillingURL);
        case TessalConnectionBalanceSupport::local:
        case TessalConnectionBalanceSupport::unsupported:
            break;
    }
    return std::nullopt;
}

std::optional<Date> TessalBalancesModel::providerRetryDate(const Uuid& id) const {
    const auto found = providerRetryDates_.find(id);
    return found == providerRetryDates_.end() ? std::nullopt : std::optional(found->second);
}

// One map per connection that can be fetched, in list order. The scope and updated keys exist only
// with a snapshot, so readers must look at hasSnapshot first.
QVariantList TessalBalancesModel::cards() const {
    const std::string language = interfaceLanguage();
    const auto& labels = dateLabels(language);
    QVariantList cards;
    for (const auto& profile : profileList_) {
        const auto current = state(profile.id);
        if (!canFetch(current.support)) continue;
        QVariantMap card;
        card["id"] = qt(profile.id.text());
        card["name"] = qt(profile.name);
        card["badge"] = qt(TessalConnectionBalancePresentation::badge(current, language, isStale(profile.id)));
        card["hasSnapshot"] = current.snapshot.has_value();
        if (current.snapshot) {
            card["scope"] = qt(current.snapshot->scope == TessalConnectionBalanceScope::keyAllowance
                                   ? TessalAppText::string("balanceKeyAllowance", "Remaining key allowance")
                                   : TessalAppText::string("balanceAccountBalance", "Account balance"));
            card["updated"] = qt(labels.mediumDate(current.snapshot->checkedAt) + " " +
                                 labels.shortTime(current.snapshot->checkedAt));
        }
        card["explanation"] = qt(TessalConnectionBalancePresentation::explanation(current));
        card["refreshing"] = current.phase.kind == PhaseKind::refreshing;
        card["canRefresh"] = canRefresh(profile.id);
        card["hasBilling"] = billingURL(profile.id).has_value();
        cards.push_back(card);
    }
    return cards;
}

void TessalBalancesModel::refresh(const QString& id) {
    // Text that is no valid id is ignored.
    if (const auto parsed = Uuid::parse(id.toStdString())) beginRefresh(*parsed, true);
}

void TessalBalancesModel::openBilling(const QString& id) const {
    const auto parsed = Uuid::parse(id.toStdString());
    if (const auto address = parsed ? billingURL(*parsed) : std::nullopt) openSecure(*address);
}

void TessalBalancesModel::openOpenAIBilling() const { openSecure(openAIBillingURL); }

}  // namespace tessal
