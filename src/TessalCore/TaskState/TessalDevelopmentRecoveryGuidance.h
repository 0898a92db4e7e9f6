#pragma once

// The system note that follows a round without progress: which tools were repeated or
// failed, and how to change approach.

#include <string>
#include <vector>

namespace tessal::TessalDevelopmentRecoveryGuidance {

std::string stagnation(const std::vector<std::string>& tools);

}  // namespace tessal::TessalDevelopmentRecoveryGuidance
