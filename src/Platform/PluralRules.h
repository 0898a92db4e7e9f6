#pragma once

// The plural category of a count in the interface language (CLDR rules through ICU), for
// choosing among the string tables' plural forms: English and Turkish have "one" and
// "other", Ukrainian "one", "few", "many" and "other". For writing the number itself use
// Locale.h.

#include <string_view>

namespace tessal::locale {

enum class PluralCategory { zero, one, two, few, many, other };

// "zero", "one", "two", "few", "many", "other": the names the string tables use.
std::string_view toRaw(PluralCategory category);

// `language`: "en", "tr", "uk" (English when empty). Ukrainian: 1, 21 one; 2 to 4, 22 few;
// 0, 5 to 20, 11 to 14 many.
PluralCategory pluralCategory(long long count, std::string_view language);
// A number as shown with exactly `fractionDigits` digits after the separator: the visible
// fraction counts, so 1 is "one" but "1.0" is "other" in English.
PluralCategory pluralCategory(double value, int fractionDigits, std::string_view language);

}  // namespace tessal::locale
