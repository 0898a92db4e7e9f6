#pragma once

// The final text of a development run as the user and the saved task see it: leftovers
// of tool-call markup removed, a claim that builds or tests passed refused unless the
// latest recorded check passed, and a line on the latest check when it did not pass.

#include <string>
#include <vector>

#include "TessalCore/TaskState/DevelopmentVerification.h"

namespace tessal {

// `checks` oldest first; only the last one counts.
std::string developmentVerifiedSummary(const std::string& message, const std::vector<DevelopmentVerification>& checks);

}  // namespace tessal
