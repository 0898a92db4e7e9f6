#pragma once

// The effort paragraph at the end of the development system prompt: how thoroughly the
// chosen effort asks the agent to work.

#include <string>

#include "ModelDomain/Basics/AgentEffort.h"

namespace tessal::TessalDevelopmentEffortGuidance {

// Delegation changes only the ultra paragraph.
std::string prompt(AgentEffort effort, bool delegationAvailable);

}  // namespace tessal::TessalDevelopmentEffortGuidance
