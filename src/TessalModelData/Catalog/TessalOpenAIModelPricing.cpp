/*
 * Maps a requested service tier to an exact price multiplier, or to nothing for a tier the model
 * does not list.
 */
#include "TessalModelData/Catalog/TessalOpenAIModelPricing.h"

namespace tessal {

std::optional<Decimal> TessalOpenAIModelPricing::serviceMultiplier(
    const std::optional<std::string>& serviceTier) const {
    if (!serviceTier || *serviceTier == "default") {
        return Decimal::fromInt(1);
    }
    // Checked before the factors, so "flex" gives nothing rather than 0.5 when the set lacks it.
    if (!serviceTiers.contains(*serviceTier)) {
        return std::nullopt;
    }
    if (*serviceTier == "fast" || *serviceTier == "priority") {
        return Decimal::fromInt(2);
    }
    if (*serviceTier == "flex") {
        return Decimal::fromInt(1) / Decimal::fromInt(2);
    }
    if (*serviceTier == "ultrafast") {
        return Decimal::fromInt(6);
    }
    return std::nullopt;
}

}  // namespace tessal
