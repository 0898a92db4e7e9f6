/*
 * Drives a TessalBalancesModel through the fake clock, the scripted repository and the single
 * queue of BalanceFixture, so each test decides when time passes and when queued work runs. A test
 * puts answers in the script, configures and starts the model, then alternates advance(), which
 * fires due waits, with drain(), which runs the jobs those waits queued. The checks look at the
 * phase and snapshot of a connection, the number of requests and the delays still pending. Answers
 * must be in the script before the drain that takes them, because an empty script yields a balance
 * instead of failing.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/UserDefaults.h"
#include "TessalApp/Balances/BalanceTestSupport.h"
#include "TessalApp/Balances/TessalConnectionBalancePresentation.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

using ErrorKind = TessalConnectionBalanceError::Kind;
using PhaseKind = TessalConnectionBalancePhase::Kind;

// The error is thrown when the repository takes the answer, not when the test queues it.
std::function<TessalConnectionBalanceSnapshot()> failing(ErrorKind kind) {
    return [kind]() -> TessalConnectionBalanceSnapshot { throw TessalConnectionBalanceError(kind); };
}

// The date is a fixed moment, so it comes nearer as the test advances the clock.
std::function<TessalConnectionBalanceSnapshot()> limited(std::optional<Date> retryAfter) {
    return [retryAfter]() -> TessalConnectionBalanceSnapshot {
        throw TessalConnectionBalanceRetryFailure(ErrorKind::rateLimited, retryAfter);
    };
}

class ConnectionBalances : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so the profiles already have the ids
    // under which their keys are filed here.
    ConnectionBalances() {
        ensureQtApplication();
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
        f.keys[deep.id] = "sk-test";
        f.keys[router.id] = "sk-router";
    }
    // The standard defaults are shared by the whole process, so they are taken back before the
    // next test.
    ~ConnectionBalances() override { UserDefaults::setStandard(nullptr); }

    // Configured with `active` active, started, the first request answered.
    void begin(std::optional<Uuid> active) {
        // With nullopt no connection is active and nothing is requested. With holdRequests set,
        // drain() leaves the request waiting, and the phase stays refreshing until release().
        f.model->configure({deep, router}, active);
        f.model->start();
        f.drain();
    }
    TessalConnectionBalanceState state(const ModelConnectionProfile& profile) const {
        return f.model->state(profile.id);
    }

    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
    BalanceFixture f;
    ModelConnectionProfile deep = deepSeekProfile();
    ModelConnectionProfile router = openRouterProfile();
};

TEST_F(ConnectionBalances, AnActiveConnectionIsFetchedAtStartAndPolledEveryMinute) {
    begin(deep.id);
    EXPECT_EQ(f.repository->requests, 1);
    EXPECT_EQ(f.repository->keys.back(), "sk-test");
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::ready);
    // The next poll is scheduled only once the answer is in, so exactly one wait of 60 seconds is
    // pending.
    EXPECT_EQ(f.time.pending(), std::vector<double>{60});
    f.time.advance(60);
    f.drain();
    EXPECT_EQ(f.repository->requests, 2);
    // Only the active connection is polled: the router has a key and can be fetched, yet it stays
    // idle.
    EXPECT_EQ(state(router).phase.kind, PhaseKind::idle);
}

// The delay doubles with each failure in a row and stops at 300 seconds: 60, 120, 240, then 300
// where doubling would give 480. The script holds five failures, one success and one more failure,
// seven requests in all.
TEST_F(ConnectionBalances, ConsecutiveFailuresBackOffAndASuccessStartsTheSeriesAgain) {
    for (int i = 0; i < 5; ++i) f.repository->answers.push_back(failing(ErrorKind::connectionFailed));
    // The clock is read when the answer is taken, so the balance is dated at the time of the
    // request and not at the start of the test.
    f.repository->answers.push_back([this] { return usd("1", f.time.current); });
    f.repository->answers.push_back(failing(ErrorKind::connectionFailed));
    begin(deep.id);
    // begin() has already used up the first failure, so the first pass sees its 60-second wait.
    // Each pass fires the wait and takes the next answer, and the fifth pass takes the success.
    for (const double expected : {60.0, 120.0, 240.0, 300.0, 300.0}) {
        ASSERT_EQ(f.time.pending(), std::vector<double>{expected});
        EXPECT_EQ(state(deep).phase, TessalConnectionBalancePhase::failed(ErrorKind::connectionFailed));
        // No automatic request comes early, not even after a response.
        f.model->responseCompleted(deep.id);
        f.time.advance(expected);
        f.drain();
    }
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::ready);
    // The seventh request fails, and its wait is 60 again instead of 300, which shows that the
    // success cleared the failure count.
    f.time.advance(60);
    f.drain();
    EXPECT_EQ(f.time.pending(), std::vector<double>{60});
    EXPECT_EQ(f.repository->requests, 7);
}

TEST_F(ConnectionBalances, TheLaterOfBackOffAndTheProvidersRetryDateWins) {
    struct Row {
        double retryAfter;
        double poll;
        bool storesDate;
    };
    // A date 600 seconds ahead beats the first back-off of 60. One 30 seconds ahead loses to it
    // but is still stored. One 10 seconds in the past is not stored, and the plain back-off
    // applies.
    for (const Row row : {Row{600, 600, true}, Row{30, 60, true}, Row{-10, 60, false}}) {
        SCOPED_TRACE(row.retryAfter);
        // Each row gets its own fixture, since a failure count or a stored date from the row
        // before would change the delay.
        BalanceFixture fixture;
        fixture.keys[deep.id] = "sk-test";
        fixture.repository->answers.push_back(limited(fixture.time.current.addingSeconds(row.retryAfter)));
        fixture.model->configure({deep}, deep.id);
        fixture.model->start();
        fixture.drain();
        EXPECT_EQ(fixture.time.pending(), std::vector<double>{row.poll});
        EXPECT_EQ(fixture.model->providerRetryDate(deep.id).has_value(), row.storesDate);
        EXPECT_EQ(fixture.model->canRefresh(deep.id), !row.storesDate);
        EXPECT_EQ(TessalConnectionBalancePresentation::explanation(fixture.model->state(deep.id)),
                  "The provider limited balance requests. Tessal will retry later.");
        // A stored date holds back a refresh asked for by hand as well, so the count stays at 1.
        // Without one, the refresh goes out at once in spite of the pending 60-second back-off.
        fixture.model->beginRefresh(deep.id, true);
        fixture.drain();
        EXPECT_EQ(fixture.repository->requests, row.storesDate ? 1 : 2);
    }
}

// The first response opens a window of five seconds, and the second, two seconds later, neither
// adds a request nor extends the window. The request comes at 2 + 2.9 + 0.1 = 5 seconds, not at 7.
TEST_F(ConnectionBalances, ResponsesWithinFiveSecondsCauseOneRequest) {
    begin(std::nullopt);
    EXPECT_EQ(f.repository->requests, 0);
    f.model->responseCompleted(deep.id);
    f.time.advance(2);
    f.model->responseCompleted(deep.id);
    f.time.advance(2.9);
    f.drain();
    EXPECT_EQ(f.repository->requests, 0);
    f.time.advance(0.1);
    f.drain();
    EXPECT_EQ(f.repository->requests, 1);
    // No connection is active, so the answer is not followed by a poll.
    EXPECT_TRUE(f.time.pending().empty());
}

// The first connection is in back-off after its failed refresh, and the other two cannot be
// fetched at all. No response may leave a wait on the clock for any of the three.
TEST_F(ConnectionBalances, AResponseDuringBackOffOrOnAnUnfetchableConnectionStartsNothing) {
    const auto openAI = openAIProfile();
    const auto local = localProfile();
    f.repository->answers.push_back(failing(ErrorKind::temporarilyUnavailable));
    f.model->configure({deep, openAI, local}, std::nullopt);
    f.model->start();
    f.model->beginRefresh(deep.id, true);
    f.drain();
    for (const auto& profile : {deep, openAI, local}) f.model->responseCompleted(profile.id);
    EXPECT_TRUE(f.time.pending().empty());
    EXPECT_FALSE(f.model->canRefresh(openAI.id));
}

TEST_F(ConnectionBalances, SwitchingTheActiveConnectionCancelsTheOldRequestAndFetchesTheNew) {
    f.holdRequests = true;
    begin(deep.id);
    ASSERT_EQ(state(deep).phase.kind, PhaseKind::refreshing);
    f.model->configure({deep, router}, router.id);
    // The cancellation takes effect inside configure(): the old connection is idle and the new one
    // refreshing before any queued job has run.
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::idle);
    EXPECT_FALSE(f.model->hasRequest(deep.id));
    EXPECT_EQ(state(router).phase.kind, PhaseKind::refreshing);
    f.drain();
    // Releasing the held work gives the cancelled request its chance to answer late, and that
    // answer must not bring back a phase or a snapshot.
    f.release();
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::idle);
    EXPECT_FALSE(state(deep).snapshot);
    EXPECT_EQ(state(router).phase.kind, PhaseKind::ready);
}

TEST_F(ConnectionBalances, AnEndpointOfAnotherKindResetsTheStateAndARenameKeepsIt) {
    begin(deep.id);
    ASSERT_TRUE(state(deep).snapshot);
    QSignalSpy changed(f.model.get(), &TessalBalancesModel::changed);
    // Configuring with the same profiles and the same active connection must not emit changed, or
    // listeners would update for nothing.
    f.model->configure({deep, router}, deep.id);
    EXPECT_EQ(changed.count(), 0);
    auto renamed = deep;
    renamed.name = "Renamed";
    f.model->configure({renamed, router}, deep.id);
    EXPECT_TRUE(state(deep).snapshot);
    auto moved = renamed;
    // The id stays the same while the endpoint becomes one of another kind. The old snapshot came
    // from the former provider, so it must be gone as soon as configure() returns.
    moved.endpoint = router.endpoint;
    f.model->configure({moved, router}, deep.id);
    EXPECT_FALSE(state(deep).snapshot);
    EXPECT_EQ(state(deep).support, TessalConnectionBalanceSupport::openRouter);
}

TEST_F(ConnectionBalances, ARemovedConnectionsResultIsDropped) {
    f.holdRequests = true;
    begin(deep.id);
    f.model->configure({router}, std::nullopt);
    f.release();
    // An id the model does not know reads as a default state, so callers need no check before
    // asking.
    EXPECT_EQ(f.model->state(deep.id), TessalConnectionBalanceState{});
    EXPECT_FALSE(f.model->hasRequest(deep.id));
    EXPECT_TRUE(f.time.pending().empty());
}

// A new key makes the old balance meaningless, so the snapshot goes. The count of 1 is the refresh
// by hand; polling and fetching after a key change are left to the active connection.
TEST_F(ConnectionBalances, ASavedKeyOnAnInactiveConnectionResetsItWithoutARequest) {
    begin(std::nullopt);
    f.model->beginRefresh(router.id, true);
    f.drain();
    ASSERT_TRUE(state(router).snapshot);
    f.model->credentialChanged(router.id);
    f.drain();
    EXPECT_EQ(state(router).phase.kind, PhaseKind::idle);
    EXPECT_FALSE(state(router).snapshot);
    EXPECT_EQ(f.repository->requests, 1);
}

TEST_F(ConnectionBalances, RejectedAccessKeepsTheLastBalanceAndStopsAutomaticRefreshes) {
    f.repository->answers.push_back([this] { return usd("12.50", f.time.current); });
    f.repository->answers.push_back(failing(ErrorKind::authenticationFailed));
    begin(deep.id);
    f.time.advance(60);
    f.drain();
    EXPECT_TRUE(f.time.pending().empty());
    EXPECT_TRUE(state(deep).snapshot);
    // The balance is 60 seconds old, under the 120-second limit for staleness, so it is the failed
    // refresh that brings the "Last:" prefix.
    EXPECT_EQ(TessalConnectionBalancePresentation::badge(state(deep), "en", f.model->isStale(deep.id)),
              "Last: USD\u00A012.50");
    f.model->responseCompleted(deep.id);
    EXPECT_TRUE(f.time.pending().empty());
    // Only automatic requests stop. A refresh by hand still goes out as the third request and gets
    // the default answer, as the script is empty by then.
    EXPECT_TRUE(f.model->canRefresh(deep.id));
    f.model->beginRefresh(deep.id, true);
    f.drain();
    EXPECT_EQ(f.repository->requests, 3);
}

TEST_F(ConnectionBalances, AKeyWithoutLimitDropsTheBalanceAndKeepsPolling) {
    // A key without a limit arrives as a thrown error too, but unlike rejected access it leaves
    // the 60-second poll running.
    f.repository->answers.push_back(failing(ErrorKind::noKeyLimit));
    begin(deep.id);
    EXPECT_FALSE(state(deep).snapshot);
    EXPECT_EQ(TessalConnectionBalancePresentation::badge(state(deep), "en", false), "No key limit");
    EXPECT_EQ(f.time.pending(), std::vector<double>{60});
}

TEST_F(ConnectionBalances, AnUnreadableOrMissingKeyBlocksWithoutARequest) {
    f.keyringLocked = true;
    begin(deep.id);
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::credentialUnavailable);
    EXPECT_EQ(TessalConnectionBalancePresentation::explanation(state(deep)),
              "Could not access the saved API key. Unlock the keyring or check this connection, then retry.");
    f.keyringLocked = false;
    // A key of nothing but white space counts as missing. Like the locked keyring, it stops the
    // work before the repository is called and leaves no wait behind.
    f.keys[deep.id] = " \n";
    f.model->beginRefresh(deep.id, true);
    f.drain();
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::missingKey);
    EXPECT_EQ(f.repository->requests, 0);
    EXPECT_TRUE(f.time.pending().empty());
}

TEST_F(ConnectionBalances, ABalanceTurnsStaleAfter120SecondsAndWhenDatedAhead) {
    struct Row {
        double age;
        bool stale;
    };
    f.model->configure({deep}, std::nullopt);
    f.model->start();
    // The limit is inclusive: 120 seconds is still fresh and 121 is stale. An age of -1 dates the
    // balance one second ahead of the clock, which also counts as stale.
    for (const Row row : {Row{120, false}, Row{121, true}, Row{-1, true}}) {
        SCOPED_TRACE(row.age);
        // The clock stands still in this test; the age comes from dating the answer back from now.
        f.repository->answers.push_back([this, row] { return usd("1", f.time.current.addingSeconds(-row.age)); });
        f.model->beginRefresh(deep.id, true);
        f.drain();
        EXPECT_EQ(f.model->isStale(deep.id), row.stale);
    }
}

TEST_F(ConnectionBalances, ShutDownActsOnceAndEndsEverything) {
    f.holdRequests = true;
    begin(deep.id);
    f.model->shutdown(false);
    f.model->shutdown(false);
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::idle);
    // The request held since before the shutdown may still run, but its result must not reach the
    // state.
    f.release();
    f.model->start();
    f.model->configure({router}, router.id);
    f.model->beginRefresh(deep.id, true);
    f.model->responseCompleted(deep.id);
    f.model->credentialChanged(deep.id);
    f.drain();
    // The one request is the one begun before the shutdown. None of the calls made after it adds
    // another or leaves a wait.
    EXPECT_EQ(f.repository->requests, 1);
    EXPECT_TRUE(f.time.pending().empty());
    EXPECT_EQ(state(deep).phase.kind, PhaseKind::idle);
}

TEST_F(ConnectionBalances, TheCardsListFetchableConnectionsInSavedOrderWithTheirTexts) {
    const auto openAI = openAIProfile();
    f.repository->answers.push_back([this] { return usd("12.50", f.time.current); });
    // The connection that cannot be fetched stands between the other two, so the two cards show
    // both that it is skipped and that the saved order is kept, with the active connection last.
    f.model->configure({router, openAI, deep}, deep.id);
    f.model->start();
    f.drain();
    const auto cards = f.model->cards();
    ASSERT_EQ(cards.size(), 2);
    const auto first = cards[0].toMap();
    const auto second = cards[1].toMap();
    EXPECT_EQ(first["name"].toString(), "Router");
    // The router is not active and was never fetched, so its card has no snapshot to show.
    EXPECT_EQ(first["badge"].toString(), "Balance unavailable");
    EXPECT_FALSE(first["hasSnapshot"].toBool());
    EXPECT_EQ(second["badge"].toString(), QString::fromUtf8("USD\u00A012.50"));
    EXPECT_EQ(second["scope"].toString(), "Account balance");
    EXPECT_TRUE(second["canRefresh"].toBool());
    EXPECT_TRUE(second["hasBilling"].toBool());
}

}  // namespace
}  // namespace tessal::test
