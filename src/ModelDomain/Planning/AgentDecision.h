#pragma once

#include <string>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Planning/AgentBudget.h"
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
