/*
 * Turns the enums of a feature report into translated text, and a model's thinking support into
 * the list of choices to offer. noticeLines builds on title and groups the report's features by
 * status into up to three lines. TessalModelThinkingChoice::available filters the choices by what
 * the support states, and each choice then names itself through its own title. Nothing is kept
 * between calls; each text is looked up by key, with the English wording beside it as the
 * fallback.
 */
#include "TessalApp/Models/TessalModelFeaturePresentation.h"

#include <algorithm>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

// The shown text does not always follow the enumerator's name: mcp reads as plugin tools and mac
// as computer controls. A new feature needs a case here, which also names it in the notice's
// lists.
std::string TessalModelFeaturePresentation::title(TessalModelFeature feature) {
    switch (feature) {
        case TessalModelFeature::chat:
            return TessalAppText::string("appModelFeaturesChat", "Chat");
        case TessalModelFeature::agent:
            return TessalAppText::string("appModelFeaturesAgent", "Coding Agent");
        case TessalModelFeature::plan:
            return TessalAppText::string("appModelFeaturesPlan", "Project Plan");
        case TessalModelFeature::mcp:
            return TessalAppText::string("appModelFeaturesPlugins", "Plugin tools");
        case TessalModelFeature::thinking:
            return TessalAppText::string("appModelFeaturesThinking", "Thinking controls");
        case TessalModelFeature::mac:
            return TessalAppText::string("appModelFeaturesMac", "Computer controls");
        case TessalModelFeature::browser:
            return TessalAppText::string("appModelFeaturesBrowser", "Browser controls");
    }
    // The switch has no default, so a compiler that checks enums can point at a missing case. A
    // value without one gets an empty title.
    return {};
}

std::string TessalModelFeaturePresentation::status(TessalModelFeatureStatus status) {
    switch (status) {
        case TessalModelFeatureStatus::available:
            return TessalAppText::string("appModelFeaturesAvailable", "Available");
        case TessalModelFeatureStatus::unavailable:
            return TessalAppText::string("appModelFeaturesUnavailable", "Unavailable");
        case TessalModelFeatureStatus::unverified:
            return TessalAppText::string("appModelFeaturesUnverified", "Not verified");
    }
    return {};
}

// No reason in means no reason out, which a caller can tell apart from a text; the manager's
// notice rows turn it into an empty string.
std::optional<std::string> TessalModelFeaturePresentation::reason(std::optional<TessalModelFeatureReason> reason) {
    if (!reason) return std::nullopt;
    using R = TessalModelFeatureReason;
    switch (*reason) {
        case R::modelNotSelected:
            return TessalAppText::string("appModelFeaturesSelectModel", "Choose a model to check its features.");
        case R::nativeToolsNotAdvertised:
            return TessalAppText::string("appModelFeaturesNoTools",
                                         "This model does not advertise native tool calling.");
        case R::nativeToolsUnverified:
            return TessalAppText::string("appModelFeaturesCheckTools",
                                         "Tool support will be checked before project work starts.");
        // Only this text offers a retry, because the check itself did not finish. The next case
        // reports that tool calling could not be verified and points to Chat alone.
        case R::nativeToolVerificationFailed:
            return TessalAppText::string(
                "appModelFeaturesCheckFailed",
                "The tool check could not finish. Retry verification; Chat is still available.");
        case R::nativeToolsUnsupported:
            return TessalAppText::string(
                "appModelFeaturesToolsUnsupported",
                "Native tool calling could not be verified for this model. Chat remains available.");
        case R::chatAdapterIncompatible:
            return TessalAppText::string("appModelFeaturesDeepSeek",
                                         "This DeepSeek API model can use Chat. Project tools need thinking-message "
                                         "support that Tessal has not implemented yet.");
        case R::helperModelReservedForChat:
            return TessalAppText::string("appModelFeaturesHelper", "This lightweight helper is reserved for Chat.");
        case R::thinkingControlsUnsupportedByConnection:
            return TessalAppText::string("appModelFeaturesThinkingConnection",
                                         "This connection cannot change the model’s thinking settings in Tessal.");
        case R::thinkingNotAdvertised:
            return TessalAppText::string("appModelFeaturesNoThinking",
                                         "This model does not advertise thinking controls.");
        case R::thinkingLevelsUnsupported:
            return TessalAppText::string(
                "appModelFeaturesThinkingLevelsUnsupported",
                "This model reports thinking options Tessal does not support. The model’s default remains in use.");
        case R::thinkingUnverified:
            return TessalAppText::string("appModelFeaturesCheckThinking",
                                         "Thinking controls stay off until support is verified.");
        case R::builtinConnectionRequired:
            return TessalAppText::string("appModelFeaturesBuiltin",
                                         "This feature currently requires the On this computer connection.");
    }
    return std::nullopt;
}

