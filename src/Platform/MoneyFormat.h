#pragma once

// Money amounts (balances, prices, costs) in the interface language, exact to the last
// digit: the Decimal's digits are formatted as text, never through a double. For a plain
// decimal number without a currency use Locale.h's formatDecimal.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Decimal.h"

namespace tessal::locale {

// The amount in the language's currency pattern with the currency code itself as the
// symbol: "USD 1,234.50" (en), "USD 1.234,50" (tr), "1 234,50 USD" (uk), with the
// language's no-break spaces. At least `minimumFractionDigits` and at most
// `maximumFractionDigits` digits after the separator; more are rounded half to even. The
// code is shown as given (not upper-cased, any length); without a code, the number alone.
// None for notANumber; the code, a space and the plain decimal text if ICU cannot format.
std::optional<std::string> formatMoney(const Decimal& amount, std::string_view currencyCode, std::string_view language,
                                       int minimumFractionDigits = 2, int maximumFractionDigits = 8);

}  // namespace tessal::locale
