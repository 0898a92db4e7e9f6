#pragma once

#include <optional>
#include <string>
#include <utility>

#include "ModelDomain/Basics/AgentEffort.h"

namespace tessal {

// System prompt and effort of one chat request.
struct TessalChatInferenceConfiguration {
    std::optional<std::string> systemPrompt;
    AgentEffort effort = AgentEffort::automatic;

    TessalChatInferenceConfiguration(std::optional<std::string> systemPrompt, AgentEffort effort)
        : systemPrompt(std::move(systemPrompt)), effort(effort) {}
};

}  // namespace tessal
