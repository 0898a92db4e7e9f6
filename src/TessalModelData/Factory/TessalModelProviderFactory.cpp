/*
 * Chooses and builds the client for a connection from its kind. The public path uses a shared
 * table of builder functions, and the overload with a table argument lets a caller substitute its
 * own. Each client gets a fresh session configuration, and the OpenAI-compatible kind is split
 * further by route.
 */
#include "TessalModelData/Factory/TessalModelProviderFactory.h"

#include "Platform/Immortal.h"
#include "TessalModelData/Anthropic/TessalAnthropicClient.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/ModelProviderTransport.h"
#include "TessalModelData/ImageText/TessalTesseractTextRecognizer.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesRoute.h"

namespace tessal {

// The base class is initialised first, so the message is built before clientName is moved into the
// member.
ModelProviderUnavailableError::ModelProviderUnavailableError(std::string clientName)
    : Error("The " + clientName + " is not available in this build."), clientName_(std::move(clientName)) {}

TessalModelProviderFactory::Builders TessalModelProviderFactory::Builders::standard() {
    Builders builders;
    builders.ollama = OllamaClient::make;
    builders.openAIResponses = TessalOpenAIResponsesClient::make;
    builders.openAICompatible = OpenAICompatibleClient::make;
    builders.anthropic = TessalAnthropicClient::make;
    // A function rather than an object, so each call creates a new recognizer.
    builders.imageTextRecognizer = [] { return std::make_shared<TessalTesseractTextRecognizer>(); };
    return builders;
}

std::shared_ptr<ModelProvider> TessalModelProviderFactory::makeProvider(const ModelConnectionProfile& profile,
                                                                        const ApiKey& apiKey,
                                                                        TessalOpenAIUsageHandler usageHandler) {
    // Created once, on the first call, and reused for later providers.
    static const auto& builders = immortal<Builders>(Builders::standard());
    return makeProvider(profile, apiKey, std::move(usageHandler), builders);
}

std::shared_ptr<ModelProvider> TessalModelProviderFactory::makeProvider(const ModelConnectionProfile& profile,
                                                                        const ApiKey& apiKey,
                                                                        TessalOpenAIUsageHandler usageHandler,
                                                                        const Builders& builders) {
    switch (profile.kind) {
        case ModelProviderKind::ollama:
            // The profile goes on as given, and usageHandler is not used for this kind.
            return builders.ollama(profile, apiKey, ephemeralSessionConfiguration(), builders.imageTextRecognizer());
        case ModelProviderKind::openAICompatible: {
            // Validation comes before the route test, so matching sees the canonical endpoint, and
            // either client receives the checked copy. An invalid profile throws here, before a
            // builder runs.
            ModelConnectionProfile checked = validated(profile);
            if (TessalOpenAIResponsesRoute::matches(checked)) {
                return builders.openAIResponses(checked, apiKey, ephemeralSessionConfiguration(),
                                                std::move(usageHandler));
            }
            // The fallback for endpoints that the Responses route does not claim.
            return builders.openAICompatible(checked, apiKey, ephemeralSessionConfiguration(), std::move(usageHandler));
        }
        // As with ollama, the profile is not validated here and usageHandler is dropped.
        case ModelProviderKind::anthropic:
            return builders.anthropic(profile, apiKey, ephemeralSessionConfiguration());
    }
    // Reached only when kind holds a value outside the cases above. The message then reads "The
    // client for this kind of server is not available in this build."
    throw ModelProviderUnavailableError("client for this kind of server");
}

}  // namespace tessal
