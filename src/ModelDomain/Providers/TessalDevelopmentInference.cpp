/*
 * Routes a development step to the provider's request-based interface if it has one, otherwise to
 * the general provider call.
 */
#include "ModelDomain/Providers/TessalDevelopmentInference.h"

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceRequest.h"

namespace tessal {

DevelopmentStep TessalDevelopmentInference::step(ModelProvider& provider,
                                                 const TessalDevelopmentInferenceRequest& request) {
    // Support is found from the object's run-time type, so a provider opts in simply by
    // implementing the interface.
    if (auto* inference = dynamic_cast<TessalDevelopmentInferenceProviding*>(&provider)) {
        return inference->developmentInference(request);
    }
    // The fallback unpacks the request, since developmentStep takes separate arguments.
    const auto& configuration = request.configuration;
    return provider.developmentStep(request.model, request.messages, configuration.effort, configuration.mode,
                                    configuration.externalTools);
}

}  // namespace tessal
