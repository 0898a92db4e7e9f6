/*
 * Filters installed models and orders them for a request. Chat and planning go through
 * orderedModels, which drops ineligible models and sorts the rest by score, or by size for quick
 * requests; selectModel takes the first. Coding requests go through selectCodingModel, which
 * either takes the top of rankedCodingModels, a stricter filter placed in front of the same
 * ordering, or looks up the model the user named. Nothing is stored between calls, so equal inputs
 * and an equal catalogue give equal results.
 */
#include "ModelDomain/Planning/AgentModelRouter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

// These words and the embedding markers are searched for in lowercased names, so they must be
// written in lower case.
constexpr std::array<std::string_view, 4> codingNameHints{"coder", "codestral", "devstral", "codegemma"};
constexpr std::array<std::string_view, 3> embeddingNameMarkers{"embed", "bge-", "all-minilm"};
constexpr std::array<std::string_view, 3> usableCapabilities{"completion", "chat", "tools"};

// The limit is exclusive: a model of exactly this size is already rejected.
constexpr std::int64_t sizeLimitBytes = 40'000'000'000;
constexpr double nameHintBonus = 3;
constexpr double toolsBonus = 3;
// Small beside the two bonuses of 3, so the preferred model wins among near equals but does not
// make up for a missing coding name or missing tool support.
constexpr double preferredBonus = 0.5;
constexpr double bytesPerGigabyte = 1'000'000'000;
// ln 13: the size term of ordinary efforts peaks at a model of 12 GB.
constexpr double ordinarySizeOptimum = 2.5649493574615367;

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool prefersLargeModels(AgentEffort effort) {
    switch (effort) {
        case AgentEffort::deep:
        case AgentEffort::extraHigh:
        case AgentEffort::maximum:
        case AgentEffort::ultra:
            return true;
        case AgentEffort::automatic:
        case AgentEffort::quick:
        case AgentEffort::balanced:
            return false;
    }
    return false;
}

// Gate for the automatic choice. A size of zero passes the limit test, so a model of unknown size
// remains a candidate.
bool isEligible(const LocalModel& model) {
    if (!TessalLocalModelTag::isValid(model.name) || model.size >= sizeLimitBytes) {
        return false;
    }
    // Only a catalogue row with the coding role can exclude a model here; a model without a row,
    // or with another role, goes on to the remaining tests.
    const auto row = ModelCatalog::descriptor(model.name);
    if (row && row->role() == ModelRole::coding && !row->isAutomaticCodingCandidate()) {
        return false;
    }
    if (containsAny(text::lowercased(model.name), embeddingNameMarkers)) {
        return false;
    }
    // A missing or empty capability list counts as no information and does not exclude the model.
    // A list that is present must name at least one usable capability, in whatever letter case.
    if (model.capabilities && !model.capabilities->empty()) {
        const bool usable = std::any_of(model.capabilities->begin(), model.capabilities->end(), [](const auto& word) {
            const std::string lowered = text::lowercased(word);
            return std::find(usableCapabilities.begin(), usableCapabilities.end(), lowered) != usableCapabilities.end();
        });
        if (!usable) {
            return false;
        }
    }
    return true;
}

// An unknown size becomes the largest key, so such models come last in the quick order instead of
// passing for the smallest.
std::int64_t sizeKey(const LocalModel& model) {
    return model.size > 0 ? model.size : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

// Adds independent bonuses to a size term. A 4 GB model without a catalogue row, with a coder name
// and tools, gets 3 + 3 at balanced effort, and its size term is -|1.609 - 2.565|, about -0.96, so
// it scores about 5.04. At deep effort the size term is 1.609 and the score about 7.61.
double AgentModelRouter::score(const LocalModel& model, const std::optional<std::string>& preferredModel,
                               AgentEffort effort) {
    const double hint = containsAny(text::lowercased(model.name), codingNameHints) ? nameHintBonus : 0;
    const auto row = ModelCatalog::descriptor(model.name);
    const double priority = row && row->role() == ModelRole::coding ? static_cast<double>(row->automaticPriority()) : 0;
    const bool advertisesTools = model.capabilities && std::find(model.capabilities->begin(), model.capabilities->end(),
                                                                 "tools") != model.capabilities->end();
    const double tools = advertisesTools ? toolsBonus : 0;
    const double preferred = preferredModel && *preferredModel == model.name ? preferredBonus : 0;
    // Sizes of zero or below are raised to one byte, which keeps the logarithm defined and its
    // value close to zero.
    const double gigabytes = static_cast<double>(std::max<std::int64_t>(model.size, 1)) / bytesPerGigabyte;
    const double logSize = std::log(1 + gigabytes);
    // Large-model efforts reward size without a peak. For the others the term is zero at 12 GB and
    // negative on both sides of it.
    const double sizeTerm = prefersLargeModels(effort) ? logSize : -std::abs(logSize - ordinarySizeOptimum);
    return (((hint + priority) + tools) + preferred) + sizeTerm;
}

std::vector<LocalModel> AgentModelRouter::orderedModels(const std::vector<LocalModel>& models,
                                                        const std::optional<std::string>& preferredModel,
                                                        AgentEffort effort) {
    struct Entry {
        // Points into the caller's vector, which outlives the entries; models are copied only once
        // the order is settled.
        const LocalModel* model;
        double score;
        std::int64_t sizeKey;
    };
    const bool bySize = effort == AgentEffort::quick;
    std::vector<Entry> entries;
    for (const auto& model : models) {
        if (isEligible(model)) {
            // Quick requests never compare scores, so the score is not worked out for them.
            entries.push_back({&model, bySize ? 0 : score(model, preferredModel, effort), sizeKey(model)});
        }
    }
    // Settles equal sizes or scores: the preferred model first, then names in ascending order. For
    // quick requests this is the only place where the preference counts.
    const auto tieBreak = [&](const Entry& a, const Entry& b) {
        if (preferredModel) {
            const bool aPreferred = a.model->name == *preferredModel;
            const bool bPreferred = b.model->name == *preferredModel;
            if (aPreferred != bPreferred) {
                return aPreferred;
            }
        }
        return a.model->name < b.model->name;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (bySize) {
            if (a.sizeKey != b.sizeKey) {
                return a.sizeKey < b.sizeKey;
            }
        } else if (a.score != b.score) {
            // Scores are compared exactly. A tolerance would make equality non-transitive and
            // break the strict weak ordering that the sort requires.
            return a.score > b.score;
        }
        return tieBreak(a, b);
    });
    std::vector<LocalModel> ordered;
    ordered.reserve(entries.size());
    for (const auto& entry : entries) {
        ordered.push_back(*entry.model);
    }
    return ordered;
}

