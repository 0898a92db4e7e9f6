/*
 * Turns numbers into text the way a given language writes them, and works out from the environment
 * which languages the user prefers. Integers and doubles share one path: a formatter is looked up
 * or built in a per-thread store, then applied at once. Decimals take their own path, from their
 * text through a formatter built for the call. When ICU reports a failure, both paths fall back to
 * plain, unlocalised digits instead of throwing.
 */
#include "Platform/Locale.h"

#include <unicode/numberformatter.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>

#include "Platform/Decimal.h"
#include "Platform/Text.h"

namespace tessal::locale {
namespace {

// "tr_TR.UTF-8@euro" -> "tr_TR"; "" for C and POSIX.
std::string stripped(std::string_view value) {
    // The suffix is cut before the comparison, so "C.UTF-8" also comes out as "". Without a "." or
    // "@" the whole value is kept.
    std::string result(value.substr(0, value.find_first_of(".@")));
    if (result == "C" || result == "POSIX") return {};
    return result;
}

// A formatter is kept for each locale and form a thread asked for: ICU works out a new
// one's patterns on its first numbers, which costs a streamed reply's elapsed line more
// than the line itself.
const icu::number::LocalizedNumberFormatter& formatter(std::string_view localeId, bool grouping, int fractionDigits) {
    struct Kept {
        std::string localeId;
        bool grouping;
        int fractionDigits;
        icu::number::LocalizedNumberFormatter format;
    };
    // A deque, because adding at the back and dropping the front leave references to the other
    // entries valid. A returned formatter lasts until its own entry is dropped, so use it at once
    // rather than store it.
    thread_local std::deque<Kept> kept;
    for (const Kept& entry : kept) {
        if (entry.localeId == localeId && entry.grouping == grouping && entry.fractionDigits == fractionDigits)
            return entry.format;
    }
    // A few languages and forms at most; the oldest goes if a caller asks for many.
    if (kept.size() >= 16) kept.pop_front();
    auto settings = icu::number::NumberFormatter::with().grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF);
    // A negative count, as formatInteger passes, leaves ICU's default precision in place.
    if (fractionDigits >= 0) {
        settings = settings.precision(icu::number::Precision::fixedFraction(fractionDigits));
    }
    kept.push_back({std::string(localeId), grouping, fractionDigits,
                    settings.locale(icu::Locale(interfaceLocaleId(localeId).c_str()))});
    return kept.back().format;
}

// `integral` chooses which number is read: `whole` when true, `value` when false; the other is
// ignored.
std::string render(const icu::number::LocalizedNumberFormatter& format, double value, bool integral, long long whole) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = integral ? format.formatInt(whole, status) : format.formatDouble(value, status);
    std::string out;
    if (U_FAILURE(status)) return integral ? std::to_string(whole) : std::to_string(value);
    formatted.toString(status).toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> result;
    if (const char* languages = std::getenv("LANGUAGE"); languages && *languages) {
        for (const auto& piece : text::split(languages, ":")) {
            auto value = stripped(piece);
            if (!value.empty()) result.push_back(value);
        }
        // A LANGUAGE that holds only "C" or "POSIX" entries yields nothing and falls through to
        // the variables below.
        if (!result.empty()) return result;
    }
    // The first variable that is set and not empty decides, even when it names no language:
    // LC_ALL=C with LANG=tr_TR gives an empty list.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            auto language = stripped(value);
            if (!language.empty()) result.push_back(language);
            return result;
        }
    }
    return result;
}

std::string interfaceLocaleId(std::string_view language) {
    return language.empty() ? std::string("en") : std::string(language);
}

std::string formatInteger(long long value, std::string_view localeId, bool grouping) {
    return render(formatter(localeId, grouping, -1), 0, true, value);
}

std::string formatDouble(double value, int fractionDigits, std::string_view localeId, bool grouping) {
    return render(formatter(localeId, grouping, fractionDigits), value, false, 0);
}

std::optional<std::string> formatDecimal(const Decimal& value, int minimumFractionDigits, int maximumFractionDigits,
                                         std::string_view localeId, bool grouping) {
    if (value.isNaN()) return std::nullopt;
    const int minimum = std::clamp(minimumFractionDigits, 0, 999);
    // The minimum is the lower bound here, so a request for 4 to 2 digits becomes 4 to 4.
    const int maximum = std::clamp(maximumFractionDigits, minimum, 999);
    const auto format = icu::number::NumberFormatter::with()
                            .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
                            .precision(icu::number::Precision::minMaxFraction(minimum, maximum))
                            .roundingMode(UNUM_ROUND_HALFEVEN)
                            .locale(icu::Locale(interfaceLocaleId(localeId).c_str()));
    // Passing the decimal as text avoids the rounding a double would bring.
    const std::string plain = value.text();
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = format.formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status);
    std::string out;
    formatted.toString(status).toUTF8String(out);
    // One check covers both calls, since ICU functions leave a failed status as it is.
    if (U_FAILURE(status)) return plain;
    return out;
}

}  // namespace tessal::locale
