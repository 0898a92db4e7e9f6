#pragma once

// The one-line status of a finished agent run: its head, how many files changed, and
// how the latest build or test check (else the last command) ended.

#include <string>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "ModelDomain/Basics/DevelopmentMode.h"

namespace tessal::TessalDevelopmentCompletionStatus {

// "Finished · Changed files: 3 · latest check passed", in the interface language. A
// check is what the agent counts as one (TessalDevelopmentVerification).
std::string summary(DevelopmentMode mode, int changedFiles, const std::vector<CommandResult>& commands);

}  // namespace tessal::TessalDevelopmentCompletionStatus
