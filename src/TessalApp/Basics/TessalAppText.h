#pragma once

// The application's own texts: the string tables of the application bundle, looked up
// in the saved language with the English text as fallback. Views go through
// TessalAppLocalization, which also tells them when the language changes.

#include <string>
#include <string_view>

#include "TessalLocalization/TessalLocalizedBundle.h"

namespace tessal::TessalAppText {

// The bundle "Tessal_Tessal.bundle", located once per process.
const TessalLocalizedBundle& bundle();

std::string string(std::string_view key, std::string_view fallback);

// The text of `key` that follows `count` in `language` ("en", "tr" or "uk"): the form of
// the count's plural category ("key#one", "key#few"...), else the language's "other"
// form, else the language's plain text of `key`, else `one` or `other` (English), with
// "%d" replaced by the count as the language writes it, grouped ("1,234", "1.234").
std::string plural(std::string_view key, long long count, std::string_view one, std::string_view other,
                   std::string_view language);

// "%d/%d decisions · %d actions performed", filled in order.
std::string automationDecisionCounts(int decisions, int total, int actions);

}  // namespace tessal::TessalAppText
