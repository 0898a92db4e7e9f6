#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <variant>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Providers/TessalModelThinkingLevel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"

namespace tessal {

enum class TessalOllamaThinkingToggle { enabled, disabled };

// The "think" value of a local chat or structured request: true / false, or a level
// name. Requests without a value leave "think" out.
struct TessalOllamaThinkingValue {
    std::variant<TessalOllamaThinkingToggle, TessalModelThinkingLevel> value;

    static TessalOllamaThinkingValue toggle(TessalOllamaThinkingToggle toggle) { return {toggle}; }
    static TessalOllamaThinkingValue level(TessalModelThinkingLevel level) { return {level}; }

    bool operator==(const TessalOllamaThinkingValue&) const = default;
};

// The bare JSON value: true, false, "low", "medium" or "high".
nlohmann::ordered_json toJson(const TessalOllamaThinkingValue& value);

// The thinking level an effort asks for on a model with declared levels.
struct TessalOllamaEffortThinking {
    // Only a `levels` support has one, and only when it lists the effort's level:
    // quick -> low, balanced -> medium, deep and above -> high, automatic -> none.
    static std::optional<TessalModelThinkingLevel> level(AgentEffort effort, const TessalModelThinkingSupport& support);
};

// The three numbers the output-token rule of structured requests works from.
struct TessalOllamaStructuredOutputBudget {
    int requestedOutputTokens = 0;
    int contextTokens = 0;
    int promptTokens = 0;  // estimated
};

}  // namespace tessal
