#pragma once

#include <utility>
#include <vector>

#include "ModelDomain/AgentEffort.h"
#include "ModelDomain/DevelopmentExternalTool.h"
#include "ModelDomain/DevelopmentMode.h"

namespace tessal {

// Effort, mode and the tools offered beside the native ones (in the order offered).
struct TessalDevelopmentInferenceConfiguration {
    AgentEffort effort = AgentEffort::automatic;
    DevelopmentMode mode = DevelopmentMode::agent;
    std::vector<DevelopmentExternalTool> externalTools;

    TessalDevelopmentInferenceConfiguration(AgentEffort effort, DevelopmentMode mode,
                                            std::vector<DevelopmentExternalTool> externalTools)
        : effort(effort), mode(mode), externalTools(std::move(externalTools)) {}
};

}  // namespace tessal
