/*
 * Converts thinking choices for the engine. One function writes a stored toggle or level as a bare
 * JSON value, the other turns an agent effort into a level the model declares. An effort without a
 * matching level yields nothing instead of an error.
 */
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tessal {

nlohmann::ordered_json toJson(const TessalOllamaThinkingValue& value) {
    if (auto toggle = std::get_if<TessalOllamaThinkingToggle>(&value.value)) {
        return *toggle == TessalOllamaThinkingToggle::enabled;
    }
    return std::string(toRaw(std::get<TessalModelThinkingLevel>(value.value)));
}

std::optional<TessalModelThinkingLevel> TessalOllamaEffortThinking::level(AgentEffort effort,
                                                                          const TessalModelThinkingSupport& support) {
    // This return comes before levels() is read, so the level list is used only for a support of
    // kind levels.
    if (support.kind() != TessalModelThinkingSupport::Kind::levels) return std::nullopt;
    std::optional<TessalModelThinkingLevel> wanted;
    switch (effort) {
        case AgentEffort::automatic:
            return std::nullopt;
        case AgentEffort::quick:
            wanted = TessalModelThinkingLevel::low;
            break;
        case AgentEffort::balanced:
            wanted = TessalModelThinkingLevel::medium;
            break;
        case AgentEffort::deep:
        case AgentEffort::extraHigh:
        case AgentEffort::maximum:
        case AgentEffort::ultra:
            wanted = TessalModelThinkingLevel::high;
            break;
    }
    const auto& levels = support.levels().levels();
    // There is no fallback to a neighbouring level: balanced wants medium, so a model listing only
    // low and high gets nothing.
    if (std::find(levels.begin(), levels.end(), *wanted) == levels.end()) return std::nullopt;
    return wanted;
}

}  // namespace tessal
