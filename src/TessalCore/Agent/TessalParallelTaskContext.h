#pragma once

// What every helper of one delegation shares: the parent's model and effort and the
// reference text that stands in for the parent's conversation.

#include <string>
#include <utility>

#include "ModelDomain/Basics/AgentEffort.h"

namespace tessal {

struct TessalParallelTaskContext {
    std::string model;
    AgentEffort effort = AgentEffort::automatic;
    std::string conversation;

    TessalParallelTaskContext() = default;
    TessalParallelTaskContext(std::string model, AgentEffort effort, std::string conversation)
        : model(std::move(model)), effort(effort), conversation(std::move(conversation)) {}

    bool operator==(const TessalParallelTaskContext&) const = default;
};

}  // namespace tessal
