#pragma once

// One event an agent run hands to the application model while it works: a progress
// event of the run itself or an event of one of its sub-agents. Made on the run's
// worker, applied on the main thread in order; for the activity log's texts see
// TessalTrackingPresentation.h.

#include <variant>

#include "ModelDomain/Chat/TessalSubagentEvent.h"
#include "ModelDomain/Development/DevelopmentEvent.h"

namespace tessal {

using TessalTrackedRunEvent = std::variant<DevelopmentEvent, TessalSubagentEvent>;

}  // namespace tessal
