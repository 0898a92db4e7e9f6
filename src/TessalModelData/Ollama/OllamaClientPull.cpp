// Model pulls of OllamaClient.

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/LocalAIError.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"
#include "TessalModelData/Ollama/TessalOllamaProgressStatus.h"
#include "TessalModelData/Ollama/TessalOllamaPullRequest.h"

namespace tessal {
namespace {

std::string nameWithDefaultTag(std::string_view name) {
    std::string result(name);
    if (result.find(':') == std::string::npos) result += ":latest";
    return result;
}

void refuseRemoteMatch(const std::vector<TessalOllamaModelPayload>& installed, const std::string& model) {
    std::string wanted = nameWithDefaultTag(model);
    for (const auto& entry : installed) {
        if (nameWithDefaultTag(entry.name) == wanted && entry.isRemote()) throw LocalAIError::cloudModelNotAllowed();
    }
}

}  // namespace

void OllamaClient::pull(const std::string& model, const std::function<void(const ModelPullProgress&)>& onProgress) {
    TessalLocalModelTag::validate(model);
    refuseRemoteMatch(catalog("tags"), model);

    HttpRequest request = makeRequest("pull", TessalOllamaPullRequest{model, true}.toJson());
    // Once the request may have reached the engine, what it said about its models may
    // no longer hold, whether the pull succeeds or not.
    struct ForgetMetadata {
        OllamaClient& client;
        ~ForgetMetadata() { client.forgetModelMetadata(); }
    } forget{*this};
    bool succeeded = streamLines(request, [&](std::string_view line) {
        auto event = decodeLine<OllamaPullEvent>(line);
        if (event.error) {
            if (configuredConnection_)
                throw ModelProviderError::invalidResponse(TessalModelDataText::serverInferenceError());
            throw LocalAIError::invalidResponse(*event.error);
        }
        if (!event.status) throw LocalAIError::invalidResponse(TessalModelDataText::missingDownloadStatus());
        ModelPullProgress progress{*event.status, event.completed, event.total,
                                   TessalOllamaProgressStatus::phase(*event.status)};
        if (onProgress) onProgress(progress);
        return *event.status != "success";
    });
    task::checkCancellation();
    if (!succeeded) throw LocalAIError::incompleteStream();
    refuseRemoteMatch(catalog("tags"), model);
}

}  // namespace tessal
