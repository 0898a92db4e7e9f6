/*
 * Normalises and checks connection profiles, singly or as a whole state. The profile overload
 * works on a copy in a fixed order, because the budget and thinking checks read the trimmed model
 * and normalised endpoint set before them. The state overload checks the list as a whole first,
 * then sends each profile through that same path, so one bad profile fails the entire state.
 */
#include "TessalModelData/Connections/ModelConnectionValidation.h"

#include <unordered_set>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Catalog/TessalClaudeModelBudget.h"
#include "TessalModelData/Catalog/TessalDeepSeekModelBudget.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {

ModelConnectionProfile validated(const ModelConnectionProfile& profile) {
    ModelConnectionProfile copy = profile;

    copy.name = text::trimmed(profile.name);
    // Measured after trimming and in grapheme clusters, so outer spaces do not count and a letter
    // with a combining accent counts as one.
    if (copy.name.empty() || text::graphemeCount(copy.name) > ModelConnectionProfile::maximumNameCharacters) {
        throw ModelProviderError::invalidSettings(TessalModelDataText::connectionNameLimit(
            static_cast<long long>(ModelConnectionProfile::maximumNameCharacters)));
    }

    copy.endpoint = ModelEndpoint::validated(profile.endpoint, profile.kind);

    copy.selectedModel = text::trimmed(profile.selectedModel);
    // An empty model passes, so a profile can be stored before a model is chosen.
    if (!copy.selectedModel.empty()) ModelEndpoint::validateModelID(copy.selectedModel);

    // Returns early, so the DeepSeek budget and the thinking check below do not apply to this
    // kind.
    if (copy.kind == ModelProviderKind::anthropic) {
        copy.settings = TessalClaudeModelBudget::validated(copy.settings, copy.selectedModel);
        return copy;
    }

    // A published budget supplies the token limits for the settings check; without one the
    // settings are checked with no such limits passed in.
    if (auto budget = TessalDeepSeekModelBudget::published(copy)) {
        copy.settings = copy.settings.validated(budget->contextTokens, budget->maximumOutputTokens);
    } else {
        copy.settings = copy.settings.validated();
    }

    if (copy.kind == ModelProviderKind::openAICompatible && (copy.settings.thinking || copy.settings.thinkingLevel)) {
        // Thinking is accepted only on a DeepSeek route whose model supports it as a plain on/off
        // choice. A set thinkingLevel is refused even there.
        bool switchable = TessalDeepSeekRoute::matches(copy) &&
                          TessalDeepSeekRoute::thinkingSupport(text::lowercased(copy.selectedModel)).kind() ==
                              TessalModelThinkingSupport::Kind::boolean &&
                          !copy.settings.thinkingLevel;
        if (!switchable) {
            throw ModelProviderError::invalidSettings(TessalModelDataText::connectionThinkingUnavailable());
        }
    }
    return copy;
}

ModelConnectionProfile validatedOrAsIs(const ModelConnectionProfile& profile) {
    try {
        return validated(profile);
    } catch (const std::exception&) {
        // Returns the input untouched, so not even the trimmed name survives a failure later in
        // the checks.
        return profile;
    }
}

ModelConnectionState validated(const ModelConnectionState& state) {
    if (state.profiles.size() > ModelConnectionState::maximumProfiles) {
        throw ModelProviderError::invalidSettings(TessalModelDataText::duplicateOrTooManyConnections());
    }
    std::unordered_set<Uuid> identifiers;
    for (const ModelConnectionProfile& profile : state.profiles) {
        if (!identifiers.insert(profile.id).second) {
            throw ModelProviderError::invalidSettings(TessalModelDataText::duplicateOrTooManyConnections());
        }
    }
    // Having no active connection is valid, but a set identifier must belong to one of the listed
    // profiles.
    if (state.activeConnectionID && !identifiers.contains(*state.activeConnectionID)) {
        throw ModelProviderError::invalidSettings(TessalModelDataText::activeConnectionMissing());
    }
    ModelConnectionState result;
    result.profiles.reserve(state.profiles.size());
    for (const ModelConnectionProfile& profile : state.profiles) result.profiles.push_back(validated(profile));
    result.builtinSettings = state.builtinSettings.validated();
    result.activeConnectionID = state.activeConnectionID;
    return result;
}

}  // namespace tessal
