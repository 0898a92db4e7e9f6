// Model lists and the choice of a development model of the OpenAI Responses client.
// Lists and image capabilities come from the Chat Completions client of the same
// connection, which reports no usage.

#include <algorithm>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"
#include "TessalModelData/Connections/ModelEndpoint.h"
#include "TessalModelData/Responses/TessalOpenAIResponsesClient.h"

namespace tessal {

std::shared_ptr<OpenAICompatibleClient> makeResponsesDiscovery(const ModelConnectionProfile& profile,
                                                               const std::optional<std::string>& apiKey,
                                                               const HttpSessionConfiguration& configuration) {
    // No usage handler: a model list is never billed.
    return std::make_shared<OpenAICompatibleClient>(profile, apiKey, configuration);
}

std::vector<LocalModel> TessalOpenAIResponsesClient::models() { return discovery_->models(); }

void TessalOpenAIResponsesClient::validateImageSupport(const std::string& model) {
    discovery_->validateImageSupport(model);
}

// Chooses a model, makes sure it passed the tool probe and describes it. The effort is ignored.
LocalModel TessalOpenAIResponsesClient::developmentModel(const std::string& model, bool automaticModelSelection,
                                                         AgentEffort) {
    std::vector<LocalModel> listed;
    try {
        listed = models();
    } catch (const ModelProviderError& error) {
        // A missing list is tolerated: a named model can still be probed and is then described by
        // the bare entry at the end. Other errors stop the choice.
        if (error.kind() != ModelProviderError::Kind::modelListUnavailable) throw;
    }
    std::string chosen = model;
    // With an empty name and the list [a, b] this picks a. A given name is kept even if it is not
    // listed.
    if (chosen.empty() && automaticModelSelection && !listed.empty()) chosen = listed.front().name;
    ModelEndpoint::validateModelID(chosen);
    // Must come before the results below, since both claim the "tools" capability.
    if (!isVerified(chosen)) verifyTools(chosen);

    for (const LocalModel& entry : listed) {
        if (entry.name != chosen) continue;
        LocalModel result = entry;
        std::vector<std::string> capabilities = entry.capabilities.value_or(std::vector<std::string>{});
        capabilities.push_back("tools");
        // std::unique drops just adjacent repeats, hence the sort: [vision, tools] plus "tools"
        // becomes [tools, tools, vision] and then [tools, vision].
        std::sort(capabilities.begin(), capabilities.end());
        capabilities.erase(std::unique(capabilities.begin(), capabilities.end()), capabilities.end());
        result.capabilities = std::move(capabilities);
        return result;
    }
    // The chosen model was not listed, so the probe's finding is the one capability that can be
    // stated.
    LocalModel result;
    result.name = chosen;
    result.size = 0;
    result.capabilities = std::vector<std::string>{"tools"};
    return result;
}

}  // namespace tessal
