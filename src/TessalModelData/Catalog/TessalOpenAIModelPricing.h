#pragma once

// Prices of one OpenAI model, in US dollars per 1,000,000 tokens, as exact decimals.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Platform/Decimal.h"

namespace tessal {

struct TessalOpenAICacheWritePrices {
    Decimal thirtyMinute;  // tokens written with a 30-minute lifetime
    Decimal twelveHour;    // tokens written with a 12-hour lifetime

    bool operator==(const TessalOpenAICacheWritePrices&) const = default;
};

struct TessalOpenAITokenPrices {
    Decimal input;
    Decimal cachedInput;
    Decimal output;
    std::optional<TessalOpenAICacheWritePrices> cacheWrites;  // absent: cache writes are not priced

    bool operator==(const TessalOpenAITokenPrices&) const = default;
};

struct TessalOpenAIModelPricing {
    TessalOpenAITokenPrices tokens;
    // Above this many input tokens in one request the long-context prices apply.
    std::optional<std::int64_t> longContextThreshold;
    // Tiers besides "default" the model can be billed under ("fast", "priority", "flex", "ultrafast").
    std::set<std::string> serviceTiers;

    // 1 for no tier or "default"; 2 for "fast"/"priority", 0.5 for "flex", 6 for "ultrafast" when
    // the model is billed under that tier; nothing otherwise.
    std::optional<Decimal> serviceMultiplier(const std::optional<std::string>& serviceTier) const;

    bool operator==(const TessalOpenAIModelPricing&) const = default;
};

}  // namespace tessal
