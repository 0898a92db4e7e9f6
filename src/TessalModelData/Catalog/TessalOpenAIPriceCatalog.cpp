/*
 * Holds the prices as decimal text in code and answers lookups by model name. The first lookup
 * builds a map through pricingOf, which parses each text into an exact Decimal; later lookups
 * reuse that map and only search it. Names listed together share one set of prices, and each
 * becomes a key of its own.
 */
#include "TessalModelData/Catalog/TessalOpenAIPriceCatalog.h"

#include <array>
#include <initializer_list>
#include <map>
#include <string>

#include "Platform/Immortal.h"

namespace tessal {

namespace {

// Dereferences the parse result unchecked, so pass only literals that Decimal::parse accepts.
Decimal price(const char* text) { return *Decimal::parse(text); }

// The two cache-write texts are the 30-minute price and then the 12-hour price, as in "12.5" and
// "25" for gpt-6-astra. The compiler would not notice a swap, since both have the same type.
TessalOpenAIModelPricing pricingOf(const char* input, const char* cachedInput, const char* output,
                                   std::optional<std::pair<const char*, const char*>> cacheWrites,
                                   std::optional<std::int64_t> longContextThreshold,
                                   std::initializer_list<const char*> serviceTiers) {
    TessalOpenAIModelPricing pricing;
    pricing.tokens.input = price(input);
    pricing.tokens.cachedInput = price(cachedInput);
    pricing.tokens.output = price(output);
    if (cacheWrites) {
        pricing.tokens.cacheWrites =
            TessalOpenAICacheWritePrices{price(cacheWrites->first), price(cacheWrites->second)};
    }
    pricing.longContextThreshold = longContextThreshold;
    for (const char* tier : serviceTiers) {
        pricing.serviceTiers.insert(tier);
    }
    return pricing;
}

using CacheWrites = std::pair<const char*, const char*>;

// std::less<> lets find take a string_view without building a std::string, and the static
// initialiser runs once even when several threads make the first call.
const std::map<std::string, TessalOpenAIModelPricing, std::less<>>& table() {
    static const auto& entries = immortal([] {
        std::map<std::string, TessalOpenAIModelPricing, std::less<>> map;
        auto add = [&](std::initializer_list<const char*> models, const TessalOpenAIModelPricing& pricing) {
            for (const char* model : models) {
                // emplace keeps the first entry, so a name listed twice would silently keep its
                // earlier price.
                map.emplace(model, pricing);
            }
        };
        // Shared by the rows that have a long-context threshold; the others pass std::nullopt.
        constexpr std::int64_t longContext = 272'000;
        add({"gpt-6-astra"}, pricingOf("10", "1", "50", CacheWrites{"12.5", "25"}, longContext,
                                       {"fast", "priority", "flex", "ultrafast"}));
        add({"gpt-6.1-sol"}, pricingOf("2", "0.1", "10", CacheWrites{"2.5", "5"}, longContext,
                                       {"fast", "priority", "flex", "ultrafast"}));
        add({"gpt-6-sol"},
            pricingOf("2", "0.2", "10", CacheWrites{"2.5", "5"}, longContext, {"fast", "priority", "flex"}));
        add({"gpt-6.1-terra"},
            pricingOf("1", "0.05", "5", CacheWrites{"1.25", "2.5"}, longContext, {"fast", "priority", "flex"}));
        add({"gpt-6-luna"},
            pricingOf("0.1", "0.01", "0.5", CacheWrites{"0.125", "0.25"}, longContext, {"fast", "priority", "flex"}));
        add({"gpt-5.6-sol", "gpt-5.6"},
            pricingOf("4", "0.4", "20", CacheWrites{"5", "10"}, longContext, {"fast", "priority"}));
        // An empty tier set still allows the default tier: serviceMultiplier gives 1 for it, and
        // nothing for "fast".
        add({"gpt-5.6-cyber"}, pricingOf("12.5", "1.25", "75", CacheWrites{"15.625", "31.25"}, std::nullopt, {}));
        add({"gpt-5.3-codex"}, pricingOf("1.75", "0.175", "14", std::nullopt, std::nullopt, {"fast", "priority"}));
        add({"gpt-5", "gpt-5-2025-08-07", "gpt-5.1", "gpt-5.1-2025-11-13"},
            pricingOf("1.25", "0.125", "10", std::nullopt, std::nullopt, {}));
        add({"gpt-5-mini", "gpt-5-mini-2025-08-07"}, pricingOf("0.25", "0.025", "2", std::nullopt, std::nullopt, {}));
        add({"gpt-5-nano", "gpt-5-nano-2025-08-07"}, pricingOf("0.05", "0.005", "0.4", std::nullopt, std::nullopt, {}));
        add({"gpt-5.2", "gpt-5.2-2025-12-11"}, pricingOf("1.75", "0.175", "14", std::nullopt, std::nullopt, {}));
        add({"gpt-4.1", "gpt-4.1-2025-04-14"}, pricingOf("2", "0.5", "8", std::nullopt, std::nullopt, {}));
        add({"gpt-4.1-mini", "gpt-4.1-mini-2025-04-14"},
            pricingOf("0.4", "0.1", "1.6", std::nullopt, std::nullopt, {}));
        add({"gpt-4o", "gpt-4o-2024-08-06", "gpt-4o-2024-11-20"},
            pricingOf("2.5", "1.25", "10", std::nullopt, std::nullopt, {}));
        add({"gpt-4o-mini", "gpt-4o-mini-2024-07-18"},
            pricingOf("0.15", "0.075", "0.6", std::nullopt, std::nullopt, {}));
        return map;
    });
    return entries;
}

}  // namespace

std::optional<TessalOpenAIModelPricing> TessalOpenAIPriceCatalog::pricing(std::string_view model) {
    const auto& entries = table();
    auto found = entries.find(model);
    if (found == entries.end()) {
        return std::nullopt;
    }
    // Returns a copy, so a caller can change it without touching the table.
    return found->second;
}

}  // namespace tessal
