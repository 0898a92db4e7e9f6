#include "TessalModelData/Ollama/OllamaThinkingSupportCache.h"

#include <algorithm>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

bool containsWord(const std::optional<std::vector<std::string>>& words, std::string_view word) {
    return words && std::find(words->begin(), words->end(), word) != words->end();
}

}  // namespace

TessalModelThinkingSupport OllamaThinkingSupportCache::thinkingControlSupport(
    const LocalModel& model, const TessalOllamaModelShowResponse& details) {
    const std::vector<TessalOllamaModelShowResponse::ThinkingValue>* values = nullptr;
    if (details.thinking && details.thinking->values && !details.thinking->values->empty()) {
        values = &*details.thinking->values;
    }
    if (values != nullptr) {
        std::vector<TessalModelThinkingLevel> levels;
        bool on = false;
        bool off = false;
        for (const auto& value : *values) {
            if (auto flag = std::get_if<bool>(&value.value)) {
                (*flag ? on : off) = true;
            } else if (auto level = tessalModelThinkingLevelFromRaw(std::get<std::string>(value.value))) {
                levels.push_back(*level);
            }
        }
        if (levels.empty()) {
            if (!on && !off) return TessalModelThinkingSupport::providerDefaultOnly();
            if (on && off) return TessalModelThinkingSupport::boolean();
        }
        return TessalModelThinkingSupport::withLevels(TessalModelThinkingLevels(levels, on, off));
    }
    const auto& capabilities = details.capabilities ? details.capabilities : model.capabilities;
    if (capabilities) {
        return containsWord(capabilities, "thinking") ? TessalModelThinkingSupport::boolean()
                                                      : TessalModelThinkingSupport::unsupported();
    }
    return isKnownThinkingModel(model) ? TessalModelThinkingSupport::boolean()
                                       : TessalModelThinkingSupport::unsupported();
}

bool OllamaThinkingSupportCache::isKnownThinkingModel(const LocalModel& model) {
    if (auto descriptor = ModelCatalog::descriptor(model.name); descriptor && descriptor->supportsThinking) return true;
    std::string_view name = model.name;
    std::string_view base;
    // The last non-empty "/" part.
    std::size_t end = name.size();
    while (end > 0) {
        std::size_t slash = name.rfind('/', end - 1);
        std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        if (start < end) {
            base = name.substr(start, end - start);
            break;
        }
        if (slash == std::string_view::npos) break;
        end = slash;
    }
    std::string lowered = text::lowercased(base);
    return lowered == "qwen3" || text::startsWith(lowered, "qwen3:") || text::startsWith(lowered, "qwen3.8:") ||
           text::startsWith(lowered, "qwen3.6:");
}

std::optional<TessalModelThinkingSupport> OllamaThinkingSupportCache::rememberedThinkingSupport(
    const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(name);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

void OllamaThinkingSupportCache::rememberThinkingSupport(const TessalModelThinkingSupport& support,
                                                         const std::string& name) {
    std::lock_guard lock(mutex_);
    if (!entries_.contains(name) && entries_.size() >= maximumEntries) entries_.clear();
    entries_.insert_or_assign(name, support);
}

int OllamaThinkingSupportCache::structuredOutputTokens(const LocalModel& model,
                                                       const std::optional<TessalOllamaThinkingValue>& thinking,
                                                       const TessalOllamaStructuredOutputBudget& budget,
                                                       std::optional<std::int64_t> maxOutputTokens) const {
    int floor = std::max(budget.requestedOutputTokens, 4096);
    bool needsThinkingRoom = false;
    if (thinking) {
        auto toggle = std::get_if<TessalOllamaThinkingToggle>(&thinking->value);
        needsThinkingRoom = toggle == nullptr || *toggle == TessalOllamaThinkingToggle::enabled;
    } else if (auto cached = rememberedThinkingSupport(model.name)) {
        switch (cached->kind()) {
            case TessalModelThinkingSupport::Kind::boolean:
            case TessalModelThinkingSupport::Kind::providerDefaultOnly:
                needsThinkingRoom = true;
                break;
            case TessalModelThinkingSupport::Kind::levels:
                needsThinkingRoom = cached->levels().hasControls();
                break;
            case TessalModelThinkingSupport::Kind::unsupported:
            case TessalModelThinkingSupport::Kind::unverified:
                needsThinkingRoom = false;
                break;
        }
    } else {
        needsThinkingRoom = containsWord(model.capabilities, "thinking") || isKnownThinkingModel(model);
    }
    std::int64_t wanted = needsThinkingRoom ? floor : budget.requestedOutputTokens;
    std::int64_t room = static_cast<std::int64_t>(budget.contextTokens) - budget.promptTokens - 2048;
    if (room <= 0) throw LocalAIError::invalidResponse(TessalModelDataText::structuredContextExceeded());
    std::int64_t cap = maxOutputTokens && *maxOutputTokens < wanted ? *maxOutputTokens : wanted;
    return static_cast<int>(std::min(room, cap));
}

}  // namespace tessal
