#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ModelDomain/Connections/ModelConnectionProfile.h"

namespace tessal {

struct TessalDevelopmentMessageBudget;

// The published limits of a DeepSeek model.
struct TessalDeepSeekModelBudget {
    std::int64_t contextTokens = 0;
    std::int64_t maximumOutputTokens = 0;

    bool operator==(const TessalDeepSeekModelBudget&) const = default;

    // 1,048,576 context and 393,216 output tokens when the connection matches the
    // DeepSeek route and the model (absent: the selected model), trimmed and
    // lower-cased, is one with published limits; nullopt otherwise.
    static std::optional<TessalDeepSeekModelBudget> published(const ModelConnectionProfile& connection,
                                                              const std::optional<std::string>& model = std::nullopt);

    // Transcript budget of the models with published limits: 98,304 / 131,072 bytes.
    static const TessalDevelopmentMessageBudget& developmentMessages();
};

}  // namespace tessal
