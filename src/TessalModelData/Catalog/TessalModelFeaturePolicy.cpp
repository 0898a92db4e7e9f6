/*
 * Turns what is known about one model on one connection into a status and reason per feature.
 * assess settles chat, tools, thinking and built-in-only access once, then spreads these four
 * decisions over the seven features. The helpers are ladders of early returns, so the order of
 * their checks decides which evidence wins: a tool verification, for example, is read before the
 * advertised capabilities, and those before the catalogue. The report's lookup falls back to an
 * unverified entry when a feature is absent.
 */
#include "TessalModelData/Catalog/TessalModelFeaturePolicy.h"

#include <algorithm>
#include <array>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/Text.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"

namespace tessal {

namespace {

using Status = TessalModelFeatureStatus;
using Reason = TessalModelFeatureReason;
using Verification = TessalNativeToolVerification;

// Indexed by the enum's numeric value in both directions, so the names must stay in the
// declaration order of TessalModelFeature: plan has the value 2 and gives "plan".
constexpr std::array<std::string_view, 7> featureNames{"chat", "agent", "plan", "mcp", "thinking", "mac", "browser"};

// A verdict before it is tied to a feature; in this code the reason is empty exactly when the
// status is available.
struct Decision {
    Status status;
    std::optional<Reason> reason;
};

constexpr Decision available{Status::available, std::nullopt};

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The entry shared by agent, plan and mcp.
Decision toolAvailability(const TessalModelFeatureContext& context, bool selected) {
    if (!selected) {
        return {Status::unverified, Reason::modelNotSelected};
    }
    // A user-added engine counts as local here, but not as built-in.
    const bool localPath = !context.connection || context.connection->kind == ModelProviderKind::ollama;
    // The row counts only together with localPath, so a remote model that shares a catalogue name
    // gains nothing from it.
    const auto row = ModelCatalog::descriptor(context.model.name);
    // Comes before the verification result: a local helper model is refused even when its tools
    // were verified.
    if (localPath && row && row->role() == ModelRole::helper) {
        return {Status::unavailable, Reason::helperModelReservedForChat};
    }
    switch (context.toolVerification) {
        case Verification::verified:
            return available;
        case Verification::unsupported:
            return {Status::unavailable, Reason::nativeToolsUnsupported};
        // A failed verification leaves the feature usable, since unverified still counts as
        // enabled, whereas unsupported switches it off.
        case Verification::failed:
            return {Status::unverified, Reason::nativeToolVerificationFailed};
        case Verification::unverified:
            break;
    }
    const auto& capabilities = context.model.capabilities;
    // An empty list counts as no information and falls through to the catalogue. A non-empty list
    // without "tools" is a refusal on the local path, but stays unverified for a remote
    // connection.
    if (capabilities && !capabilities->empty()) {
        if (contains(*capabilities, "tools")) {
            return available;
        }
        return localPath ? Decision{Status::unavailable, Reason::nativeToolsNotAdvertised}
                         : Decision{Status::unverified, Reason::nativeToolsUnverified};
    }
    // Every catalogue row is a tool model; off the local path the catalogue says nothing.
    if (localPath && row) {
        return available;
    }
    return {Status::unverified, Reason::nativeToolsUnverified};
}

Decision thinkingAvailability(const TessalModelFeatureContext& context, bool selected) {
    // DeepSeek is tested first because it is itself a non-Ollama connection, which the next check
    // would refuse. context.thinkingSupport is not consulted on this route.
    if (context.connection && TessalDeepSeekRoute::matches(*context.connection)) {
        if (!selected) {
            return {Status::unverified, Reason::modelNotSelected};
        }
        if (TessalDeepSeekRoute::thinkingSupport(context.model.name).kind() ==
            TessalModelThinkingSupport::Kind::boolean) {
            return available;
        }
        return {Status::unverified, Reason::thinkingUnverified};
    }
    if (context.connection && context.connection->kind != ModelProviderKind::ollama) {
        return {Status::unavailable, Reason::thinkingControlsUnsupportedByConnection};
    }
    if (!selected) {
        return {Status::unverified, Reason::modelNotSelected};
    }
    switch (context.thinkingSupport.kind()) {
        case TessalModelThinkingSupport::Kind::boolean:
            return available;
        case TessalModelThinkingSupport::Kind::levels:
            if (context.thinkingSupport.levels().hasControls()) {
                return available;
            }
            return {Status::unavailable, Reason::thinkingLevelsUnsupported};
        case TessalModelThinkingSupport::Kind::providerDefaultOnly:
            return {Status::unavailable, Reason::thinkingLevelsUnsupported};
        case TessalModelThinkingSupport::Kind::unsupported:
            return {Status::unavailable, Reason::thinkingNotAdvertised};
        case TessalModelThinkingSupport::Kind::unverified:
            break;
    }
    const auto& capabilities = context.model.capabilities;
    const auto row = ModelCatalog::descriptor(context.model.name);
    // Advertised or catalogued thinking gives only unverified, as the kind of control is still
    // unknown at this point.
    if ((capabilities && contains(*capabilities, "thinking")) || (row && row->supportsThinking)) {
        return {Status::unverified, Reason::thinkingUnverified};
    }
    // Unlike for tools, an empty list is an answer here: thinking is reported as not advertised.
    if (capabilities) {
        return {Status::unavailable, Reason::thinkingNotAdvertised};
    }
    // With no list at all, a catalogue row without thinking is a refusal, while an uncatalogued
    // name stays unverified.
    return row ? Decision{Status::unavailable, Reason::thinkingNotAdvertised}
               : Decision{Status::unverified, Reason::thinkingUnverified};
}

}  // namespace

// at throws std::out_of_range for a value outside the enum's cases.
std::string_view toRaw(TessalModelFeature feature) { return featureNames.at(static_cast<std::size_t>(feature)); }

std::optional<TessalModelFeature> tessalModelFeatureFromRaw(std::string_view raw) {
    for (std::size_t index = 0; index < featureNames.size(); ++index) {
        if (featureNames[index] == raw) {
            return static_cast<TessalModelFeature>(index);
        }
    }
    return std::nullopt;
}

TessalModelFeatureAvailability TessalModelFeatureReport::operator[](TessalModelFeature feature) const {
    for (const auto& entry : features) {
        if (entry.feature == feature) {
            return entry;
        }
    }
    return {feature, Status::unverified, Reason::modelNotSelected};
}

std::vector<TessalModelFeatureAvailability> TessalModelFeatureReport::unavailableFeatures() const {
    std::vector<TessalModelFeatureAvailability> result;
    std::copy_if(features.begin(), features.end(), std::back_inserter(result),
                 [](const auto& entry) { return entry.status == Status::unavailable; });
    return result;
}

TessalModelFeatureReport TessalModelFeaturePolicy::assess(const TessalModelFeatureContext& context) {
    const bool selected = !text::isWhitespaceOrEmpty(context.model.name);
    const Decision chat = selected ? available : Decision{Status::unverified, Reason::modelNotSelected};
    const Decision tools = toolAvailability(context, selected);
    const Decision thinking = thinkingAvailability(context, selected);
    // Depends on the connection alone, so mac and browser are available even with no model
    // selected; a connection of whatever kind, Ollama included, rules them out.
    const Decision builtinOnly =
        context.connection ? Decision{Status::unavailable, Reason::builtinConnectionRequired} : available;

    TessalModelFeatureReport report;
    for (const auto feature : allTessalModelFeatures) {
        Decision decision = chat;
        switch (feature) {
            case TessalModelFeature::chat:
                decision = chat;
                break;
            case TessalModelFeature::agent:
            case TessalModelFeature::plan:
            case TessalModelFeature::mcp:
                decision = tools;
                break;
            case TessalModelFeature::thinking:
                decision = thinking;
                break;
            case TessalModelFeature::mac:
            case TessalModelFeature::browser:
                decision = builtinOnly;
                break;
        }
        report.features.push_back({feature, decision.status, decision.reason});
    }
    return report;
}

}  // namespace tessal
