#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalScoredModel.h"

namespace tessal {

// Chooses an installed local model when the user left the choice to the system, and
// checks a model the user chose for the development agent. Pure; no state.
struct AgentModelRouter {
    // The best eligible model for chat, routing or planning; nullopt when none is.
    static std::optional<LocalModel> selectModel(const std::vector<LocalModel>& models,
                                                 const std::optional<std::string>& preferredModel, AgentEffort effort);
    // The models able to drive the development agent, best first, with their scores.
    static std::vector<TessalScoredModel> rankedCodingModels(const std::vector<LocalModel>& models,
                                                             const std::string& selectedModel, AgentEffort effort);
    // The model the development agent is to use. Throws LocalAIError
    // (cloudModelNotAllowed, invalidModelName, modelNotInstalled) or
    // DevelopmentAgentError (noCodingModel, unsupportedModel).
    static LocalModel selectCodingModel(const std::vector<LocalModel>& models, const std::string& selectedModel,
                                        bool automaticModelSelection, AgentEffort effort);

    // Exposed for the ranking views and tests: one model's score, and the eligible
    // models in preference order.
    static double score(const LocalModel& model, const std::optional<std::string>& preferredModel, AgentEffort effort);
    static std::vector<LocalModel> orderedModels(const std::vector<LocalModel>& models,
                                                 const std::optional<std::string>& preferredModel, AgentEffort effort);
};

}  // namespace tessal
