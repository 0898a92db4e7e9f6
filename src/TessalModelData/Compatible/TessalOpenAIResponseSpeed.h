#pragma once

// The "service_tier" value both OpenAI request builders send.

#include <string>
#include <string_view>

#include "ModelDomain/Providers/ModelSettings.h"

namespace tessal {

struct TessalOpenAIResponseSpeed {
    // "fast" when the settings ask for the fast speed and the model is priced for the
    // fast tier; "default" otherwise. Never "priority", "flex" or "ultrafast".
    static std::string serviceTier(const ModelSettings& settings, std::string_view model);
};

}  // namespace tessal
