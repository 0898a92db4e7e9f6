#include "TessalCore/Agent/DevelopmentRun.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"

namespace tessal {

void DevelopmentRun::dispatchBatch()
{
    // The run has no tool handlers yet: a reply that asks for tools ends the run.
    throw DevelopmentAgentError::invalidTool("This tool is not available.");
}

}  // namespace tessal
