#pragma once

// Explains the output of a failed Xcode or Simulator command (xcodebuild, simctl, xcrun)
// whose failure comes from the command sandbox's lack of access to the Simulator
// services. It acts only when such a tool runs, so its text stays as written.

#include <string>
#include <string_view>

#include "Development/Commands/CommandResult.h"

namespace tessal::TessalDevelopmentSimulatorDiagnostic {

// `output` with the explanation in front when the result is such a failure; else
// `output` unchanged.
std::string contextualOutput(std::string_view output, const CommandResult& result);

}  // namespace tessal::TessalDevelopmentSimulatorDiagnostic
