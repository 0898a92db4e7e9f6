#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/HttpClient.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageEvent.h"

namespace tessal {

class TessalImageTextRecognizing;

// Thrown by a branch of the factory whose client is not part of this build yet.
class ModelProviderUnavailableError : public Error {
public:
    explicit ModelProviderUnavailableError(std::string clientName);
    const std::string& clientName() const { return clientName_; }

private:
    std::string clientName_;
};

// Turns a saved connection into the client that serves it. Every call makes a new
// client with its own session; nothing is cached.
struct TessalModelProviderFactory {
    using ApiKey = std::optional<std::string>;

    // How each client is made; `standard()` holds the system's clients.
    struct Builders {
        std::function<std::shared_ptr<ModelProvider>(const ModelConnectionProfile&, const ApiKey&,
                                                     const HttpSessionConfiguration&,
                                                     std::shared_ptr<TessalImageTextRecognizing>)>
            ollama;
        std::function<std::shared_ptr<ModelProvider>(const ModelConnectionProfile&, const ApiKey&,
                                                     const HttpSessionConfiguration&, TessalOpenAIUsageHandler)>
            openAIResponses;
        std::function<std::shared_ptr<ModelProvider>(const ModelConnectionProfile&, const ApiKey&,
                                                     const HttpSessionConfiguration&, TessalOpenAIUsageHandler)>
            openAICompatible;
        std::function<std::shared_ptr<ModelProvider>(const ModelConnectionProfile&, const ApiKey&,
                                                     const HttpSessionConfiguration&)>
            anthropic;
        std::function<std::shared_ptr<TessalImageTextRecognizing>()> imageTextRecognizer;

        static Builders standard();
    };

    // ollama: the local engine client of the profile as given (it validates itself),
    // with a new image text recognizer; the usage handler is not used.
    // openAICompatible: validates the profile first, then the Responses client when
    // the validated profile matches TessalOpenAIResponsesRoute, else the Chat
    // Completions client, both with the usage handler.
    // anthropic: the Messages client of the profile as given; no usage handler.
    // Validation and client failures pass through.
    static std::shared_ptr<ModelProvider> makeProvider(const ModelConnectionProfile& profile, const ApiKey& apiKey,
                                                       TessalOpenAIUsageHandler usageHandler = nullptr);
    static std::shared_ptr<ModelProvider> makeProvider(const ModelConnectionProfile& profile, const ApiKey& apiKey,
                                                       TessalOpenAIUsageHandler usageHandler, const Builders& builders);
};

// ModelConnectionProfile.makeProvider(apiKey:usageHandler:).
inline std::shared_ptr<ModelProvider> makeProvider(const ModelConnectionProfile& profile,
                                                   const std::optional<std::string>& apiKey,
                                                   TessalOpenAIUsageHandler usageHandler = nullptr) {
    return TessalModelProviderFactory::makeProvider(profile, apiKey, std::move(usageHandler));
}

}  // namespace tessal
