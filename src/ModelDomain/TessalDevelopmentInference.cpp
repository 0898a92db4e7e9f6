/*
 * Runs one development step through whichever of two provider interfaces is available, and returns
 * that provider's result directly.
 */
#include "ModelDomain/TessalDevelopmentInference.h"

#include "ModelDomain/DevelopmentStep.h"
#include "ModelDomain/TessalDevelopmentInferenceRequest.h"

namespace tessal {

DevelopmentStep TessalDevelopmentInference::step(ModelProvider& provider,
                                                 const TessalDevelopmentInferenceRequest& request) {
    // The request-based interface is tried first and receives the request whole; a null cast
    // result means the provider lacks it.
    if (auto* inference = dynamic_cast<TessalDevelopmentInferenceProviding*>(&provider)) {
        return inference->developmentInference(request);
    }
    // Here the effort, mode and external tools are passed individually beside the model and
    // messages.
    const auto& configuration = request.configuration;
    return provider.developmentStep(request.model, request.messages, configuration.effort, configuration.mode,
                                    configuration.externalTools);
}

}  // namespace tessal
