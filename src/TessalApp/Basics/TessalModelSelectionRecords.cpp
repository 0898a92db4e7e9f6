/*
 * Supplies the working parts behind model selection: reading the saved built-in choice, building
 * providers, wording the failure of Auto and ordering model lists. The preference readers go to
 * the defaults on each call and keep no copy. Sorting takes its language as an argument, so it
 * does not read the interface language itself.
 */
#include "TessalApp/Basics/TessalModelSelectionRecords.h"

#include <algorithm>

#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Collation.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalLocalization/TessalResourceLanguage.h"
#include "TessalModelData/Factory/TessalModelProviderFactory.h"
#include "TessalModelData/Ollama/OllamaClient.h"

namespace tessal {

bool TessalBuiltinModelPreferences::automaticallySelect() const {
    return defaults->boolForKey(automaticSelectionKey).value_or(true);
}

std::optional<std::string> TessalBuiltinModelPreferences::selectedModel() const {
    return defaults->stringForKey(selectedModelKey);
}

TessalModelProviderBuilders TessalModelProviderBuilders::standard() {
    return {[](const ModelSettings& settings) -> std::shared_ptr<ModelProvider> {
                return std::make_shared<OllamaClient>(settings);
            },
            [](const ModelConnectionProfile& profile, const std::string& apiKey) {
                return TessalModelProviderFactory::makeProvider(profile, apiKey);
            }};
}

std::string TessalAutomaticModelSelectionError::message() const {
    if (forChat_)
        return TessalAppText::string("statusNoAutomaticChatModel",
                                     "No installed model is eligible for Auto in Chat. Download a model, or use an "
                                     "installed model with manual selection.");
    return TessalAppText::string("statusNoAutomaticModel",
                                 "No installed model is eligible for Auto. Download a coding option, or use an "
                                 "installed model with manual selection.");
}

LocalModel bareLocalModel(const std::string& name) {
    return LocalModel{name, 0, std::nullopt, std::nullopt, std::nullopt};
}

std::string interfaceLanguage() { return std::string(toRaw(resolved(tessalResourceLanguageSelection()))); }

void sortModelsByName(std::vector<LocalModel>& models, std::string_view language) {
    // Secondary strength ignores case, so "A" and "a" get equal keys and count as ties.
    const locale::Collation collation(language, locale::Collation::Strength::secondary);
    // One sort key per name: a collator call per comparison costs far more with many models.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(models.size());
    for (std::size_t index = 0; index < models.size(); ++index)
        keys.emplace_back(collation.sortKey(models[index].name), index);
    // Stability keeps ties in their incoming order: for b, A, a the indices come out as 1, 2, 0,
    // giving A, a, b.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LocalModel> sorted;
    sorted.reserve(models.size());
    // Each index occurs once in keys, so no model is moved from twice. The elements of models are
    // moved-from until the assignment below, so nothing may read them in between.
    for (const auto& key : keys) sorted.push_back(std::move(models[key.second]));
    models = std::move(sorted);
}

}  // namespace tessal
