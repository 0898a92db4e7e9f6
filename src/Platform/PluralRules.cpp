/*
 * Finds the plural category of a number by letting ICU format it and then applying the language's
 * rules to the formatted result. Both pluralCategory overloads differ only in the formatter they
 * build and in which of the two number arguments they fill; selectPlural does the rest. A failure
 * in ICU ends in the category "other", not in an exception.
 */
#include "Platform/PluralRules.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <string>

#include "Platform/Locale.h"

namespace tessal::locale {
namespace {

PluralCategory categoryFromKeyword(const icu::UnicodeString& keyword) {
    if (keyword == u"zero") return PluralCategory::zero;
    if (keyword == u"one") return PluralCategory::one;
    if (keyword == u"two") return PluralCategory::two;
    if (keyword == u"few") return PluralCategory::few;
    if (keyword == u"many") return PluralCategory::many;
    // "other" itself lands here, together with a keyword none of the tests knows.
    return PluralCategory::other;
}

PluralCategory selectPlural(std::string_view language, const icu::number::LocalizedNumberFormatter& format,
                            bool integral, long long count, double value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(interfaceLocaleId(language).c_str());
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status) || !rules) return PluralCategory::other;
    // The rules read the number as it is written (its visible fraction digits included).
    auto formatted = integral ? format.formatInt(count, status) : format.formatDouble(value, status);
    // Checked before the rules see the number, since a failed format holds nothing to select by.
    if (U_FAILURE(status)) return PluralCategory::other;
    const auto keyword = rules->select(formatted, status);
    if (U_FAILURE(status)) return PluralCategory::other;
    return categoryFromKeyword(keyword);
}

}  // namespace

std::string_view toRaw(PluralCategory category) {
    switch (category) {
        case PluralCategory::zero:
            return "zero";
        case PluralCategory::one:
            return "one";
        case PluralCategory::two:
            return "two";
        case PluralCategory::few:
            return "few";
        case PluralCategory::many:
            return "many";
        case PluralCategory::other:
            return "other";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "other";
}

PluralCategory pluralCategory(long long count, std::string_view language) {
    const auto format = icu::number::NumberFormatter::withLocale(icu::Locale(interfaceLocaleId(language).c_str()));
    return selectPlural(language, format, true, count, 0);
}

PluralCategory pluralCategory(double value, int fractionDigits, std::string_view language) {
    // ICU accepts 0 to 999 fraction digits and reports an error beyond that, which would turn the
    // answer into "other". With the clamp, -1 is treated as 0.
    const int digits = std::clamp(fractionDigits, 0, 999);
    const auto format = icu::number::NumberFormatter::with()
                            .precision(icu::number::Precision::fixedFraction(digits))
                            .locale(icu::Locale(interfaceLocaleId(language).c_str()));
    return selectPlural(language, format, false, 0, value);
}

}  // namespace tessal::locale