TessalModelFeaturePresentation::NoticeLines TessalModelFeaturePresentation::noticeLines(
    const TessalModelFeatureReport& report) {
    // Lists the titles of the features with one status, in report order. With chat available and
    // agent and plan unverified, the lines become "Available: Chat" and "Not verified: Coding
    // Agent, Project Plan", and the unavailable line stays unset.
    auto names = [&](TessalModelFeatureStatus wanted) -> std::optional<std::string> {
        std::string joined;
        for (const auto& entry : report.features)
            if (entry.status == wanted) joined += (joined.empty() ? "" : ", ") + title(entry.feature);
        // Nothing rather than an empty text, so the caller leaves the line out instead of showing
        // a bare label.
        if (joined.empty()) return std::nullopt;
        return joined;
    };
    NoticeLines lines;
    if (auto list = names(TessalModelFeatureStatus::unavailable))
        lines.unavailable =
            TessalAppText::bundle().format("appModelFeaturesUnavailableList", "Unavailable: %@", {*list});
    if (auto list = names(TessalModelFeatureStatus::unverified))
        lines.unverified =
            TessalAppText::bundle().format("appModelFeaturesUnverifiedList", "Not verified: %@", {*list});
    if (auto list = names(TessalModelFeatureStatus::available))
        lines.available = TessalAppText::bundle().format("appModelFeaturesAvailableList", "Available: %@", {*list});
    return lines;
}

std::string TessalModelThinkingChoice::title() const {
    switch (kind) {
        case Kind::automatic:
            return TessalAppText::string("appSettingsAutomatic", "Automatic");
        case Kind::enabled:
            return TessalAppText::string("appSettingsThinkingOn", "On, when supported");
        case Kind::disabled:
            return TessalAppText::string("appSettingsThinkingOff", "Off, when supported");
        case Kind::level:
            // The inner switch returns for its three levels; another value would fall out of both
            // switches to the empty text at the end.
            switch (level) {
                case TessalModelThinkingLevel::low:
                    return TessalAppText::string("appSettingsThinkingLow", "Low");
                case TessalModelThinkingLevel::medium:
                    return TessalAppText::string("appSettingsThinkingMedium", "Medium");
                case TessalModelThinkingLevel::high:
                    return TessalAppText::string("appSettingsThinkingHigh", "High");
            }
    }
    return {};
}

// Automatic comes first for any support, and is the only choice when the kind is neither boolean
// nor levels, so the list is never empty.
std::vector<TessalModelThinkingChoice> TessalModelThinkingChoice::available(const TessalModelThinkingSupport& support) {
    std::vector<TessalModelThinkingChoice> choices{{Kind::automatic}};
    using SupportKind = TessalModelThinkingSupport::Kind;
    // Boolean support gives three choices, automatic, on and off. With levels, on and off are each
    // offered only if reported.
    if (support.kind() == SupportKind::boolean) {
        choices.push_back({Kind::enabled});
        choices.push_back({Kind::disabled});
    } else if (support.kind() == SupportKind::levels) {
        const auto& levels = support.levels();
        if (levels.supportsOn()) choices.push_back({Kind::enabled});
        if (levels.supportsOff()) choices.push_back({Kind::disabled});
        // Walks a fixed order and looks each level up in the reported list, so the order and
        // repeats there do not matter: a report of high and low with on supported gives automatic,
        // on, low, high.
        for (auto level :
             {TessalModelThinkingLevel::low, TessalModelThinkingLevel::medium, TessalModelThinkingLevel::high})
            if (std::find(levels.levels().begin(), levels.levels().end(), level) != levels.levels().end())
                choices.push_back({Kind::level, level});
    }
    return choices;
}

}  // namespace tessal
