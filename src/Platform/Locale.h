#pragma once

// The user's languages and locale number formatting (ICU). Every formatter of the
// interface takes the interface language ("en", "tr", "uk") and never falls back to the
// root locale. Its neighbours: Collation.h (order and search), ByteCountFormat.h,
// DateLabels.h, PluralRules.h, MoneyFormat.h; Text.h for language-independent text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {
class Decimal;
}

namespace tessal::locale {

// The ICU locale identifier of an interface language: the code as given ("en", "tr",
// "uk", also "tr_TR"), English when empty, so that nothing formats in the root locale.
std::string interfaceLocaleId(std::string_view language);

// The user's preferred languages in order, from LANGUAGE (colon list), then LC_ALL,
// LC_MESSAGES, LANG; encoding and modifier stripped ("tr_TR.UTF-8@x" -> "tr_TR");
// "C" and "POSIX" skipped. Empty when none is set.
std::vector<std::string> preferredLanguages();

// Formats a number as the locale writes it ("1,234.5" in "en", "1.234,5" in "tr").
std::string formatInteger(long long value, std::string_view localeId, bool grouping = false);
std::string formatDouble(double value, int fractionDigits, std::string_view localeId, bool grouping = false);
// An exact decimal with at least `minimumFractionDigits` and at most
// `maximumFractionDigits` digits after the separator (more are rounded half to even),
// never through a double. None for notANumber. For money use MoneyFormat.h.
std::optional<std::string> formatDecimal(const Decimal& value, int minimumFractionDigits, int maximumFractionDigits,
                                         std::string_view localeId, bool grouping = false);

}  // namespace tessal::locale
