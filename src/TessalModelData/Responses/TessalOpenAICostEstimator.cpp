/*
 * Prices one usage observation with decimal arithmetic. The cost starts from measured usage, looks
 * up the model's prices and the multiplier of its service tier, splits the input into ordinary,
 * cached and cache-write tokens, and scales the sum down from prices per million tokens. Any step
 * that lacks its data ends with nothing, so a partial price is never returned.
 */
#include "TessalModelData/Responses/TessalOpenAICostEstimator.h"

#include "TessalModelData/Catalog/TessalOpenAIPriceCatalog.h"

namespace tessal {

namespace {

const Decimal& oneMillion() {
    static const Decimal value = Decimal::fromInt(1'000'000);
    return value;
}

// Input tokens that are neither cached nor written to the cache; nothing when the parts
// do not fit inside the input count.
std::optional<std::int64_t> ordinaryInputTokens(const TessalOpenAITokenUsage& usage) {
    const std::int64_t input = usage.inputTokens;
    const std::int64_t cached = usage.inputDetails.cachedTokens;
    const std::int64_t writes30m = usage.inputDetails.cacheWrite30mTokens;
    const std::int64_t writes12h = usage.inputDetails.cacheWrite12hTokens;
    // Negative counts are refused first, which also keeps the subtractions below from overflowing.
    if (input < 0 || usage.outputTokens < 0 || cached < 0 || writes30m < 0 || writes12h < 0) {
        return std::nullopt;
    }
    if (input < cached) {
        return std::nullopt;
    }
    std::int64_t remaining = input - cached;
    // Subtracting step by step avoids adding the two write counts, whose sum could overflow. With
    // 1000 input, 600 cached, 100 and 50 written tokens, 400 remain after the cached part and 250
    // are ordinary.
    if (remaining < writes30m || remaining - writes30m < writes12h) {
        return std::nullopt;
    }
    return remaining - writes30m - writes12h;
}

}  // namespace

bool TessalOpenAICostEstimator::supports(std::string_view model) {
    // True does not promise a cost: an observation can still fail on its tier, its counts or
    // unpriced cache writes.
    return TessalOpenAIPriceCatalog::pricing(model).has_value();
}

std::optional<Decimal> TessalOpenAICostEstimator::cost(const TessalOpenAIUsageObservation& observation) {
    const TessalOpenAITokenUsage* usage = observation.result.measuredUsage();
    if (usage == nullptr) {
        return std::nullopt;
    }
    auto pricing = TessalOpenAIPriceCatalog::pricing(observation.model);
    if (!pricing) {
        return std::nullopt;
    }
    auto multiplier = pricing->serviceMultiplier(observation.serviceTier);
    if (!multiplier) {
        return std::nullopt;
    }
    auto ordinary = ordinaryInputTokens(*usage);
    if (!ordinary) {
        return std::nullopt;
    }
    const auto& prices = pricing->tokens;
    const auto& details = usage->inputDetails;
    Decimal inputPart =
        Decimal::fromInt(*ordinary) * prices.input + Decimal::fromInt(details.cachedTokens) * prices.cachedInput;
    // Write prices are needed only when something was written, so a model without them can still
    // be priced for other requests.
    if (details.cacheWrite30mTokens > 0 || details.cacheWrite12hTokens > 0) {
        if (!prices.cacheWrites) {
            return std::nullopt;
        }
        inputPart = inputPart + Decimal::fromInt(details.cacheWrite30mTokens) * prices.cacheWrites->thirtyMinute +
                    Decimal::fromInt(details.cacheWrite12hTokens) * prices.cacheWrites->twelveHour;
    }
    Decimal outputPart = Decimal::fromInt(usage->outputTokens) * prices.output;
    // Past the threshold the whole request is repriced, not just the excess: all input parts
    // double and output costs 1.5 times as much. An input exactly at the threshold keeps the
    // normal price.
    if (pricing->longContextThreshold && usage->inputTokens > *pricing->longContextThreshold) {
        inputPart = inputPart * Decimal::fromInt(2);
        outputPart = outputPart * (Decimal::fromInt(3) / Decimal::fromInt(2));
    }
    // The token prices are per million, so 250 tokens at a price of 2 with multiplier 1 give 500 /
    // 1,000,000 = 0.0005.
    Decimal result = (inputPart + outputPart) * *multiplier / oneMillion();
    if (result.isNaN() || result.isNegative()) {
        return std::nullopt;
    }
    return result;
}

}  // namespace tessal
