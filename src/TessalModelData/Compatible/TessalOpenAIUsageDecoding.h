#pragma once

// Strict reading of the provider's "usage" object: a complete, self-consistent
// measurement or the reason why there is none. Nothing here throws.

#include <optional>
#include <string_view>

#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Providers/TessalResponseSpeed.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageObservation.h"

namespace tessal {

struct TessalOpenAIUsageDecoding {
    // `response` is the whole response object (absent when none arrived); `compatible` is
    // true for Chat Completions responses and false for Responses responses.
    static TessalOpenAIUsageObservation observation(const std::optional<DevelopmentJSONValue>& response,
                                                    std::string_view model, bool compatible,
                                                    TessalResponseSpeed requestedSpeed);

    // The decoding of a "usage" value alone (absent when the key was missing).
    static TessalOpenAIUsageResult result(const DevelopmentJSONValue* usage, bool compatible);
};

}  // namespace tessal
