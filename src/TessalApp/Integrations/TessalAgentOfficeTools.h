#pragma once

// The agent's Office tools with the user's consent: "office_status" runs at once; a call
// that writes files is put to the user in the integration review ("Office processing",
// the tool's name and its arguments as sorted pretty JSON) and runs only when allowed.
// Runs on the agent run's thread; the review waits there, never on the main thread.

#include <memory>

#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalApp/Integrations/TessalAgentIntegrations.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalOfficeTools;

namespace TessalAgentOfficeTools {

// The text the agent gets for a declined call.
std::string declinedText();

// Throws DevelopmentAgentError for an unknown operation, CancellationError when the run
// was stopped.
DevelopmentExternalResult execute(const DevelopmentToolCall& call, TessalOfficeTools& tools,
                                  const TessalAgentIntegrations& integrations);

}  // namespace TessalAgentOfficeTools
}  // namespace tessal
