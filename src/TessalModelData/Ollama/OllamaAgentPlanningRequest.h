#pragma once

// The body of one step of the desktop agent planner; its answer is one ControlProposal.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "TessalModelData/Ollama/OllamaControlPlanningRequest.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

struct AgentPlanningRequest {
    using Options = ControlPlanningRequest::Options;

    std::string model;
    std::vector<ControlPlanningRequest::Message> messages;
    bool stream = false;
    Options options;
    std::optional<TessalOllamaThinkingValue> think;
    std::string keepAlive = "5m";

    // "format" is always ControlProposalSchema.
    Json toJson() const;
};

}  // namespace tessal
