#pragma once

// What the local engine client knows about how each model can be told to think: the
// support a show answer advertises, the model families known to think, the support
// last seen per model name (at most 64 names), and the output-token rule of
// structured requests, which reads that memory. Safe to use from any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "TessalModelData/Ollama/TessalOllamaModelShowResponse.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

class OllamaThinkingSupportCache {
public:
    static constexpr std::size_t maximumEntries = 64;

    // The support a show answer gives a model: its advertised values, else the
    // capabilities (the answer's, else the model's), else the known families.
    static TessalModelThinkingSupport thinkingControlSupport(const LocalModel& model,
                                                             const TessalOllamaModelShowResponse& details);
    // Catalogue models that think, and the qwen3 family by name.
    static bool isKnownThinkingModel(const LocalModel& model);

    std::optional<TessalModelThinkingSupport> rememberedThinkingSupport(const std::string& name) const;
    // Stores the support under the exact name; a 65th distinct name starts afresh.
    void rememberThinkingSupport(const TessalModelThinkingSupport& support, const std::string& name);

    // "num_predict" of a structured request: room for thinking when the model thinks,
    // capped by `maxOutputTokens` and by the context left after the prompt. Throws
    // LocalAIError.invalidResponse (structuredContextExceeded) when no room is left.
    int structuredOutputTokens(const LocalModel& model, const std::optional<TessalOllamaThinkingValue>& thinking,
                               const TessalOllamaStructuredOutputBudget& budget,
                               std::optional<std::int64_t> maxOutputTokens) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, TessalModelThinkingSupport> entries_;
};

}  // namespace tessal
