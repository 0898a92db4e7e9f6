#pragma once

#include <utility>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Basics/DevelopmentMode.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"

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
