#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/Json.h"

namespace tessal {

// The size budget of one desktop planning request, chosen by effort.
struct AgentBudget {
    std::int64_t contextTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t snapshotBytes = 0;
    std::int64_t historyBytes = 0;
    std::int64_t maxSteps = 0;

    bool operator==(const AgentBudget&) const = default;

    static AgentBudget forEffort(AgentEffort effort);
    // Shrinks the snapshot and history shares so that a request whose fixed part is
    // `baseInputBytes` fits the context; throws AgentPlanningError::inputTooLarge.
    AgentBudget fitting(std::int64_t baseInputBytes) const;
};

void to_json(Json& json, const AgentBudget& budget);
void from_json(const Json& json, AgentBudget& budget);

}  // namespace tessal
