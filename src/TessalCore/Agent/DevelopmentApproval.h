#pragma once

// The run's wait for the user's answer to one approval request: the handler shows the
// request and returns at once, the application answers later from any thread, and
// cancelling the run ends the wait at once (a later answer is then ignored).

#include "TessalCore/Agent/DevelopmentRunParameters.h"
#include "TessalCore/Tools/CommandApproval.h"

namespace tessal::DevelopmentApproval {

// Blocks until the answer or the cancellation of the current task, which throws
// CancellationError. The handler is not called when the task is already cancelled; a
// missing handler declines.
bool approve(const CommandApproval& approval, const DevelopmentRunParameters::ApproveCommand& handler);

}  // namespace tessal::DevelopmentApproval
