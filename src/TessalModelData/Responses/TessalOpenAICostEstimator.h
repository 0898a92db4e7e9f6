#pragma once

// The cost in US dollars of one usage observation, computed exactly and unrounded.

#include <optional>
#include <string_view>

#include "Platform/Decimal.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageObservation.h"

namespace tessal {

struct TessalOpenAICostEstimator {
    // The day the price table was last checked against the provider's price list.
    static constexpr std::string_view verifiedOn = "2026-11-04";
    // The provider's public pricing page; informational only.
    static constexpr std::string_view pricingURL = "https://developers.openai.com/api/docs/pricing";

    // True when the price catalogue knows the model.
    static bool supports(std::string_view model);
    // Nothing when the usage is not measured or unusable, the model or its billed tier is
    // unknown, cache writes are not priced for the model, or the arithmetic fails.
    static std::optional<Decimal> cost(const TessalOpenAIUsageObservation& observation);
};

}  // namespace tessal
