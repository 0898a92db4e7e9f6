/*
 * Converts a connection's generation settings to editable field texts and back. The constructor
 * fills the texts from a ModelSettings, and settings() parses them again, checking the thinking
 * choice first and then the fields in order, so the first failure is the one thrown. An absent
 * value and an empty text stand for each other in both directions. Number ranges are not checked
 * here. Error messages keep their label as a shown text rather than a finished string, so they are
 * worded when read.
 */
#include "TessalApp/Models/TessalModelSettingsDraft.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

namespace {

// A level wins over the plain on/off flag when both are set. For enabled and disabled the level is
// a filler: settings() reads it only for Kind::level. With neither value set, the default choice
// is returned.
TessalModelThinkingChoice choiceOf(const ModelSettings& settings) {
    if (settings.thinkingLevel) return {TessalModelThinkingChoice::Kind::level, *settings.thinkingLevel};
    if (settings.thinking) {
        return {
            *settings.thinking ? TessalModelThinkingChoice::Kind::enabled : TessalModelThinkingChoice::Kind::disabled,
            TessalModelThinkingLevel::low};
    }
    return {};
}

// The lambda owns copies of the key, the fallback and the label, since it runs later, when the
// message is read. Both the sentence and the field name in it are then looked up anew.
TessalShownText labelled(std::string key, std::string fallback, const TessalShownText& label) {
    return TessalShownText::made([key = std::move(key), fallback = std::move(fallback), label] {
        return TessalAppText::bundle().format(key, fallback, {label.text()});
    });
}

// Created once and kept for the life of the process, so decimal() reads a point as the separator
// whatever locale the process has set.
locale_t cLocale() {
    static locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

}  // namespace

TessalModelSettingsDraft::TessalModelSettingsDraft(const ModelSettings& settings)
    : thinking(choiceOf(settings)), responseSpeed(settings.responseSpeed) {
    if (settings.contextTokens) budget.contextTokens = std::to_string(*settings.contextTokens);
    if (settings.maxOutputTokens) budget.maxOutputTokens = std::to_string(*settings.maxOutputTokens);
    if (settings.temperature) sampling.temperature = decimalText(*settings.temperature);
    if (settings.topP) sampling.topP = decimalText(*settings.topP);
}

// An unverified support offers no reliable list to compare with, so the choice then passes
// unchecked; otherwise it must be among the offered ones.
ModelSettings TessalModelSettingsDraft::settings(const TessalModelThinkingSupport& support,
                                                 bool includesSampling) const {
    if (support.kind() != TessalModelThinkingSupport::Kind::unverified) {
        const auto choices = TessalModelThinkingChoice::available(support);
        if (std::find(choices.begin(), choices.end(), thinking) == choices.end())
            throw TessalModelSettingsInputError(TessalShownText::key(
                "appSettingsThinkingSelectionUnavailable", "Choose an available thinking option for this model."));
    }
    ModelSettings result;
    result.contextTokens =
        integer(budget.contextTokens, TessalShownText::key("appSettingsContextTokens", "Context tokens"));
    result.maxOutputTokens = integer(budget.maxOutputTokens,
                                     TessalShownText::key("appSettingsMaxResponseTokens", "Maximum response tokens"));
    if (includesSampling) {
        result.temperature =
            decimal(sampling.temperature, TessalShownText::key("appSettingsTemperature", "Temperature"));
        result.topP = decimal(sampling.topP, TessalShownText::key("appSettingsTopP", "Top P"));
    }
    // At most one of thinking and thinkingLevel is written, and automatic leaves both absent.
    switch (thinking.kind) {
        case TessalModelThinkingChoice::Kind::automatic:
            break;
        case TessalModelThinkingChoice::Kind::enabled:
            result.thinking = true;
            break;
        case TessalModelThinkingChoice::Kind::disabled:
            result.thinking = false;
            break;
        case TessalModelThinkingChoice::Kind::level:
            result.thinkingLevel = thinking.level;
            break;
    }
    result.responseSpeed = responseSpeed;
    return result;
}

std::optional<std::int64_t> TessalModelSettingsDraft::integer(std::string_view text, const TessalShownText& label) {
    const std::string value = text::trimmed(text);
    if (value.empty()) return std::nullopt;
    // Never returns normally; the declared return type only lets the callers write `return
    // fail()`.
    auto fail = [&]() -> std::optional<std::int64_t> {
        throw TessalModelSettingsInputError(
            labelled("appSettingsIntegerRequired", "%@ must be a whole number.", label));
    };
    // from_chars takes a minus but refuses a plus, so the sign is read here.
    std::string_view digits = value;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // One sign at most has been removed, so "+-5" fails here on its minus, as do a lone "-" and "1
    // 000".
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fail();
    // The magnitude as unsigned, so that the int64 minimum still reads.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return fail();
    constexpr auto maximum = static_cast<std::uint64_t>(INT64_MAX);
    // The negative range reaches one further than the positive. For "-9223372036854775808" the
    // magnitude is maximum + 1, which has no positive int64 to negate, so INT64_MIN is returned
    // directly.
    if (negative) {
        if (magnitude > maximum + 1) return fail();
        return magnitude == maximum + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maximum) return fail();
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> TessalModelSettingsDraft::decimal(std::string_view text, const TessalShownText& label) {
    const std::string value = text::trimmed(text);
    if (value.empty()) return std::nullopt;
    char* end = nullptr;
    // The whole trimmed text must be consumed: "0,7" stops at the comma and is refused. "inf" is
    // consumed whole, but fails the finite check.
    const double number = ::strtod_l(value.c_str(), &end, cLocale());
    // An underflow (1e-400) reads as 0; an overflow is an infinity and fails below.
    if (end != value.c_str() + value.size() || !std::isfinite(number))
        throw TessalModelSettingsInputError(
            labelled("appSettingsDecimalRequired", "%@ must be a number, such as 0.7.", label));
    return number;
}

std::string TessalModelSettingsDraft::decimalText(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // A whole number such as 1 prints as "1" and becomes "1.0", while 0.7 and 1e+22 already hold a
    // point or an exponent. The "n" keeps "inf" and "nan" from getting a suffix.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace tessal
