#pragma once

// What one OpenAI-style request consumed, as the provider reported it, or why no
// measurement is available.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace tessal {

// Parts of the input tokens (not additions to them).
struct TessalOpenAIInputTokenUsage {
    std::int64_t cachedTokens = 0;         // served from the prompt cache
    std::int64_t cacheWrite30mTokens = 0;  // written to the cache for 30 minutes
    std::int64_t cacheWrite12hTokens = 0;  // written to the cache for 12 hours

    bool operator==(const TessalOpenAIInputTokenUsage&) const = default;
};

// Every decoded value has all counts in 0 ... 2^53 - 1 and the cache counts within the input.
struct TessalOpenAITokenUsage {
    std::int64_t inputTokens = 0;  // all input tokens, cached and cache-written ones included
    std::int64_t outputTokens = 0;
    TessalOpenAIInputTokenUsage inputDetails;

    bool operator==(const TessalOpenAITokenUsage&) const = default;
};

enum class TessalOpenAIUsageUnavailable {
    missingUsage,         // no usage object, or JSON null
    invalidUsage,         // a usage object (or the service tier) that cannot be used
    interrupted,          // the exchange ended without a response object
    unsupportedModality,  // audio tokens, which cannot be priced
};

// measured(usage) or unavailable(reason).
class TessalOpenAIUsageResult {
public:
    static TessalOpenAIUsageResult measured(TessalOpenAITokenUsage usage) { return TessalOpenAIUsageResult(usage); }
    static TessalOpenAIUsageResult unavailable(TessalOpenAIUsageUnavailable reason) {
        return TessalOpenAIUsageResult(reason);
    }

    bool isMeasured() const { return std::holds_alternative<TessalOpenAITokenUsage>(value_); }
    // The usage when measured; null otherwise.
    const TessalOpenAITokenUsage* measuredUsage() const { return std::get_if<TessalOpenAITokenUsage>(&value_); }
    // The reason when unavailable; nullopt otherwise.
    std::optional<TessalOpenAIUsageUnavailable> unavailableReason() const {
        if (const auto* reason = std::get_if<TessalOpenAIUsageUnavailable>(&value_)) {
            return *reason;
        }
        return std::nullopt;
    }

    bool operator==(const TessalOpenAIUsageResult&) const = default;

private:
    explicit TessalOpenAIUsageResult(std::variant<TessalOpenAITokenUsage, TessalOpenAIUsageUnavailable> value)
        : value_(value) {}
    std::variant<TessalOpenAITokenUsage, TessalOpenAIUsageUnavailable> value_;
};

struct TessalOpenAIUsageObservation {
    std::optional<std::string> responseID;   // the provider's response identifier
    std::string model;                       // the answering model, else the requested one
    std::optional<std::string> serviceTier;  // the tier the provider reported
    TessalOpenAIUsageResult result = TessalOpenAIUsageResult::unavailable(TessalOpenAIUsageUnavailable::interrupted);

    bool operator==(const TessalOpenAIUsageObservation&) const = default;
};

}  // namespace tessal
