#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ModelDomain/Providers/ModelSettings.h"

namespace tessal {

struct TessalDevelopmentMessageBudget;

// Published limits of the Claude model families. A model identifier ending in "-"
// and eight ASCII digits belongs to the family before that suffix.
struct TessalClaudeModelBudget {
    // 1,000,000 for expanded families, 200,000 for legacy ones, 32,768 otherwise.
    static std::int64_t contextTokens(std::string_view model);
    // 128,000, 64,000 or 32,768.
    static std::int64_t maximumOutputTokens(std::string_view model);
    static bool hasPublishedLimits(std::string_view model);
    // The family identifier of a model (exact, case-sensitive).
    static std::string family(std::string_view model);

    // The settings unchanged when they pass the family's limits. Throws
    // ModelProviderError::invalidSettings: claudeManagedControls when temperature, top
    // P, thinking or a thinking level is set; a range message; or
    // settingsOutputExceedsContext when the output is not below the context window.
    static ModelSettings validated(const ModelSettings& settings, std::string_view model);

    // Transcript budget of every Claude model: 98,304 working and 131,072 maximum bytes.
    static const TessalDevelopmentMessageBudget& developmentMessages();
};

}  // namespace tessal
