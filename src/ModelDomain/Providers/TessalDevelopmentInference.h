#pragma once

#include "ModelDomain/Providers/ModelProvider.h"

namespace tessal {

// Sends one development step through the best road a provider offers.
struct TessalDevelopmentInference {
    // developmentInference when offered, else the five-argument developmentStep. No
    // cancellation check of its own; the provider's errors pass unchanged.
    static DevelopmentStep step(ModelProvider& provider, const TessalDevelopmentInferenceRequest& request);
};

}  // namespace tessal
