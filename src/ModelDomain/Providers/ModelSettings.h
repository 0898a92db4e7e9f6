#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "ModelDomain/Providers/TessalModelThinkingLevel.h"
#include "ModelDomain/Providers/TessalResponseSpeed.h"
#include "Platform/Json.h"

namespace tessal {

// Optional generation settings of a connection; an absent field leaves the server's
// or the model's own default in place.
struct ModelSettings {
    static constexpr std::int64_t defaultMaximumContext = 131072;
    static constexpr std::int64_t defaultMaximumOutput = 32768;
    static constexpr std::int64_t smallestContext = 2048;
    static constexpr std::int64_t smallestOutput = 1;

    std::optional<std::int64_t> contextTokens;
    std::optional<std::int64_t> maxOutputTokens;
    std::optional<double> temperature;
    std::optional<double> topP;
    std::optional<bool> thinking;
    std::optional<TessalModelThinkingLevel> thinkingLevel;
    std::optional<TessalResponseSpeed> responseSpeed;

    bool operator==(const ModelSettings&) const = default;

    // The settings unchanged when they pass the ranges with the default maxima
    // (131,072 context, 32,768 output); throws ModelProviderError::invalidSettings.
    ModelSettings validated() const;
    // The same with the given maxima (at least 2,048 and 1).
    ModelSettings validated(std::int64_t maximumContext, std::int64_t maximumOutput) const;
};

// JSON object with the keys "contextTokens", "maxOutputTokens", "temperature", "topP",
// "thinking", "thinkingLevel", "responseSpeed"; absent fields are left out.
void to_json(Json& json, const ModelSettings& settings);
void from_json(const Json& json, ModelSettings& settings);

}  // namespace tessal
