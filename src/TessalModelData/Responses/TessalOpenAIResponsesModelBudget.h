#pragma once

// Context windows and development transcript budgets of the models the OpenAI
// Responses client serves.

#include <cstdint>
#include <string_view>

#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"

namespace tessal {

struct TessalOpenAIResponsesModelBudget {
    // The transcript budget of the large-context families.
    static constexpr TessalDevelopmentMessageBudget expandedDevelopmentMessages{98'304, 131'072};
    // Context of a model that belongs to no family.
    static constexpr std::int64_t fallbackContextTokens = 32'768;

    // The family's default context ("gpt-6-astra", "gpt-6-sol", "gpt-6.1-sol": 131,072;
    // "gpt-6-luna", "gpt-6.1-terra" and every other model: 32,768).
    static std::int64_t defaultContextTokens(std::string_view model);
    // True for "gpt-6-astra", "gpt-6-sol" and "gpt-6.1-sol" and their dated snapshots.
    static bool hasExpandedDevelopmentMessages(std::string_view model);
    // expandedDevelopmentMessages for those families, the standard budget otherwise.
    static TessalDevelopmentMessageBudget developmentMessages(std::string_view model);
};

}  // namespace tessal
