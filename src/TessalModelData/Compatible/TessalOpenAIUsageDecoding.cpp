/*
 * Reads token counts out of a provider response and accepts them only if they add up. observation
 * takes the response's identity and service tier first, then passes the usage value to result,
 * which picks key names by the compatible flag, reads totals and details, and finally checks the
 * cache counts against the input. The first problem found becomes the unavailable reason, so no
 * partial measurement leaves result.
 */
#include "TessalModelData/Compatible/TessalOpenAIUsageDecoding.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "Platform/Immortal.h"

namespace tessal {

namespace {

using Unavailable = TessalOpenAIUsageUnavailable;

// An exclusive limit: a double holds each integer below 2^53 exactly, but 2^53 + 1 rounds to 2^53,
// so a value at the limit may have lost its true count.
constexpr double kCountLimit = 9'007'199'254'740'992.0;  // 2^53
constexpr std::size_t kMaximumStringBytes = 512;

// Null means the key is missing, while a key holding JSON null yields a pointer. The pointer
// refers into the object and must not outlive it.
const DevelopmentJSONValue* usageMember(const DevelopmentJSONObject& object, std::string_view key) {
    auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &found->second;
}

bool isAbsent(const DevelopmentJSONValue* value) { return value == nullptr || value->isNull(); }

// A finite, integral number in 0 ... 2^53 - 1; -0 counts as 0.
std::optional<std::int64_t> count(const DevelopmentJSONValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    auto number = value->numberValue();
    // These checks must precede the cast, since converting a NaN or out-of-range double to an
    // integer is undefined. 12.0 gives 12, while 12.5 and -1 give nullopt.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || *number < 0 || *number >= kCountLimit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

// A non-empty string of at most 512 UTF-8 bytes.
std::optional<std::string> string(const DevelopmentJSONValue* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::string* text = value->stringValue();
    if (text == nullptr || text->empty() || text->size() > kMaximumStringBytes) {
        return std::nullopt;
    }
    return *text;
}

// Missing or null is 0; a count is taken; anything else is nullopt.
std::optional<std::int64_t> countOrZero(const DevelopmentJSONValue* value) {
    if (isAbsent(value)) {
        return 0;
    }
    return count(value);
}

// Audio tokens may only be missing, null or the count 0.
bool hasAudio(const DevelopmentJSONValue* value) {
    if (isAbsent(value)) {
        return false;
    }
    auto audio = count(value);
    // An unreadable audio count is treated as audio, so a malformed value blocks the measurement
    // instead of passing as zero.
    return !audio || *audio != 0;
}

}  // namespace

TessalOpenAIUsageResult TessalOpenAIUsageDecoding::result(const DevelopmentJSONValue* usage, bool compatible) {
    auto unavailable = [](Unavailable reason) { return TessalOpenAIUsageResult::unavailable(reason); };
    if (isAbsent(usage)) {
        return unavailable(Unavailable::missingUsage);
    }
    const DevelopmentJSONObject* object = usage->objectValue();
    if (object == nullptr) {
        return unavailable(Unavailable::invalidUsage);
    }
    // Both totals are required: unlike the detail counts, a missing or null total is not read as
    // 0.
    auto input = count(usageMember(*object, compatible ? "prompt_tokens" : "input_tokens"));
    if (!input) {
        return unavailable(Unavailable::invalidUsage);
    }
    auto output = count(usageMember(*object, compatible ? "completion_tokens" : "output_tokens"));
    if (!output) {
        return unavailable(Unavailable::invalidUsage);
    }

    // Missing or null input details fall back to this empty object, which skips the cache block
    // below and leaves those counts at 0.
    static const auto& empty = immortal<DevelopmentJSONObject>();
    const DevelopmentJSONObject* inputDetails = &empty;
    const DevelopmentJSONValue* inputDetailsValue =
        usageMember(*object, compatible ? "prompt_tokens_details" : "input_tokens_details");
    if (!isAbsent(inputDetailsValue)) {
        inputDetails = inputDetailsValue->objectValue();
        if (inputDetails == nullptr) {
            return unavailable(Unavailable::invalidUsage);
        }
    }

    const DevelopmentJSONValue* outputDetailsValue =
        usageMember(*object, compatible ? "completion_tokens_details" : "output_tokens_details");
    // Only audio matters here, so output details that are not an object are passed over. Input
    // details of a wrong type end the decoding, because the cache counts come from them.
    if (outputDetailsValue != nullptr) {
        if (const DevelopmentJSONObject* outputDetails = outputDetailsValue->objectValue()) {
            if (hasAudio(usageMember(*outputDetails, "audio_tokens"))) {
                return unavailable(Unavailable::unsupportedModality);
            }
        }
    }

    std::int64_t cached = 0;
    std::int64_t writes = 0;
    std::int64_t writes30m = 0;
    std::int64_t writes12h = 0;
    if (!inputDetails->empty()) {
        if (hasAudio(usageMember(*inputDetails, "audio_tokens"))) {
            return unavailable(Unavailable::unsupportedModality);
        }
        auto cachedCount = countOrZero(usageMember(*inputDetails, "cached_tokens"));
        if (!cachedCount) {
            return unavailable(Unavailable::invalidUsage);
        }
        cached = *cachedCount;
        auto writeCount = countOrZero(usageMember(*inputDetails, "cache_write_tokens"));
        if (!writeCount) {
            return unavailable(Unavailable::invalidUsage);
        }
        writes = *writeCount;
        const DevelopmentJSONValue* breakdown = usageMember(*inputDetails, "cache_write_tokens_details");
        if (isAbsent(breakdown)) {
            // For Chat Completions both lifetimes stay 0 here, so the sum check at the end accepts
            // a total without a breakdown only when that total is 0.
            if (!compatible) {
                // A total without a breakdown counts as 30-minute writes.
                writes30m = writes;
                if (*input < writes) {
                    return unavailable(Unavailable::invalidUsage);
                }
            }
        } else if (const DevelopmentJSONObject* lifetimes = breakdown->objectValue()) {
            // A lifetime missing from the breakdown counts as 0, so a total of 40 with only
            // ttl_30m_tokens at 40 passes.
            auto thirty = countOrZero(usageMember(*lifetimes, "ttl_30m_tokens"));
            auto twelve = countOrZero(usageMember(*lifetimes, "ttl_12h_tokens"));
            if (!thirty || !twelve) {
                return unavailable(Unavailable::invalidUsage);
            }
            writes30m = *thirty;
            writes12h = *twelve;
            if (*input < writes30m) {
                return unavailable(Unavailable::invalidUsage);
            }
        } else {
            return unavailable(Unavailable::invalidUsage);
        }
    }

    // All counts are below 2^53, so none of these sums or differences can overflow.
    std::int64_t ordinaryAndCached = *input - writes30m - writes12h;
    // Cached and cache-written tokens are separate parts of the input, and the lifetimes must add
    // up to the write total. With input 100, cached 60, 30-minute 30 and 12-hour 10, the remainder
    // 60 just covers the cached tokens and the write total must be 40; cached 61 would be refused.
    if (ordinaryAndCached < 0 || ordinaryAndCached < cached || writes30m + writes12h != writes) {
        return unavailable(Unavailable::invalidUsage);
    }
    TessalOpenAITokenUsage measured;
    measured.inputTokens = *input;
    measured.outputTokens = *output;
    measured.inputDetails.cachedTokens = cached;
    measured.inputDetails.cacheWrite30mTokens = writes30m;
    measured.inputDetails.cacheWrite12hTokens = writes12h;
    return TessalOpenAIUsageResult::measured(measured);
}

TessalOpenAIUsageObservation TessalOpenAIUsageDecoding::observation(const std::optional<DevelopmentJSONValue>& response,
                                                                    std::string_view model, bool compatible,
                                                                    TessalResponseSpeed requestedSpeed) {
    TessalOpenAIUsageObservation observation;
    observation.model = std::string(model);
    const DevelopmentJSONObject* object = response ? response->objectValue() : nullptr;
    if (object == nullptr) {
        observation.result = TessalOpenAIUsageResult::unavailable(Unavailable::interrupted);
        return observation;
    }
    // Identity is filled in before the tier check, so an observation refused there still names its
    // response and model.
    observation.responseID = string(usageMember(*object, "id"));
    if (auto answeringModel = string(usageMember(*object, "model"))) {
        observation.model = *answeringModel;
    }
    const DevelopmentJSONValue* tierValue = usageMember(*object, "service_tier");
    observation.serviceTier = string(tierValue);
    // Separates a tier that is present but unusable from a missing or null one. An empty string is
    // refused at any speed, a missing tier only for fast requests.
    bool invalidTier = !isAbsent(tierValue) && !observation.serviceTier;
    if ((requestedSpeed == TessalResponseSpeed::fast && !observation.serviceTier) || invalidTier) {
        // A fast request whose tier is unknown cannot be priced.
        observation.result = TessalOpenAIUsageResult::unavailable(Unavailable::invalidUsage);
        return observation;
    }
    observation.result = result(usageMember(*object, "usage"), compatible);
    return observation;
}

}  // namespace tessal
