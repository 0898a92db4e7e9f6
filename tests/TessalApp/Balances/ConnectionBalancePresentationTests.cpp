/*
 * Checks the texts shown for a balance: single amounts, joined values, the badge and the
 * explanation. The functions are called directly on snapshots and states built by hand, so no
 * model, clock or request takes part. Most calls name their language, but explanation() takes
 * none, so the fixture stores English as the language setting.
 */
#include <gtest/gtest.h>

#include "Platform/UserDefaults.h"
#include "TessalApp/Balances/TessalConnectionBalancePresentation.h"
#include "TessalApp/Support/AppTestSupport.h"

namespace tessal::test {
namespace {

namespace Presentation = TessalConnectionBalancePresentation;
using ErrorKind = TessalConnectionBalanceError::Kind;
using PhaseKind = TessalConnectionBalancePhase::Kind;

class ConnectionBalancePresentation : public ::testing::Test {
protected:
    ConnectionBalancePresentation() {
        ensureQtApplication();
        defaults_->setString("TessalLanguage", "en");
        UserDefaults::setStandard(defaults_);
    }
    // The defaults are shared by the whole process and must not outlast the test that set them.
    ~ConnectionBalancePresentation() override { UserDefaults::setStandard(nullptr); }

    std::shared_ptr<UserDefaults> defaults_ = UserDefaults::inMemory();
};

// The result of parse is used without a check, so the value must be a valid decimal. Amounts that
// are not a number are built by hand instead.
TessalConnectionBalanceAmount amountOf(std::string currency, std::string value) {
    return {std::move(currency), *Decimal::parse(value)};
}

TEST_F(ConnectionBalancePresentation, AmountsKeepEveryDigitInEachLanguage) {
    struct Row {
        const char* language;
        const char* value;
        const char* expected;
    };
    // At least two decimals are shown, so 12.5 becomes 12.50, and the long value keeps all 20
    // digits, more than a double can hold. Turkish swaps the two separators; Ukrainian groups with
    // no-break spaces and puts the currency last. The value 0.000000001 has nine decimals and
    // shows as 0.00.
    for (const Row row : {
             Row{"en", "12.5", "USD\u00A012.50"},
             Row{"en", "123456789012.12345678", "USD\u00A0123,456,789,012.12345678"},
             Row{"tr", "123456789012.12345678", "USD\u00A0123.456.789.012,12345678"},
             Row{"uk", "123456789012.12345678", "123\u00A0456\u00A0789\u00A0012,12345678\u00A0USD"},
             Row{"en", "0.000000001", "USD\u00A00.00"},
         }) {
        SCOPED_TRACE(std::string(row.language) + " " + row.value);
        EXPECT_EQ(Presentation::amount(amountOf("USD", row.value), row.language), row.expected);
    }
}

TEST_F(ConnectionBalancePresentation, OnlyAShortPrintableCurrencyIsShown) {
    struct Row {
        std::string currency;
        bool shown;
    };
    // Sixteen characters pass and seventeen do not. Angle brackets are printable and pass, while
    // marks that change the text direction, line breaks and the empty string fail. The last row is
    // not valid UTF-8: C3 opens a two-byte character, but 28 cannot continue one.
    for (const Row& row : {
             Row{"CNY", true},
             Row{std::string(16, 'A'), true},
             Row{std::string(17, 'A'), false},
             Row{"<b>", true},
             Row{"<b>\u202E", false},
             Row{"US\u2066D", false},
             Row{"U\u200FSD", false},
             Row{"US\nD", false},
             Row{"", false},
             Row{"\xC3\x28", false},
         }) {
        SCOPED_TRACE(row.currency);
        EXPECT_EQ(Presentation::isDisplayableCurrency(row.currency), row.shown);
        // The value 1 is valid in every row, so the currency alone decides: the fallback text
        // appears exactly when the currency cannot be shown.
        EXPECT_EQ(Presentation::amount(amountOf(row.currency, "1"), "en") == "Balance unavailable", !row.shown);
    }
    // The other way round, a good currency does not help an amount that is not a number.
    EXPECT_EQ(Presentation::amount({"USD", Decimal::notANumber()}, "en"), "Balance unavailable");
}

TEST_F(ConnectionBalancePresentation, AValueJoinsCurrenciesAndMarksAKeyAllowance) {
    // The amount in the middle is not a number. It keeps its place with the fallback text and does
    // not hide its neighbours.
    TessalConnectionBalanceSnapshot snapshot{
        {amountOf("CNY", "10"), {"USD", Decimal::notANumber()}, amountOf("USD", "2")},
        TessalConnectionBalanceScope::account,
        {}};
    EXPECT_EQ(Presentation::value(snapshot, "en"), "CNY\u00A010.00 \u00B7 Balance unavailable \u00B7 USD\u00A02.00");
    snapshot.amounts = {amountOf("USD", "4")};
    // A key allowance is a spending limit and not money in the account, so the value is marked
    // with "Key".
    snapshot.scope = TessalConnectionBalanceScope::keyAllowance;
    EXPECT_EQ(Presentation::value(snapshot, "en"), "Key USD\u00A04.00");
    // With no amounts the fallback stands alone, without the "Key" mark, although the scope is
    // still the key allowance.
    snapshot.amounts.clear();
    EXPECT_EQ(Presentation::value(snapshot, "en"), "Balance unavailable");
}

TEST_F(ConnectionBalancePresentation, BadgeAndExplanationFollowThePhase) {
    const TessalConnectionBalanceSnapshot snapshot{
        {amountOf("USD", "12.5")}, TessalConnectionBalanceScope::account, {}};
    struct Row {
        TessalConnectionBalancePhase phase;
        bool hasSnapshot;
        bool stale;
        const char* badge;
        const char* explanation;
    };
    const auto failed = [](ErrorKind kind) { return TessalConnectionBalancePhase::failed(kind); };
    // The badge keeps showing the last balance during a refresh, and adds "Last:" when it is
    // stale. A missing key hides the balance even when there is a snapshot. A missing key can
    // arrive as its own phase or as a failure, and both must read the same. While idle, refreshing
    // or ready, the explanation describes the provider; otherwise it describes the problem.
    const Row rows[] = {
        {{PhaseKind::idle},
         false,
         false,
         "Balance unavailable",
         "Account balance reported by DeepSeek. Currencies are shown separately."},
        {{PhaseKind::refreshing},
         false,
         false,
         "Checking balance\u2026",
         "Account balance reported by DeepSeek. Currencies are shown separately."},
        {{PhaseKind::refreshing},
         true,
         false,
         "USD\u00A012.50",
         "Account balance reported by DeepSeek. Currencies are shown separately."},
        {{PhaseKind::ready},
         true,
         true,
         "Last: USD\u00A012.50",
         "Account balance reported by DeepSeek. Currencies are shown separately."},
        {{PhaseKind::missingKey},
         true,
         false,
         "Add API key",
         "Add an API key to this connection to check its balance."},
        {{PhaseKind::credentialUnavailable},
         false,
         false,
         "Balance unavailable",
         "Could not access the saved API key. Unlock the keyring or check this connection, then retry."},
        {failed(ErrorKind::missingKey), false, false, "Add API key",
         "Add an API key to this connection to check its balance."},
        {failed(ErrorKind::noKeyLimit), false, false, "No key limit",
         "This key has no spending limit. Its account balance is not exposed by this endpoint."},
        {failed(ErrorKind::rateLimited), true, true, "Last: USD\u00A012.50",
         "The provider limited balance requests. Tessal will retry later."},
        {failed(ErrorKind::authenticationFailed), false, false, "Balance unavailable",
         "The provider rejected access. Check this connection's API key, then refresh."},
        {failed(ErrorKind::temporarilyUnavailable), false, false, "Balance unavailable",
         "Balance checking is temporarily unavailable. Tessal will retry later."},
        {failed(ErrorKind::invalidResponse), false, false, "Balance unavailable",
         "Could not read a valid balance from the provider. Try refreshing."},
        {failed(ErrorKind::connectionFailed), false, false, "Balance unavailable",
         "Could not refresh the balance. Check your connection; Tessal will retry later."},
        {failed(ErrorKind::unsupported), false, false, "Balance unavailable",
         "Automatic balance checks are not available for this provider."},
    };
    for (const auto& row : rows) {
        TessalConnectionBalanceState state;
        // The support stays the same in every row, so a change of explanation can only come from
        // the phase.
        state.support = TessalConnectionBalanceSupport::deepSeek;
        state.phase = row.phase;
        if (row.hasSnapshot) state.snapshot = snapshot;
        SCOPED_TRACE(row.badge);
        EXPECT_EQ(Presentation::badge(state, "en", row.stale), row.badge);
        EXPECT_EQ(Presentation::explanation(state), row.explanation);
    }
    // The phase keeps its default here, so the support alone picks the text. This state is reused,
    // as only its support changes.
    TessalConnectionBalanceState state;
    for (const auto& [support, text] : std::vector<std::pair<TessalConnectionBalanceSupport, std::string>>{
             {TessalConnectionBalanceSupport::local,
              "Automatic balance checking is unavailable for this local connection."},
             {TessalConnectionBalanceSupport::dashboardOnly,
              "This connection has no supported balance endpoint for its API key. Open billing to check remaining "
              "credit."},
             {TessalConnectionBalanceSupport::openRouter,
              "Remaining spending allowance for this OpenRouter API key. Account credit may differ."}}) {
        state.support = support;
        EXPECT_EQ(Presentation::explanation(state), text);
    }
}

}  // namespace
}  // namespace tessal::test
