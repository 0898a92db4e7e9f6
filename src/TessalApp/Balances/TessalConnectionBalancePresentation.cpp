/*
 * Turns a connection's balance state into user-facing text without keeping any state. badge()
 * gives the short form and builds on value(), which joins the results of amount(); explanation()
 * gives the long form and takes failure texts from message(). Amounts that can't be shown fall
 * back to the same "unavailable" text instead of an error.
 */
#include "TessalApp/Balances/TessalConnectionBalancePresentation.h"

#include "Platform/MoneyFormat.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalConnectionBalancePresentation {
namespace {

// Counted in Unicode scalars, not bytes: sixteen three-byte characters take 48 bytes and still
// pass.
constexpr std::size_t kMaximumCurrencyCharacters = 16;

std::string unavailable() { return TessalAppText::string("balanceUnavailable", "Balance unavailable"); }

// The unsupported case leaves the switch for the text at the end, so the function returns a text
// for every value, and a new enumerator without a case would be described as unsupported.
std::string supportDescription(TessalConnectionBalanceSupport support) {
    switch (support) {
        case TessalConnectionBalanceSupport::local:
            return TessalAppText::string("balanceLocalDescription",
                                         "Automatic balance checking is unavailable for this local connection.");
        case TessalConnectionBalanceSupport::unsupported:
            break;
        case TessalConnectionBalanceSupport::dashboardOnly:
            return TessalAppText::string("balanceDashboardDescription",
                                         "This connection has no supported balance endpoint for its API key. Open "
                                         "billing to check remaining credit.");
        case TessalConnectionBalanceSupport::openRouter:
            return TessalAppText::string(
                "balanceOpenRouterDescription",
                "Remaining spending allowance for this OpenRouter API key. Account credit may differ.");
        case TessalConnectionBalanceSupport::deepSeek:
            return TessalAppText::string("balanceDeepSeekDescription",
                                         "Account balance reported by DeepSeek. Currencies are shown separately.");
    }
    return TessalAppText::string("balanceUnsupportedDescription",
                                 "Automatic balance checks are not available for this provider.");
}

}  // namespace

bool isDisplayableCurrency(std::string_view currency) {
    // Validity is checked before the loop decodes the scalars.
    if (currency.empty() || !text::isValidUtf8(currency)) return false;
    std::size_t count = 0;
    for (const text::Utf8Scalar scalar : text::Utf8Scalars(currency)) {
        // Cc and Cf: control codes, and the bidirectional marks, embeddings and isolates.
        if (text::isControl(scalar.value) || ++count > kMaximumCurrencyCharacters) return false;
    }
    return true;
}

// The currency is checked before it reaches the formatter, and a formatter that yields nothing
// gives the same fallback, so callers always get a text.
std::string amount(const TessalConnectionBalanceAmount& amount, std::string_view language) {
    if (amount.amount.isNaN() || !isDisplayableCurrency(amount.currency)) return unavailable();
    return locale::formatMoney(amount.amount, amount.currency, language, 2, 8).value_or(unavailable());
}

// One amount that can't be shown replaces only its own part of the list; the others stay readable.
std::string value(const TessalConnectionBalanceSnapshot& snapshot, std::string_view language) {
    if (snapshot.amounts.empty()) return unavailable();
    std::string joined;
    for (const auto& each : snapshot.amounts) {
        if (!joined.empty()) joined += " \u00B7 ";
        joined += amount(each, language);
    }
    // The label goes round the whole joined text once, so amounts A and B become "Key A · B", not
    // two labelled parts.
    if (snapshot.scope == TessalConnectionBalanceScope::keyAllowance)
        return TessalAppText::bundle().format("balanceKeyAllowanceCompact", "Key %@", {joined});
    return joined;
}

// The order of the tests sets the priority. A missing key or a key without a limit hides even an
// existing snapshot, because an old figure would mislead there. Other failures keep the last
// snapshot on view: with a snapshot reading X, a failed connection shows X, or "Last: X" once the
// caller says it is stale.
std::string badge(const TessalConnectionBalanceState& state, std::string_view language, bool isStale) {
    using Kind = TessalConnectionBalancePhase::Kind;
    using Error = TessalConnectionBalanceError::Kind;
    // A missing key can arrive as a phase of its own or as a failure kind; both give the same
    // badge.
    if (state.phase.kind == Kind::missingKey || state.phase.isFailed(Error::missingKey))
        return TessalAppText::string("balanceAddAPIKey", "Add API key");
    if (state.phase.isFailed(Error::noKeyLimit)) return TessalAppText::string("balanceNoKeyLimit", "No key limit");
    if (state.snapshot) {
        const std::string shown = value(*state.snapshot, language);
        return isStale ? TessalAppText::bundle().format("balanceLastKnown", "Last: %@", {shown}) : shown;
    }
    // Reached only without a snapshot, so a routine refresh doesn't replace a known balance with
    // the checking text.
    if (state.phase.kind == Kind::refreshing) return TessalAppText::string("balanceUpdating", "Checking balance…");
    return unavailable();
}

// The unsupported text is shared with supportDescription(), so the card words it alike whether it
// comes from the support kind or from a failure. A failed connection leaves the switch and takes
// the final return.
std::string message(TessalConnectionBalanceError::Kind error) {
    using Error = TessalConnectionBalanceError::Kind;
    switch (error) {
        case Error::unsupported:
            return supportDescription(TessalConnectionBalanceSupport::unsupported);
        case Error::missingKey:
            return TessalAppText::string("balanceMissingKeyDescription",
                                         "Add an API key to this connection to check its balance.");
        case Error::authenticationFailed:
            return TessalAppText::string("balanceAuthenticationFailed",
                                         "The provider rejected access. Check this connection's API key, then "
                                         "refresh.");
        case Error::rateLimited:
            return TessalAppText::string("balanceRateLimited",
                                         "The provider limited balance requests. Tessal will retry later.");
        case Error::temporarilyUnavailable:
            return TessalAppText::string("balanceTemporarilyUnavailable",
                                         "Balance checking is temporarily unavailable. Tessal will retry later.");
        case Error::noKeyLimit:
            return TessalAppText::string(
                "balanceNoKeyLimitDescription",
                "This key has no spending limit. Its account balance is not exposed by this endpoint.");
        case Error::invalidResponse:
            return TessalAppText::string("balanceInvalidResponse",
                                         "Could not read a valid balance from the provider. Try refreshing.");
        case Error::connectionFailed:
            break;
    }
    return TessalAppText::string("balanceConnectionFailed",
                                 "Could not refresh the balance. Check your connection; Tessal will retry later.");
}

// Idle, refreshing and ready share one text that depends only on the support kind, so the line
// stays the same while a refresh runs and succeeds. An unreadable saved key is worded apart from a
// missing one, since the user has to unlock or check something, not add a key.
std::string explanation(const TessalConnectionBalanceState& state) {
    using Kind = TessalConnectionBalancePhase::Kind;
    switch (state.phase.kind) {
        case Kind::idle:
        case Kind::refreshing:
        case Kind::ready:
            return supportDescription(state.support);
        case Kind::missingKey:
            return message(TessalConnectionBalanceError::Kind::missingKey);
        case Kind::credentialUnavailable:
            return TessalAppText::string(
                "balanceCredentialUnavailable",
                "Could not access the saved API key. Unlock the keyring or check this connection, then retry.");
        case Kind::failed:
            break;
    }
    // The error field is read only here, for the failed phase; the other phases are answered above
    // without looking at it.
    return message(state.phase.error);
}

}  // namespace tessal::TessalConnectionBalancePresentation
