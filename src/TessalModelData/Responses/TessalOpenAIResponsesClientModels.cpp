// Model lists and the choice of a development model of the OpenAI Responses client.
// Lists and image capabilities come from the Chat Completions client of the same
// connection, which reports no usage.

#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"

#include <algorithm>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {

std::shared_ptr<OpenAICompatibleClient> makeResponsesDiscovery(const ModelConnectionProfile&,
                                                               const std::optional<std::string>&,
                                                               const HttpSessionConfiguration&) {
    // Not wired: this build has no Chat Completions client yet. Until it has, there is no
    // model list (models() reports modelListUnavailable) and no image capability is known.
    return nullptr;
}

std::vector<LocalModel> TessalOpenAIResponsesClient::models() {
    // Unwired discovery (see makeResponsesDiscovery).
    throw ModelProviderError::modelListUnavailable();
}

void TessalOpenAIResponsesClient::validateImageSupport(const std::string&) {
    // Unwired discovery: no model is known to lack vision.
}

LocalModel TessalOpenAIResponsesClient::developmentModel(const std::string& model, bool automaticModelSelection,
                                                         AgentEffort) {
    std::vector<LocalModel> listed;
    try {
        listed = models();
    } catch (const ModelProviderError& error) {
        if (error.kind() != ModelProviderError::Kind::modelListUnavailable) throw;
    }
    std::string chosen = model;
    if (chosen.empty() && automaticModelSelection && !listed.empty()) chosen = listed.front().name;
    ModelEndpoint::validateModelID(chosen);
    if (!isVerified(chosen)) verifyTools(chosen);

    for (const LocalModel& entry : listed) {
        if (entry.name != chosen) continue;
        LocalModel result = entry;
        std::vector<std::string> capabilities = entry.capabilities.value_or(std::vector<std::string>{});
        capabilities.push_back("tools");
        std::sort(capabilities.begin(), capabilities.end());
        capabilities.erase(std::unique(capabilities.begin(), capabilities.end()), capabilities.end());
        result.capabilities = std::move(capabilities);
        return result;
    }
    LocalModel result;
    result.name = chosen;
    result.size = 0;
    result.capabilities = std::vector<std::string>{"tools"};
    return result;
}

}  // namespace tessal
