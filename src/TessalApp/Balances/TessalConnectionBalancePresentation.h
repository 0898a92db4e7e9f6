#pragma once

// The texts of a connection's billing card: the formatted amounts, the badge and the
// explanation line, in the interface language. Pure functions over balance states;
// the stale rule is the balances model's.

#include <string>
#include <string_view>

#include "TessalApp/Balances/TessalConnectionBalanceState.h"

namespace tessal::TessalConnectionBalancePresentation {

// A currency text the provider sent that may be shown: 1 to 16 characters of valid
// UTF-8 with no control or format character (so no bidirectional control).
bool isDisplayableCurrency(std::string_view currency);

// `language` is "en", "tr" or "uk". "Balance unavailable" for an amount that is not a
// number or whose currency may not be shown.
std::string amount(const TessalConnectionBalanceAmount& amount, std::string_view language);
// Every amount in the provider's order, joined by " · "; "Key %@" around a key allowance.
std::string value(const TessalConnectionBalanceSnapshot& snapshot, std::string_view language);
std::string badge(const TessalConnectionBalanceState& state, std::string_view language, bool isStale);
std::string message(TessalConnectionBalanceError::Kind error);
std::string explanation(const TessalConnectionBalanceState& state);

}  // namespace tessal::TessalConnectionBalancePresentation
