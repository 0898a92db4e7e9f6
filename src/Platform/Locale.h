#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessal::locale {

// The user's preferred languages in order, from LANGUAGE (colon list), then LC_ALL,
// LC_MESSAGES, LANG; encoding and modifier stripped ("tr_TR.UTF-8@x" -> "tr_TR");
// "C" and "POSIX" skipped. Empty when none is set.
std::vector<std::string> preferredLanguages();

// Formats a number as the locale writes it ("1,234.5" in "en", "1.234,5" in "tr").
std::string formatInteger(long long value, std::string_view localeId, bool grouping = false);
std::string formatDouble(double value, int fractionDigits, std::string_view localeId, bool grouping = false);

}  // namespace tessal::locale