std::optional<LocalModel> AgentModelRouter::selectModel(const std::vector<LocalModel>& models,
                                                        const std::optional<std::string>& preferredModel,
                                                        AgentEffort effort) {
    auto ordered = orderedModels(models, preferredModel, effort);
    if (ordered.empty()) {
        return std::nullopt;
    }
    return std::move(ordered.front());
}

// Applies the coding filters first; orderedModels then applies isEligible as well, so a ranked
// model has passed both sets of tests.
std::vector<TessalScoredModel> AgentModelRouter::rankedCodingModels(const std::vector<LocalModel>& models,
                                                                    const std::string& selectedModel,
                                                                    AgentEffort effort) {
    std::vector<LocalModel> kept;
    for (const auto& model : models) {
        if (!ModelCatalog::isCodingCompatible(model) || model.size >= sizeLimitBytes) {
            continue;
        }
        const auto row = ModelCatalog::descriptor(model.name);
        // Helper rows are let through without the candidate flag, while rows of other roles need
        // it. Models unknown to the catalogue are kept.
        if (row && row->role() != ModelRole::helper && !row->isAutomaticCodingCandidate()) {
            continue;
        }
        kept.push_back(model);
    }
    // The ranking always orders by score, never by the size order of quick requests.
    const AgentEffort rankingEffort = prefersLargeModels(effort) ? effort : AgentEffort::balanced;
    const std::optional<std::string> preferred = selectedModel;
    std::vector<TessalScoredModel> ranked;
    // The loop runs over a temporary vector of copies, so its elements may be moved from without
    // touching the caller's models.
    for (auto& model : orderedModels(kept, preferred, rankingEffort)) {
        // Uses the same arguments as the sort, so the reported scores agree with the order. It
        // must run before the model is moved away.
        const double modelScore = score(model, preferred, rankingEffort);
        ranked.push_back({std::move(model), modelScore});
    }
    return ranked;
}

LocalModel AgentModelRouter::selectCodingModel(const std::vector<LocalModel>& models, const std::string& selectedModel,
                                               bool automaticModelSelection, AgentEffort effort) {
    // Even with automatic selection the stored choice must be a valid local name.
    TessalLocalModelTag::validate(selectedModel);
    // The selected model is only a preference on this path: it earns the small bonus, and another
    // model may still win.
    if (automaticModelSelection) {
        auto ranked = rankedCodingModels(models, selectedModel, effort);
        if (ranked.empty()) {
            throw DevelopmentAgentError::noCodingModel();
        }
        return std::move(ranked.front().model);
    }
    // An explicit choice bypasses the ranking, so neither the size limit nor the candidate flag
    // tested above applies to it.
    const auto found = std::find_if(models.begin(), models.end(), [&](const LocalModel& model) {
        return ModelCatalog::sameInstalledName(model.name, selectedModel);
    });
    if (found == models.end()) {
        throw LocalAIError::modelNotInstalled(selectedModel);
    }
    if (const auto reason = ModelCatalog::codingIncompatibilityReason(*found)) {
        throw DevelopmentAgentError::unsupportedModel(found->name + ": " + *reason);
    }
    return *found;
}

}  // namespace tessal
