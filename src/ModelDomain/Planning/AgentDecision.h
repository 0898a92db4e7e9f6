#pragma once

#include <string>

#include "ModelDomain/Development/AgentBudget.h"
#include "ModelDomain/Development/AgentEffort.h"
#include "ModelDomain/Planning/ControlProposal.h"

namespace tessal {

// The result of one step of the local model's desktop planner.
struct AgentDecision {
    ControlProposal proposal;
    AgentEffort effort{};
    AgentBudget budget;  // after fitting
    std::string model;

    bool operator==(const AgentDecision&) const = default;
};

}  // namespace tessal
