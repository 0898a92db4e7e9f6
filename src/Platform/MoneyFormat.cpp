/*
 * Lets ICU lay out the amount's exact decimal text around a placeholder currency, then puts the
 * caller's code in the placeholder's place. Without a code the work goes to formatDecimal. If ICU
 * fails at any step, the result is the code and the plain text, neither rounded nor grouped.
 */
#include "Platform/MoneyFormat.h"

#include <unicode/currunit.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "Platform/Locale.h"
#include "Platform/Text.h"

namespace tessal::locale {
namespace {

// ICU's code for "no currency": formatted with the code as symbol, it stands where the
// caller's code goes, whatever that code is.
constexpr std::string_view kMoneyPlaceholder = "XXX";

}  // namespace

std::optional<std::string> formatMoney(const Decimal& amount, std::string_view currencyCode, std::string_view language,
                                       int minimumFractionDigits, int maximumFractionDigits) {
    if (amount.isNaN()) return std::nullopt;
    if (currencyCode.empty())
        return formatDecimal(amount, minimumFractionDigits, maximumFractionDigits, language, true);
    const std::string plain = amount.text();
    const std::string fallback = std::string(currencyCode) + " " + plain;
    // ICU accepts 0 to 999 fraction digits, and the maximum may not be below the minimum: 4 and 2
    // become 4 and 4.
    const int minimum = std::clamp(minimumFractionDigits, 0, 999);
    const int maximum = std::clamp(maximumFractionDigits, minimum, 999);

    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit placeholder(u"XXX", status);
    if (U_FAILURE(status)) return fallback;
    const auto format = icu::number::NumberFormatter::with()
                            .unit(placeholder)
                            .unitWidth(UNUM_UNIT_WIDTH_ISO_CODE)
                            .precision(icu::number::Precision::minMaxFraction(minimum, maximum))
                            .roundingMode(UNUM_ROUND_HALFEVEN)
                            .locale(icu::Locale(interfaceLocaleId(language).c_str()));
    // ICU calls do nothing once status holds a failure, so the one check after toString covers
    // both steps.
    auto formatted = format.formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status);
    std::string out;
    formatted.toString(status).toUTF8String(out);
    // Without the placeholder in the text there is nowhere to put the code, and the amount would
    // appear without its currency.
    if (U_FAILURE(status) || out.find(kMoneyPlaceholder) == std::string::npos) return fallback;
    return text::replacingAll(out, kMoneyPlaceholder, currencyCode);
}

}  // namespace tessal::locale
