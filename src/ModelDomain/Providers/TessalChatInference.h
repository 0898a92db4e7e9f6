#pragma once

#include <string>

#include "ModelDomain/Providers/ModelProvider.h"

namespace tessal {

// Sends one chat request through the best road a provider offers.
struct TessalChatInference {
    // Throws CancellationError when the calling task is already cancelled (the provider
    // is not called); uses the effort chat when the provider offers it, else the plain
    // chat with the configuration's system prompt. The provider's errors pass unchanged.
    static std::string response(ModelProvider& provider, const TessalChatInferenceRequest& request,
                                const TessalTokenHandler& onToken);
};

}  // namespace tessal
