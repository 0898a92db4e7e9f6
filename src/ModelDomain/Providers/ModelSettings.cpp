/*
 * Checks optional generation settings against their ranges and converts them to and from JSON. The
 * checks run in a fixed order and the first broken rule throws, so a caller sees one localized
 * message even when several fields are wrong. Decoding does not call validated(), so ranges are
 * tested only when a caller asks for it.
 */
#include "ModelDomain/Providers/ModelSettings.h"

#include <cmath>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Locale.h"
#include "TessalLocalization/TessalModelDomainText.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

// Numbers in settings messages follow the interface language's grouping.
std::string formattedBound(long long value) {
    // The language is resolved on each call, so a message follows the selection in force when the
    // check fails.
    TessalResourceLanguage language = resolved(tessalResourceLanguageSelection());
    return locale::formatInteger(value, toRaw(language), true);
}

[[noreturn]] void fail(std::string sentence) { throw ModelProviderError::invalidSettings(std::move(sentence)); }

}  // namespace

ModelSettings ModelSettings::validated() const { return validated(defaultMaximumContext, defaultMaximumOutput); }

ModelSettings ModelSettings::validated(std::int64_t maximumContext, std::int64_t maximumOutput) const {
    // Presence is tested, not the value: thinking set to false together with a level is also a
    // conflict.
    if (thinking && thinkingLevel) fail(TessalModelDomainText::settingsThinkingConflict());
    // Both limits are inclusive: with the default maximum, 2048 and 131072 pass while 2047 and
    // 131073 fail.
    if (contextTokens && (*contextTokens < smallestContext || *contextTokens > maximumContext)) {
        fail(TessalModelDomainText::settingsContextRange(formattedBound(smallestContext),
                                                         formattedBound(maximumContext)));
    }
    if (maxOutputTokens && (*maxOutputTokens < smallestOutput || *maxOutputTokens > maximumOutput)) {
        fail(TessalModelDomainText::settingsOutputRange(formattedBound(smallestOutput), formattedBound(maximumOutput)));
    }
    // The accepted range is stated and then negated, so NaN, which fails every ordered comparison,
    // is rejected.
    if (temperature && !(std::isfinite(*temperature) && *temperature >= 0 && *temperature <= 2)) {
        fail(TessalModelDomainText::settingsTemperatureRange(formattedBound(0), formattedBound(2)));
    }
    if (topP && !(std::isfinite(*topP) && *topP >= 0 && *topP <= 1)) {
        fail(TessalModelDomainText::settingsTopPRange(formattedBound(0), formattedBound(1)));
    }
    // The output limit must stay strictly below the context: with a context of 4096, an output of
    // 4096 fails and 4095 passes. Without an explicit context there is nothing to compare, so the
    // pair is not checked.
    if (contextTokens && maxOutputTokens && *maxOutputTokens >= *contextTokens) {
        fail(TessalModelDomainText::settingsOutputExceedsContext());
    }
    return *this;
}

void to_json(Json& json, const ModelSettings& settings) {
    // Starting from an object makes settings with no fields encode as {} and not as null.
    json = Json::object();
    if (settings.contextTokens) json["contextTokens"] = *settings.contextTokens;
    if (settings.maxOutputTokens) json["maxOutputTokens"] = *settings.maxOutputTokens;
    if (settings.temperature) json["temperature"] = *settings.temperature;
    if (settings.topP) json["topP"] = *settings.topP;
    if (settings.thinking) json["thinking"] = *settings.thinking;
    if (settings.thinkingLevel) json["thinkingLevel"] = std::string(toRaw(*settings.thinkingLevel));
    if (settings.responseSpeed) json["responseSpeed"] = std::string(toRaw(*settings.responseSpeed));
}

void from_json(const Json& json, ModelSettings& settings) {
    json::requireObject(json);
    // Decoding into a local leaves the caller's settings untouched if a field throws. On success
    // the whole value is replaced, so fields absent from the JSON do not keep earlier values.
    ModelSettings decoded;
    decoded.contextTokens = json::optionalInt(json, "contextTokens");
    decoded.maxOutputTokens = json::optionalInt(json, "maxOutputTokens");
    decoded.temperature = json::optionalDouble(json, "temperature");
    decoded.topP = json::optionalDouble(json, "topP");
    decoded.thinking = json::optionalBool(json, "thinking");
    decoded.thinkingLevel = json::optionalMember<TessalModelThinkingLevel>(json, "thinkingLevel");
    decoded.responseSpeed = json::optionalMember<TessalResponseSpeed>(json, "responseSpeed");
    settings = std::move(decoded);
}

}  // namespace tessal
